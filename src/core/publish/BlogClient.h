#pragma once

#include "core/publish/BlogTypes.h"
#include "core/view/BlogSyntax.h"

#include <memory>
#include <vector>

// One blog account's API. Each kind of API is one subclass; `make` picks it by the
// account's kind. Calls block on the transport, so the program runs them off the GUI thread.
class BlogClient {
public:
    BlogClient(BlogAccount account, HttpTransport& transport);
    virtual ~BlogClient();
    BlogClient(const BlogClient&) = delete;
    BlogClient& operator=(const BlogClient&) = delete;

    static std::unique_ptr<BlogClient> make(const BlogAccount& account, HttpTransport& transport);

    const BlogAccount& account() const { return m_account; }
    // The API's address, found from the site's on first use.
    QUrl endpoint() const { return m_endpoint; }

    virtual BlogError discover() = 0;
    // Logs in; gives the blog's name.
    virtual BlogResult<BlogInfo> login() = 0;
    // The blog the account now reaches, found as needed: a post tied to another is not ours.
    virtual BlogResult<BlogIdentity> identify();
    // What this kind of blog lets the writer choose.
    virtual BlogFeatures features() const = 0;
    // The largest file the blog says it takes, once identify() has run; 0 when it says none.
    virtual qint64 mediaLimit() const { return 0; }

    virtual BlogResult<std::vector<BlogCategory>> categories() = 0;
    // Makes a category of that name; gives it as the blog keeps it.
    virtual BlogResult<BlogCategory> createCategory(const QString& name) = 0;
    // A page of the blog's posts, newest first, drafts included. Categories and tags are
    // not filled in.
    virtual BlogResult<PostPage> listPosts(const PostQuery& query) = 0;
    // The newest `count` posts.
    BlogResult<std::vector<BlogPost>> recentPosts(int count);
    // The post with that ID, at the address the server gave for it where it gave one.
    virtual BlogResult<BlogPost> post(const QString& id, const QUrl& editAddress) = 0;
    BlogResult<BlogPost> post(const QString& id) { return post(id, QUrl()); }
    // Sends the whole post: a new one when its ID is empty, else it replaces that post.
    // Gives the post as the blog now keeps it. Categories must exist on the blog; tags are
    // made as needed, and those made for a publish the blog refused are removed again.
    //
    // A new post whose answer did not come whole fails with BlogError::OutcomeUnknown: it
    // may stand on the blog. One that was made but could not be read back fails with its
    // ID (and what else is known) in the result's value.
    virtual BlogResult<BlogPost> publish(const BlogPost& post) = 0;
    // Puts a file into the blog's media library; gives its ID and address there.
    virtual BlogResult<BlogMediaItem> uploadMedia(const BlogMedia& media) = 0;
    // How the blog reads a post's body, where the blog tells it; Unknown otherwise.
    virtual BlogResult<BlogSyntax> editingMode() { return BlogSyntax::Unknown; }

protected:
    // Sends through the transport, unless the password would go where it may not.
    HttpResponse send(const HttpRequest& request);
    BlogError ensureEndpoint();
    // The error of a request that changes the blog, as the caller must take it: one that
    // went and got no clear refusal may have been carried out.
    static BlogError changeOutcome(BlogError error);

    BlogAccount m_account;
    HttpTransport& m_transport;
    QUrl m_endpoint;
    // The blog's own identity under the endpoint, where the API gives one.
    QString m_blogId;
};

// The Japanese message of an error from a client of that kind, saying what to check.
QString blogErrorText(BlogKind kind, const BlogError& error);
