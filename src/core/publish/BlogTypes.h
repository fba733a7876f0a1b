#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <utility>
#include <vector>

// The kinds of blog API; each has one client class (see BlogClient.h).
enum class BlogKind { WordPress, XmlRpc, Hatena };

struct BlogAccount {
    BlogKind kind = BlogKind::WordPress;
    QUrl site;
    QString user;
    QString password;
    // The hosts, other than loopback ones, to which the writer agreed to send the password
    // over plain http. An API found on another host is not covered by the site's consent.
    QStringList plainHttpHosts;
    // Hatena: the key goes as Basic (https only) rather than as a WSSE digest.
    bool basicAuth = false;
};

// What the blog shows of a post. A scheduled post is one the blog publishes at its date.
enum class PostStatus { Draft, Publish, Private, Pending, Scheduled };
// A status's name ("draft", "publish", "private", "pending", "scheduled"), and back; a name
// that is none of them gives `fallback`.
QString postStatusName(PostStatus status);
PostStatus postStatusOf(QStringView name, PostStatus fallback);

// The blog a post lives on: the API's address as found, and the blog's own identity where
// the API gives one (the blog ID of XML-RPC, the home address of WordPress's REST index). A
// post ID means nothing on another blog, even under the same account.
struct BlogIdentity {
    QString endpoint;
    QString blogId;

    bool known() const { return !endpoint.isEmpty(); }
    bool operator==(const BlogIdentity&) const = default;
    // One line, and back; an empty or unreadable text is an unknown blog.
    QString toText() const;
    static BlogIdentity fromText(const QString& text);
    // What the writer reads: the blog's own address where there is one, else the API's.
    QString shown() const;
};

// A post as the blog keeps it. The ID is opaque: some blogs' IDs are strings, some do not
// fit in 64 bits. Every publish sends the whole post, so what is left out is removed or
// reset: an update carries every field back.
struct BlogPost {
    QString id;
    QString title;
    QString body; // LF line breaks, as exchanged with the server
    QStringList categories;
    QStringList tags;
    PostStatus status = PostStatus::Draft;
    // The post's date (UTC): when it was or will be published. Invalid leaves it to the blog.
    QDateTime date;
    QString slug; // the post's part of its address; empty leaves it to the blog
    QString excerpt;
    QString featuredImage; // the media ID of its featured picture on the blog; empty for none
    QString link;          // the address the server returned
    // Where edits of the post go, as the server gave it; empty where the API names a post
    // by its ID alone.
    QUrl editAddress;
    QDateTime modified; // UTC, as the server gives it; invalid where it gives none
    // A draft's address for sharing before it is public, where the blog gives one; and
    // whether to ask for one (an address once given stays as the blog has it).
    QString previewLink;
    bool sharePreview = false;

    bool isDraft() const { return status == PostStatus::Draft || status == PostStatus::Pending; }
};

// The date a blog reports for `post` (its status and modification time read), or none where
// it is no date anybody chose: a draft never dated takes the time of its every save as its date.
QDateTime chosenDate(const BlogPost& post, const QDateTime& reported);

// A digest of a post's title and body as the writer reads them: the same text with other
// line breaks or trailing blanks gives the same digest.
QString postDigest(const QString& title, const QString& body);

// A page of the blog's posts, newest first, and where the next one starts.
struct PostPage {
    std::vector<BlogPost> posts;
    QString next; // opaque; empty when there is no further page
};

// Which posts to list: a page of a list, and optionally only titles that hold `search`.
struct PostQuery {
    int count = 20;
    QString from; // a page's `next`; empty for the first page
    QString search;
};

// What a kind of blog lets the writer choose beyond title, text, categories and tags.
struct BlogFeatures {
    // All of them: what WordPress's APIs let a writer choose.
    static BlogFeatures every();

    QList<PostStatus> statuses;
    bool schedule = false;
    bool slug = false;
    bool excerpt = false;
    bool featuredImage = false;
    bool newCategories = false;
    bool searchPosts = false;
};

// A file for the blog's media library.
struct BlogMedia {
    QString fileName; // the name the blog keeps it under, without a folder
    QByteArray mimeType;
    QByteArray data;
};

// A file in the blog's media library: its ID there (for a featured picture) and its address.
struct BlogMediaItem {
    QString id;
    QString url;
};

struct BlogCategory {
    QString id;
    QString name;
};

struct BlogInfo {
    QString name;
    QUrl url;
};

struct BlogError {
    enum Kind {
        None,
        WrongPassword, // the server said the user name or password is wrong
        LoginRefused,  // the server wants a login and did not take ours; it does not say why
        ApiOff,        // the site answers, but not with the API
        HostNotFound,
        ServerDown, // nothing answers at the address
        PostNotFound,
        NoCategory,
        Certificate,
        Timeout,
        TooLarge,
        Redirect,
        RedirectLoop,
        // A request with a body was sent to another address (301, 302, 303): never sent
        // again as a GET, which would report success while nothing was saved.
        Moved,
        PlainHttp,
        Server, // any other error the server reported
        BadResponse,
        Network,
        // The request went, and no whole answer came back: the server may have carried it
        // out. Neither success nor failure may be reported for it.
        OutcomeUnknown,
        Canceled,
    };
    Kind kind = None;
    QString detail; // what the server said, or what the transport found
    QString code;   // the server's error code, when it gave one
    int httpStatus = 0;

    bool failed() const { return kind != None; }
};

// The Japanese message of an error, with what the server said.
QString blogErrorText(const BlogError& error);
// A request that changes the blog went, and `cause` came in place of its whole answer.
BlogError unknownOutcome(const BlogError& cause);

template <typename T> struct BlogResult {
    T value{};
    BlogError error;

    BlogResult() = default;
    BlogResult(T v) : value(std::move(v)) {}
    BlogResult(BlogError e) : error(std::move(e)) {}
    bool ok() const { return !error.failed(); }
};

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    HttpHeaders headers;
    QByteArray body;
    // The request carries the password (in a header or in its body).
    bool carriesPassword = false;
    // The request changes the blog (a new post, an upload): it goes at most once, and the
    // transport must never send it again by itself.
    bool once = false;
    // The longest wait for the whole exchange, in milliseconds; 0 leaves the transport's own.
    int timeoutMs = 0;
    // How much of the body has gone, told on the thread that sends it.
    std::function<void(qint64 sent, qint64 total)> progress;
};

struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    QByteArray body;
    // Set when no whole answer came: a timeout, a refused connection, a refused redirect.
    BlogError error;

    // Every value of a header, by its name in any case.
    QList<QByteArray> headerValues(QByteArrayView name) const;
    QByteArray header(QByteArrayView name) const;
};

// Sends one request and waits for its answer. The program's transport runs on the network;
// tests answer from a script.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual HttpResponse send(const HttpRequest& request) = 0;
};
