#pragma once

#include "core/publish/BlogClient.h"
#include "core/publish/XmlRpc.h"

// The MetaWeblog XML-RPC API with the Movable Type fields (mt_keywords for tags).
class MetaWeblogClient : public BlogClient {
public:
    using BlogClient::BlogClient;

    BlogError discover() override;
    BlogResult<BlogInfo> login() override;
    BlogResult<std::vector<BlogCategory>> categories() override;
    BlogResult<std::vector<BlogPost>> recentPosts(int count) override;
    BlogResult<BlogPost> post(const QString& id) override;
    BlogResult<BlogPost> publish(const BlogPost& post) override;
    BlogResult<QString> uploadMedia(const BlogMedia& media) override;

    // What a call's answer means: its value, or the error that the fault, the HTTP status
    // or a body that is no XML-RPC reply stands for.
    static BlogResult<QVariant> readAnswer(const HttpResponse& response);
    // A post struct as metaWeblog.getPost and getRecentPosts give it.
    static BlogResult<BlogPost> readPost(const QVariant& value);
    // The file struct of metaWeblog.newMediaObject, and the address in its answer.
    static QVariantMap mediaStruct(const BlogMedia& media);
    static BlogResult<QString> readMediaUrl(const QVariant& value);

private:
    // A call of a method that makes something new goes once; an upload's deadline grows with
    // its size.
    BlogResult<QVariant> call(const QString& method, const QVariantList& params, bool upload = false);
    BlogError ensureBlogId();

    QString m_blogId;
    bool m_blogIdKnown = false;
};
