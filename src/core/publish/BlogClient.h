#pragma once

#include "core/publish/BlogTypes.h"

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
    virtual BlogResult<std::vector<BlogCategory>> categories() = 0;
    // Newest first, drafts included. Categories and tags are not filled in.
    virtual BlogResult<std::vector<BlogPost>> recentPosts(int count) = 0;
    virtual BlogResult<BlogPost> post(const QString& id) = 0;
    // Sends the whole post: a new one when its ID is empty, else it replaces that post.
    // Gives the post as the blog now keeps it. Categories must exist on the blog; tags are
    // made as needed.
    virtual BlogResult<BlogPost> publish(const BlogPost& post) = 0;
    // Puts a file into the blog's media library; gives its address there.
    virtual BlogResult<QString> uploadMedia(const BlogMedia& media) = 0;

protected:
    // Sends through the transport, unless the password would go where it may not.
    HttpResponse send(const HttpRequest& request);
    BlogError ensureEndpoint();

    BlogAccount m_account;
    HttpTransport& m_transport;
    QUrl m_endpoint;
};
