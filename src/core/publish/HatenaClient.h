#pragma once

#include "core/publish/BlogClient.h"
#include "core/publish/Fotolife.h"
#include "core/publish/HatenaAtom.h"

// Hatena Blog's AtomPub API. The account's site is the blog's root endpoint
// (https://blog.hatena.ne.jp/{owner}/{blog}/atom); its user signs in with the API key,
// which never leaves the computer under WSSE. A post's ID is its edit address as the server
// gave it: an entry is always read, replaced and deleted there, never at one built by hand.
// Pictures go to Fotolife, always under WSSE; those of a blog on this computer go to the
// same server's Fotolife address.
class HatenaClient : public BlogClient {
public:
    enum class Auth { Wsse, Basic };

    HatenaClient(BlogAccount account, HttpTransport& transport);

    void setAuth(Auth auth) { m_auth = auth; }

    BlogError discover() override;
    BlogResult<BlogInfo> login() override;
    // Drafts, schedules and custom URLs; no excerpt or featured picture of the blog's own.
    BlogFeatures features() const override;
    BlogResult<std::vector<BlogCategory>> categories() override;
    // A category comes into being when an entry first uses it: nothing to send.
    BlogResult<BlogCategory> createCategory(const QString& name) override;
    // The feed's pages as the server cuts them; `from` is the next page's address, and a
    // search looks at the titles of the pages read.
    BlogResult<PostPage> listPosts(const PostQuery& query) override;
    using BlogClient::post;
    BlogResult<BlogPost> post(const QString& id, const QUrl& editAddress) override;
    // An update reads the entry first and sends it back whole with the post's fields in it,
    // so that its date, custom URL, schedule and content type stay as the blog has them.
    BlogResult<BlogPost> publish(const BlogPost& post) override;
    // Gives the picture's address on Fotolife, and its syntax as its ID.
    BlogResult<BlogMediaItem> uploadMedia(const BlogMedia& media) override;
    // No call tells the blog's mode: the entries do, each in its content's type. Read from
    // the newest page when no entry was read yet; Unknown for a blog with none.
    BlogResult<BlogSyntax> editingMode() override;

    // The entries, newest first, drafts included, following the feed's next pages (whatever
    // their size) until `count` are read or none remain.
    BlogResult<std::vector<HatenaAtom::AtomEntry>> recentEntries(int count);
    BlogResult<HatenaAtom::AtomEntry> entry(const QUrl& editUrl);
    BlogResult<HatenaAtom::AtomEntry> create(const HatenaAtom::AtomEntry& entry);
    // Replaces the entry at its edit address with `entry`, which must be whole.
    BlogResult<HatenaAtom::AtomEntry> replace(const HatenaAtom::AtomEntry& entry);
    BlogError remove(const QUrl& editUrl);
    BlogResult<Fotolife::Picture> uploadPicture(const BlogMedia& media,
                                                const QString& folder = Fotolife::blogFolder());

    // The blog's editing mode as the entries last read or written show it.
    HatenaAtom::Syntax syntax() const { return m_syntax; }

    // Between the entry and the post model: the one place that knows both.
    static BlogPost postOf(const HatenaAtom::AtomEntry& entry);
    // `entry` as the blog keeps it, with what the post sets written over it.
    static HatenaAtom::AtomEntry withPost(HatenaAtom::AtomEntry entry, const BlogPost& post);

    // The Japanese message of an error from this client, saying what to check.
    static QString errorText(const BlogError& error);
    // BlogError::code of the errors from Fotolife, which gives no codes of its own: one that
    // has no room left, and any other.
    static QString diskFullCode();
    static QString fotolifeCode();

private:
    enum class Target { Blog, Entry, Fotolife };
    HttpResponse call(HttpRequest request, bool wsseOnly = false);
    // What a refusal from the server stands for.
    BlogError refusal(const HttpResponse& response, Target target) const;
    // Whether an address the server gave may receive our credentials: the endpoint's server.
    bool onEndpointServer(const QUrl& url) const;
    BlogResult<HatenaAtom::AtomEntry> checked(BlogResult<HatenaAtom::AtomEntry> read, const QUrl& at);
    // One page of the feed, each entry checked to be this blog's.
    BlogResult<HatenaAtom::Feed> feedPage(const QUrl& page);

    Auth m_auth = Auth::Wsse;
    QUrl m_fotolife = Fotolife::postUrl();
    QUrl m_collection;
    QUrl m_categories;
    QString m_title;
    HatenaAtom::Syntax m_syntax = HatenaAtom::Syntax::Unknown;
};
