#pragma once

#include "core/publish/BlogClient.h"
#include "core/publish/XmlRpc.h"

// The MetaWeblog XML-RPC API with the Movable Type fields (mt_keywords for tags).
class MetaWeblogClient : public BlogClient {
public:
    using BlogClient::BlogClient;

    BlogError discover() override;
    BlogResult<BlogInfo> login() override;
    BlogResult<BlogIdentity> identify() override;
    BlogFeatures features() const override;
    BlogResult<std::vector<BlogCategory>> categories() override;
    BlogResult<BlogCategory> createCategory(const QString& name) override;
    BlogResult<PostPage> listPosts(const PostQuery& query) override;
    using BlogClient::post;
    BlogResult<BlogPost> post(const QString& id, const QUrl& editAddress) override;
    BlogResult<BlogPost> publish(const BlogPost& post) override;
    BlogResult<BlogMediaItem> uploadMedia(const BlogMedia& media) override;

    // What a call's answer means: its value, or the error that the fault, the HTTP status
    // or a body that is no XML-RPC reply stands for.
    static BlogResult<QVariant> readAnswer(const HttpResponse& response);
    // A post struct as metaWeblog.getPost and getRecentPosts give it.
    static BlogResult<BlogPost> readPost(const QVariant& value);
    // A post struct as wp.getPosts gives it (other names, no categories or tags).
    static BlogResult<BlogPost> readListedPost(const QVariant& value);
    // The content struct of metaWeblog.newPost and editPost: every field of the post.
    static QVariantMap contentStruct(const BlogPost& post, const QStringList& categories);
    // The file struct of metaWeblog.newMediaObject, and the ID and address in its answer.
    static QVariantMap mediaStruct(const BlogMedia& media);
    static BlogResult<BlogMediaItem> readMedia(const QVariant& value);

private:
    // A call of a method that makes something new goes once; an upload's deadline grows with
    // its size.
    BlogResult<QVariant> call(const QString& method, const QVariantList& params, bool upload = false);
    BlogError ensureBlogId();

    bool m_blogIdKnown = false;
};
