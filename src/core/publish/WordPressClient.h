#pragma once

#include "core/publish/BlogClient.h"
#include "core/publish/WpRest.h"

// WordPress's REST API, logged in with an application password.
class WordPressClient : public BlogClient {
public:
    using BlogClient::BlogClient;

    BlogError discover() override;
    BlogResult<BlogInfo> login() override;
    BlogResult<std::vector<BlogCategory>> categories() override;
    BlogResult<std::vector<BlogPost>> recentPosts(int count) override;
    BlogResult<BlogPost> post(const QString& id) override;
    BlogResult<BlogPost> publish(const BlogPost& post) override;
    BlogResult<QString> uploadMedia(const BlogMedia& media) override;

private:
    // `timeoutMs` 0 leaves the transport's deadline.
    WpRest::Json call(const QByteArray& method, const QString& route, const WpRest::Query& query = {},
                      const QByteArray& body = {}, const HttpHeaders& bodyHeaders = {}, int timeoutMs = 0);
    BlogResult<QStringList> tagNames(const QStringList& ids);
    BlogResult<QString> tagId(const QString& name);
    BlogResult<BlogPost> named(WpRest::RawPost raw);

    BlogInfo m_info;
};
