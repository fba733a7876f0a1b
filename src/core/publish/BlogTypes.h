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
};

// A post as the blog keeps it. The ID is opaque: some blogs' IDs are strings, some do not
// fit in 64 bits. Every publish sends the whole post, so what is left out is removed.
struct BlogPost {
    QString id;
    QString title;
    QString body; // LF line breaks, as exchanged with the server
    QStringList categories;
    QStringList tags;
    bool draft = true;
    QString link;       // the address the server returned
    QDateTime modified; // UTC, as the server gives it
};

// A file for the blog's media library.
struct BlogMedia {
    QString fileName; // the name the blog keeps it under, without a folder
    QByteArray mimeType;
    QByteArray data;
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
