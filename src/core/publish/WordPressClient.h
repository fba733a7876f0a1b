#pragma once

#include "core/publish/BlogClient.h"
#include "core/publish/WpRest.h"

// WordPress's REST API, logged in with an application password.
class WordPressClient : public BlogClient {
public:
    using BlogClient::BlogClient;

    BlogError discover() override;
    BlogResult<BlogInfo> login() override;
    BlogFeatures features() const override;
    BlogResult<std::vector<BlogCategory>> categories() override;
    BlogResult<BlogCategory> createCategory(const QString& name) override;
    BlogResult<PostPage> listPosts(const PostQuery& query) override;
    using BlogClient::post;
    BlogResult<BlogPost> post(const QString& id, const QUrl& editAddress) override;
    BlogResult<BlogPost> publish(const BlogPost& post) override;
    BlogResult<BlogMediaItem> uploadMedia(const BlogMedia& media) override;

private:
    // `timeoutMs` 0 leaves the transport's deadline.
    WpRest::Json call(const QByteArray& method, const QString& route, const WpRest::Query& query = {},
                      const QByteArray& body = {}, const HttpHeaders& bodyHeaders = {}, int timeoutMs = 0);
    BlogResult<QStringList> tagNames(const QStringList& ids);
    // The tag's ID, made when the blog has none of that name; `made` tells which.
    BlogResult<QString> tagId(const QString& name, bool& made);
    // A term (tag or category) of that name on the blog, made when there is none.
    BlogResult<QString> termId(const QString& route, const QString& name, bool& made);
    BlogResult<BlogPost> named(WpRest::RawPost raw);

    BlogInfo m_info;
};
