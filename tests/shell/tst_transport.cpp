// The network transport against a local server that misbehaves: silence, an endless or
// oversized body, junk, refused connections and redirects. Each ends in its own clear
// error, in bounded time. The scripted server (one per run of this program) plays the
// servers that drop a request that changes the blog, cut an answer short or redirect one
// with a body.
#include "core/publish/BlogClient.h"
#include "core/res/Strings.h"
#include "shell/publish/BlogWorker.h"
#include "shell/publish/NetworkTransport.h"
#include "support/ScriptedServer.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

// These declarations let the enums travel through QFETCH as test data columns.
Q_DECLARE_METATYPE(BlogError::Kind)
Q_DECLARE_METATYPE(BlogKind)

using TestSupport::ScriptedServer;

namespace {
// Reads from the publish fixture folder; a missing fixture ends the whole program, since the TLS
// server cannot be set up without it.
QByteArray fixture(const char* name)
{
    QFile f(QStringLiteral(KUMORIAL_FIXTURES "/publish/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("no fixture %s", name);
    return f.readAll();
}

// Answers each request with `answer`, once its head has arrived; over TLS with the
// self-signed certificate of the fixtures when `tls` is set.
class LocalServer : public QSslServer {
public:
    // Called with the socket once a request head has arrived; it writes whatever answer the test
    // scripts.
    std::function<void(QTcpSocket*)> answer;
    // When set, answers in place of `answer` with what it makes of the request's head.
    std::function<QByteArray(const QByteArray&)> route;
    // Gathers every byte received on every connection and is never cleared by the server itself;
    // tests clear it before a send whose absence they check.
    QByteArray lastRequest;
    bool tls;

    // With tls set, the certificate and key come from the fixtures and are self-signed, so a
    // default client does not trust them.
    explicit LocalServer(bool tls = false) : tls(tls)
    {
        if (tls) {
            QSslConfiguration c = QSslConfiguration::defaultConfiguration();
            c.setLocalCertificate(QSslCertificate(fixture("selfsigned.crt")));
            c.setPrivateKey(QSslKey(fixture("selfsigned.key"), QSsl::Rsa));
            setSslConfiguration(c);
        }
        // Each accepted connection gets its own pending buffer, shared by copies of the lambda
        // through the shared pointer.
        connect(this, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                // Every request head is answered: a kept-alive connection carries several,
                // and Qt sends a request again when a connection drops without an answer.
                auto pending = std::make_shared<QByteArray>();
                // A head is complete once the blank line has arrived. Body bytes after it stay in
                // pending until the next read, and are cleared when a later head completes.
                connect(s, &QTcpSocket::readyRead, s, [this, s, pending] {
                    const QByteArray bytes = s->readAll();
                    lastRequest += bytes;
                    *pending += bytes;
                    // route wins over answer. An empty result from route writes nothing, which
                    // leaves that request waiting until the client gives up or cancels.
                    if (pending->contains("\r\n\r\n") && route) {
                        s->write(route(*pending));
                        pending->clear();
                    } else if (pending->contains("\r\n\r\n") && answer) {
                        // pending is cleared before answer runs, so bytes that answer's own writes
                        // draw in start a new head.
                        pending->clear();
                        answer(s);
                    }
                });
            }
        });
        // Listening without a port lets the system choose a free one; url reads it back through
        // serverPort.
        if (!listen(QHostAddress::LocalHost))
            qFatal("cannot listen on 127.0.0.1");
    }
    QUrl url(const QString& path = QStringLiteral("/")) const
    {
        return QUrl(
            QStringLiteral("%1://127.0.0.1:%2%3").arg(tls ? u"https" : u"http").arg(serverPort()).arg(path));
    }

protected:
    // Each incoming connection passes through here before it is queued for nextPendingConnection.
    void incomingConnection(qintptr handle) override
    {
        if (tls) {
            QSslServer::incomingConnection(handle);
            return;
        }
        // Plain TCP: the base class of QSslServer would start a handshake.
        auto* s = new QTcpSocket(this);
        // The plain socket takes over the accepted descriptor and is queued as it is, with no
        // handshake.
        s->setSocketDescriptor(handle);
        addPendingConnection(s);
    }
};

// Sets only the address and the password flag; tests that POST set method and body themselves. The
// flag governs whether a redirect to another host is followed.
HttpRequest get(const QUrl& url, bool carriesPassword = false)
{
    HttpRequest r;
    r.url = url;
    r.carriesPassword = carriesPassword;
    return r;
}

// Half a second where a timeout is the point; otherwise ample time on a loaded machine.
NetworkTransport::Limits shortLimits(int timeoutMs = 10000)
{
    // The other limits keep their defaults; redirectLoopIsSaidSo reads maxRedirects from here.
    NetworkTransport::Limits l;
    l.timeoutMs = timeoutMs;
    // 64 KB caps every answer read, which the "endless body" and "declared too large" rows run
    // into.
    l.maxResponseBytes = 64 * 1024;
    return l;
}
} // namespace

class TestTransport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void answerIsRead();
    void badServers_data();
    void badServers();
    void nothingListens();
    void redirects();
    void cancelEndsTheRequest();
    void certificates();
    void workerKeepsTheWindowFree();
    void changeGoesOnce_data();
    void changeGoesOnce();
    void clientsSendWhatMakesNewOnce_data();
    void clientsSendWhatMakesNewOnce();
    void bodyIsNeverResentAsGet_data();
    void bodyIsNeverResentAsGet();
    void redirectLoopIsSaidSo();
    void requestHasADeadlineOfItsOwn_data();
    void requestHasADeadlineOfItsOwn();
    void workerTellsHowMuchHasGone();

private:
    // Rules under which the scripted server plays a blog of `kind` up to the request that
    // makes something new, which `last` answers.
    QList<ScriptedServer::Rule> blogRules(BlogKind kind, const QList<ScriptedServer::Rule>& last) const;

    // A single scripted server serves every test function; each test installs its own rules with
    // script before sending.
    ScriptedServer scripted;
};

void TestTransport::initTestCase()
{
    // start returns an empty string on success and otherwise the reason it could not start.
    const QString why = scripted.start();
    QVERIFY2(why.isEmpty(), qPrintable(why));
}

QList<ScriptedServer::Rule> TestTransport::blogRules(BlogKind kind,
                                                     const QList<ScriptedServer::Rule>& last) const
{
    // The rule for `last` comes first, ahead of the discovery rules, with the catch-all "/" rule
    // at the end.
    QList<ScriptedServer::Rule> rules = last;
    // The REST blog is found through the front page's Link header pointing at /wp-json/. That
    // index names the wp/v2 namespace, and the category list is empty.
    if (kind == BlogKind::WordPress) {
        rules += {{QStringLiteral("/wp-json/wp/v2/categories"), ScriptedServer::answer(200, "[]")},
                  {QStringLiteral("/wp-json/"),
                   ScriptedServer::answer(200, R"({"name":"b","namespaces":["wp/v2"]})")},
                  {QStringLiteral("/"),
                   ScriptedServer::answer(200, "<html></html>",
                                          "Link: <" + scripted.url(QStringLiteral("/wp-json/")).toEncoded() +
                                              ">; rel=\"https://api.w.org/\"\r\n")}};
    } else {
        // Each XML-RPC rule matches a POST to /xmlrpc.php carrying one method name and answers
        // with `value` as the single parameter.
        const auto xmlRpc = [](const QString& method, const QByteArray& value) {
            return ScriptedServer::Rule{
                QStringLiteral("/xmlrpc.php"),
                ScriptedServer::answer(200, "<?xml version=\"1.0\"?><methodResponse><params>"
                                            "<param><value>" +
                                                value + "</value></param></params></methodResponse>"),
                false, "POST", method};
        };
        // The blog list holds one blog with id 1, and the category list is empty.
        rules += {xmlRpc(QStringLiteral("blogger.getUsersBlogs"),
                         "<array><data><value><struct><member><name>blogid</name><value>1</value></member>"
                         "</struct></value></data></array>"),
                  xmlRpc(QStringLiteral("metaWeblog.getCategories"), "<array><data></data></array>"),
                  {QStringLiteral("/"), ScriptedServer::answer(200, "<html></html>"), false, "GET"}};
    }
    return rules;
}

void TestTransport::changeGoesOnce_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("once");
    QTest::addColumn<int>("bodySize");
    QTest::addColumn<BlogError::Kind>("kind");
    QTest::addColumn<int>("status");
    // The head declares 200 bytes of body, but only the 8 bytes {"id":7, follow.
    const QByteArray half =
        "HTTP/1.1 201 Created\r\nContent-Type: application/json\r\nContent-Length: 200\r\n\r\n{\"id\":7,";
    // An empty reply stands for a server that stores the request and closes without a word.
    QTest::newRow("stored, closed without an answer")
        << QByteArray() << true << 100 << BlogError::OutcomeUnknown << 0;
    // 400 KB is far beyond the 64 KB answer limit, yet it is request data, so all of it must
    // arrive, once.
    QTest::newRow("a large body, closed without an answer")
        << QByteArray() << true << 400 * 1024 << BlogError::OutcomeUnknown << 0;
    // With once set, a cut answer cannot tell whether the post was made, so the error is
    // OutcomeUnknown; the status that did arrive is kept.
    QTest::newRow("status and half the body") << half << true << 100 << BlogError::OutcomeUnknown << 201;
    QTest::newRow("status line alone") << QByteArray("HTTP/1.1 201 Created\r\nContent-Length: 50\r\n\r\n")
                                       << true << 100 << BlogError::OutcomeUnknown << 201;
    // Half an answer is no answer for any request.
    QTest::newRow("half the body, a request that may go again")
        << half << false << 100 << BlogError::Network << 201;
    // ScriptedServer::answer builds a whole response with status 201 and this body.
    QTest::newRow("a whole answer") << ScriptedServer::answer(201, R"({"id":7})") << true << 100
                                    << BlogError::None << 0;
}

void TestTransport::changeGoesOnce()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, once);
    QFETCH(int, bodySize);
    QFETCH(BlogError::Kind, kind);
    QFETCH(int, status);
    // One rule for /posts: the reply, with the third field set as in every rule here that answers
    // a request that makes something new.
    scripted.script({{QStringLiteral("/posts"), reply, true}});
    NetworkTransport transport(shortLimits());
    HttpRequest request = get(scripted.url(QStringLiteral("/posts")));
    request.method = "POST";
    request.body = QByteArray(bodySize, 'x');
    // once marks a request that must not go to the server twice, such as a new post.
    request.once = once;
    const HttpResponse r = transport.send(request);
    QCOMPARE(r.error.kind, kind);
    // When the answer and the close come in one read, Qt may take the close first and drop the
    // status line it holds; the outcome is unknown either way.
    if (!(once && r.error.httpStatus == 0))
        QCOMPARE(r.error.httpStatus, status);
    // Only a whole answer carries a status and body in the response; every failure leaves both
    // empty.
    if (kind == BlogError::None) {
        QCOMPARE(r.status, 201);
        QCOMPARE(r.body, QByteArray(R"({"id":7})"));
    } else {
        QCOMPARE(r.status, 0);
        QVERIFY(r.body.isEmpty());
    }
    // The OutcomeUnknown message starts with its resource text, whatever detail follows.
    if (kind == BlogError::OutcomeUnknown)
        QVERIFY2(blogErrorText(r.error).startsWith(resString(Str::PublishOutcomeUnknown)),
                 qPrintable(blogErrorText(r.error)));
    // Exactly one POST reached /posts, with its whole body, so the transport neither resent it nor
    // cut it short.
    if (once) {
        const QList<ScriptedServer::Request> posts = scripted.requests("POST", QStringLiteral("/posts"));
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.front().length, qint64(bodySize));
    }
}

void TestTransport::clientsSendWhatMakesNewOnce_data()
{
    QTest::addColumn<BlogKind>("kind");
    QTest::addColumn<bool>("upload");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("method");
    QTest::newRow("REST, new post") << BlogKind::WordPress << false << QStringLiteral("/wp-json/wp/v2/posts")
                                    << QString();
    QTest::newRow("REST, upload") << BlogKind::WordPress << true << QStringLiteral("/wp-json/wp/v2/media")
                                  << QString();
    QTest::newRow("XML-RPC, new post")
        << BlogKind::XmlRpc << false << QStringLiteral("/xmlrpc.php") << QStringLiteral("metaWeblog.newPost");
    QTest::newRow("XML-RPC, upload") << BlogKind::XmlRpc << true << QStringLiteral("/xmlrpc.php")
                                     << QStringLiteral("metaWeblog.newMediaObject");
}

void TestTransport::clientsSendWhatMakesNewOnce()
{
    QFETCH(BlogKind, kind);
    QFETCH(bool, upload);
    QFETCH(QString, target);
    QFETCH(QString, method);
    // The server makes the post or keeps the file, then closes without a word.
    scripted.script(blogRules(kind, {{target, {}, true, "POST", method}}));
    // The account points at the scripted server; BlogClient::make picks the client from
    // account.kind.
    BlogAccount account;
    account.kind = kind;
    account.site = scripted.url();
    account.user = QStringLiteral("u");
    account.password = QStringLiteral("p");
    NetworkTransport transport(shortLimits());
    // The client runs its discovery against the blog rules before the request that makes something
    // new.
    const std::unique_ptr<BlogClient> client = BlogClient::make(account, transport);
    BlogError error;
    if (upload) {
        error = client->uploadMedia({QStringLiteral("a.png"), "image/png", QByteArray(64 * 1024, 'p')}).error;
    } else {
        BlogPost post;
        post.title = QStringLiteral("一度だけ");
        post.body = QStringLiteral("本文");
        error = client->publish(post).error;
    }
    // The final POST is closed without an answer, so both clients must report OutcomeUnknown
    // rather than retry.
    QCOMPARE(error.kind, BlogError::OutcomeUnknown);
    // For the REST rows the method is empty, and an empty array is found in any body, so every
    // POST to the target counts. For XML-RPC only POSTs naming the method count.
    int made = 0;
    for (const ScriptedServer::Request& r : scripted.requests("POST", target))
        made += r.body.contains(method.toUtf8()) ? 1 : 0;
    QCOMPARE(made, 1);
}

void TestTransport::bodyIsNeverResentAsGet_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("once");
    QTest::addColumn<bool>("otherHost");
    QTest::addColumn<BlogError::Kind>("kind");
    // 301, 302 and 303 are not followed: following them would send the body-carrying POST again as
    // GET.
    QTest::newRow("301") << 301 << false << false << BlogError::Moved;
    QTest::newRow("302") << 302 << false << false << BlogError::Moved;
    QTest::newRow("303") << 303 << false << false << BlogError::Moved;
    // 303 says the request was carried out: for a new post, which one is not known.
    QTest::newRow("303 to a new post") << 303 << true << false << BlogError::OutcomeUnknown;
    // 307 and 308 keep method and body, so they are followed, even for a request sent once.
    QTest::newRow("307 keeps method and body") << 307 << false << false << BlogError::None;
    QTest::newRow("308 for a new post") << 308 << true << false << BlogError::None;
    // The request carries the password, so a redirect to another host is refused rather than
    // handing it the credentials.
    QTest::newRow("307 to another host, with the password") << 307 << false << true << BlogError::Redirect;
}

void TestTransport::bodyIsNeverResentAsGet()
{
    QFETCH(int, status);
    QFETCH(bool, once);
    QFETCH(bool, otherHost);
    QFETCH(BlogError::Kind, kind);
    // "localhost" is another host name for the same server.
    QUrl to = scripted.url(QStringLiteral("/moved/post"));
    if (otherHost)
        to.setHost(QStringLiteral("localhost"));
    // /post redirects with the row's status to `to`, and /moved/post answers with id 5.
    scripted.script({{QStringLiteral("/post"),
                      ScriptedServer::answer(status, "moved", "Location: " + to.toEncoded() + "\r\n")},
                     {QStringLiteral("/moved/post"), ScriptedServer::answer(200, R"({"id":5})")}});
    NetworkTransport transport(shortLimits());
    // Every row carries the password; only the row that changes the host is refused for that
    // reason.
    HttpRequest request = get(scripted.url(QStringLiteral("/post")), true);
    request.method = "POST";
    request.body = R"({"title":"t"})";
    request.once = once;
    const HttpResponse r = transport.send(request);
    QVERIFY2(r.error.kind == kind, qPrintable(blogErrorText(r.error)));
    // requests() lists what arrived under the current script, in order of arrival.
    const QList<ScriptedServer::Request> arrived = scripted.requests();
    // A followed redirect shows as a second request: a POST to the new path with the same body.
    if (kind == BlogError::None) {
        QCOMPARE(r.body, QByteArray(R"({"id":5})"));
        QCOMPARE(arrived.size(), 2);
        QCOMPARE(arrived[1].method, QByteArray("POST"));
        QCOMPARE(arrived[1].target, QStringLiteral("/moved/post"));
        QCOMPARE(arrived[1].body, request.body);
    } else {
        // Nothing went to the new address, and the message names it.
        QCOMPARE(arrived.size(), 1);
        // When not followed, exactly one request arrived, and the message names where the server
        // pointed.
        QVERIFY2(blogErrorText(r.error).contains(to.toDisplayString()), qPrintable(blogErrorText(r.error)));
    }
}

void TestTransport::redirectLoopIsSaidSo()
{
    NetworkTransport transport(shortLimits());
    // /loop redirects to itself.
    scripted.script({{QStringLiteral("/loop"), ScriptedServer::answer(302, {}, "Location: /loop\r\n")}});
    HttpResponse r = transport.send(get(scripted.url(QStringLiteral("/loop"))));
    QCOMPARE(r.error.kind, BlogError::RedirectLoop);
    QVERIFY2(blogErrorText(r.error).startsWith(resString(Str::PublishRedirectLoop)),
             qPrintable(blogErrorText(r.error)));
    // The message is the loop text alone, without raw HTTP wording.
    QVERIFY(!blogErrorText(r.error).contains(QStringLiteral("HTTP")));

    // A chain longer than any site needs is taken for a loop as well.
    QList<ScriptedServer::Rule> chain;
    // Ten rules chain /hop0/ to /hop1/ and so on up to /hop9/ to /hop10/, for which no rule
    // exists. The transport gives up before the end and calls it a loop.
    for (int i = 0; i < 10; ++i)
        chain.append(
            {QStringLiteral("/hop%1/").arg(i),
             ScriptedServer::answer(301, {}, QStringLiteral("Location: /hop%1/\r\n").arg(i + 1).toLatin1())});
    scripted.script(chain);
    r = transport.send(get(scripted.url(QStringLiteral("/hop0/"))));
    QCOMPARE(r.error.kind, BlogError::RedirectLoop);
    // No more requests reach the server than the first one plus the allowed redirects.
    QVERIFY(scripted.requests().size() <= shortLimits().maxRedirects + 1);
}

void TestTransport::requestHasADeadlineOfItsOwn_data()
{
    QTest::addColumn<int>("transportMs");
    QTest::addColumn<int>("requestMs");
    QTest::addColumn<BlogError::Kind>("kind");
    // The answer comes after a second and a half.
    QTest::newRow("longer than the transport's") << 300 << 30000 << BlogError::None;
    QTest::newRow("shorter than the transport's") << 30000 << 300 << BlogError::Timeout;
}

void TestTransport::requestHasADeadlineOfItsOwn()
{
    QFETCH(int, transportMs);
    QFETCH(int, requestMs);
    QFETCH(BlogError::Kind, kind);
    // The final field holds the answer back by 1.5 seconds.
    scripted.script({{QStringLiteral("/slow"), ScriptedServer::answer(200, "late"), false, {}, {}, 1.5}});
    NetworkTransport transport(shortLimits(transportMs));
    HttpRequest request = get(scripted.url(QStringLiteral("/slow")));
    // A request's own timeout takes the place of the transport's for that request alone.
    request.timeoutMs = requestMs;
    const HttpResponse r = transport.send(request);
    QCOMPARE(r.error.kind, kind);
    if (kind == BlogError::None)
        QCOMPARE(r.body, QByteArray("late"));
}

void TestTransport::workerTellsHowMuchHasGone()
{
    // Discovery as for the REST blog, then the media upload answers 201 with the stored file's
    // address.
    scripted.script(blogRules(
        BlogKind::WordPress,
        {{QStringLiteral("/wp-json/wp/v2/media"),
          ScriptedServer::answer(201, R"({"source_url":"http://127.0.0.1/a.png"})"), false, "POST"}}));
    BlogAccount account;
    account.site = scripted.url();
    account.user = QStringLiteral("u");
    account.password = QStringLiteral("p");
    // A 3 MB file to upload.
    const qint64 size = 3 * 1024 * 1024;
    // Delivered here, in the order the worker's thread emitted them; declared before the
    // worker, which ends the connection when it goes.
    QList<QPair<qint64, qint64>> told;
    BlogWorker worker;
    // The worker emits from its own thread; with `this` as context, each signal is queued and
    // handled here in order.
    connect(&worker, &BlogWorker::uploadProgress, this, [&](qint64 sent, qint64 total) {
        told.append({sent, total});
    });
    std::optional<BlogResult<BlogMediaItem>> result;
    // run returns whether the call was taken on; the last lambda receives the result.
    QVERIFY(worker.run<BlogResult<BlogMediaItem>>(
        account,
        [size](BlogClient& client) {
            return client.uploadMedia({QStringLiteral("a.png"), "image/png", QByteArray(size, 'p')});
        },
        [&](BlogResult<BlogMediaItem> r) { result = r; }));
    // Waiting for up to 20 seconds while processing events, which delivers the result and the
    // queued progress.
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20000);
    QVERIFY2(result->ok(), qPrintable(blogErrorText(result->error)));
    QVERIFY(!told.isEmpty());
    // The last report says all 3 MB went out of 3 MB.
    QCOMPARE(told.back(), (QPair<qint64, qint64>(size, size)));
    // The amount sent never decreases from one report to the next.
    for (qsizetype i = 1; i < told.size(); ++i)
        QVERIFY(told[i].first >= told[i - 1].first);
}

void TestTransport::answerIsRead()
{
    LocalServer server;
    server.answer = [](QTcpSocket* s) {
        // Two Link headers, a five-byte body, then the server closes the connection.
        s->write("HTTP/1.1 201 Created\r\nLink: <http://x/>; rel=a\r\nLink: <http://y/>; rel=b\r\n"
                 "Content-Length: 5\r\nConnection: close\r\n\r\nhello");
        s->disconnectFromHost();
    };
    NetworkTransport transport(shortLimits());
    HttpRequest request = get(server.url(QStringLiteral("/p?x=1")));
    request.method = "POST";
    request.body = "body";
    // Extra headers go out as given; the server's copy of the request shows it below.
    request.headers.append({QByteArray("Authorization"), QByteArray("Basic dTpw")});
    const HttpResponse r = transport.send(request);
    QVERIFY2(!r.error.failed(), qPrintable(blogErrorText(r.error)));
    QCOMPARE(r.status, 201);
    QCOMPARE(r.body, QByteArray("hello"));
    QCOMPARE(r.headerValues("link").size(), 1); // Qt joins repeated headers with ", "
    QVERIFY(r.header("LINK").contains("rel=b"));
    // The request line keeps the method and the query string.
    QVERIFY(server.lastRequest.startsWith("POST /p?x=1 HTTP/1.1\r\n"));
    QVERIFY(server.lastRequest.contains("Authorization: Basic dTpw\r\n"));
}

void TestTransport::badServers_data()
{
    QTest::addColumn<std::function<void(QTcpSocket*)>>("answer");
    QTest::addColumn<BlogError::Kind>("kind");
    // The server reads the request and never answers, so the short timeout ends it.
    QTest::newRow("silence") << std::function<void(QTcpSocket*)>([](QTcpSocket*) {}) << BlogError::Timeout;
    // The head declares 100 bytes but 3 come, then nothing; the timeout ends the wait for the
    // rest.
    QTest::newRow("head, then silence") << std::function<void(QTcpSocket*)>([](QTcpSocket* s) {
        s->write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
    }) << BlogError::Timeout;
    // No length is declared, and a timer writes 8 KB each millisecond until the 64 KB cap stops
    // the read. The timer is a child of the socket and goes with it.
    QTest::newRow("endless body") << std::function<void(QTcpSocket*)>([](QTcpSocket* s) {
        s->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        auto* more = new QTimer(s);
        QObject::connect(more, &QTimer::timeout, s, [s] { s->write(QByteArray(8192, 'x')); });
        more->start(1);
    }) << BlogError::TooLarge;
    // A declared length of a billion bytes is above the cap before the body is read.
    QTest::newRow("declared too large") << std::function<void(QTcpSocket*)>([](QTcpSocket* s) {
        s->write("HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\n\r\nabc");
    }) << BlogError::TooLarge;
    QTest::newRow("junk") << std::function<void(QTcpSocket*)>([](QTcpSocket* s) {
        // The length is given because the junk holds a NUL byte that would otherwise end the
        // literal.
        s->write(QByteArray("\x01\xff garbage \x00\r\n\r\n", 17));
        s->disconnectFromHost();
    }) << BlogError::Network;
    QTest::newRow("closed at once") << std::function<void(QTcpSocket*)>([](QTcpSocket* s) {
        s->disconnectFromHost();
    }) << BlogError::Network;
}

void TestTransport::badServers()
{
    QFETCH(std::function<void(QTcpSocket*)>, answer);
    QFETCH(BlogError::Kind, kind);
    LocalServer server;
    server.answer = answer;
    // Timeout rows get half a second so they end quickly; the others get ten seconds.
    NetworkTransport transport(shortLimits(kind == BlogError::Timeout ? 500 : 10000));
    const HttpResponse r = transport.send(get(server.url()));
    QCOMPARE(r.error.kind, kind);
    QCOMPARE(r.status, 0);
    QVERIFY(r.body.isEmpty());
    QVERIFY(!blogErrorText(r.error).isEmpty());
    // A timeout's detail names the host that did not answer.
    if (kind == BlogError::Timeout)
        QVERIFY2(r.error.detail.contains(QStringLiteral("127.0.0.1")), qPrintable(r.error.detail));
}

void TestTransport::nothingListens()
{
    QTcpServer closed;
    // Listening and closing again yields a local port on which nothing listens, so the connection
    // is refused.
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort()));
    closed.close();
    NetworkTransport transport(shortLimits());
    QCOMPARE(transport.send(get(url)).error.kind, BlogError::ServerDown);
    // Names under the .invalid domain never resolve.
    QCOMPARE(transport.send(get(QUrl("http://nonexistent.invalid/"))).error.kind, BlogError::HostNotFound);
}

void TestTransport::redirects()
{
    // Two servers on different ports count as different servers for the redirect rules.
    LocalServer target;
    LocalServer server;
    // Makes an answer that redirects with 302 to `to`, with an empty body.
    const auto redirectTo = [](const QUrl& to) {
        return [to](QTcpSocket* s) {
            s->write("HTTP/1.1 302 Found\r\nLocation: " + to.toEncoded() + "\r\nContent-Length: 0\r\n\r\n");
        };
    };
    const auto ok = [](QTcpSocket* s) {
        s->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
        s->disconnectFromHost();
    };
    NetworkTransport transport(shortLimits());

    // Without the password, a redirect to another server is followed.
    server.answer = redirectTo(target.url(QStringLiteral("/moved")));
    target.answer = ok;
    HttpResponse r = transport.send(get(server.url()));
    QVERIFY2(!r.error.failed(), qPrintable(blogErrorText(r.error)));
    QCOMPARE(r.body, QByteArray("ok"));

    // With it, the same redirect is refused before anything reaches the other server.
    server.lastRequest.clear();
    target.lastRequest.clear();
    server.answer = redirectTo(target.url(QStringLiteral("/moved")));
    target.answer = ok;
    // The same redirect with the password is refused, and the target receives nothing.
    r = transport.send(get(server.url(), true));
    QCOMPARE(r.error.kind, BlogError::Redirect);
    QVERIFY(target.lastRequest.isEmpty());

    // To another scheme altogether: not followed; the redirect itself is the answer.
    server.answer = redirectTo(QUrl("file:///etc/passwd"));
    r = transport.send(get(server.url()));
    // The file URL is either refused or returned as the 302 itself; it is never followed.
    QVERIFY(r.error.failed() || r.status == 302);
    // No content of the local file reaches the body.
    QVERIFY(!r.body.contains("root:"));
}

void TestTransport::cancelEndsTheRequest()
{
    LocalServer server;
    server.answer = [](QTcpSocket*) {};
    NetworkTransport::Limits limits;
    limits.timeoutMs = 20000;
    NetworkTransport transport(limits);
    // The timer can fire only because send keeps the event loop turning while it waits.
    QTimer::singleShot(200, [&] { transport.cancel(); });
    QCOMPARE(transport.send(get(server.url())).error.kind, BlogError::Canceled);
    // Later requests end the same way without going out.
    server.answer = [](QTcpSocket* s) { s->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"); };
    server.lastRequest.clear();
    // Once canceled, the transport stays canceled: the next send ends at once and nothing reaches
    // the server.
    QCOMPARE(transport.send(get(server.url())).error.kind, BlogError::Canceled);
    QVERIFY(server.lastRequest.isEmpty());
}

void TestTransport::certificates()
{
    const auto ok = [](QTcpSocket* s) { s->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"); };
    LocalServer server(true);
    server.answer = ok;
    NetworkTransport::Limits limits;
    limits.timeoutMs = 10000;
    {
        NetworkTransport transport(limits);
        const HttpResponse r = transport.send(get(server.url()));
        // The self-signed certificate is not trusted, so the handshake fails before any request
        // bytes arrive.
        QCOMPARE(r.error.kind, BlogError::Certificate);
        QVERIFY(!r.error.detail.isEmpty());
        QVERIFY(server.lastRequest.isEmpty());
    }

    // Trusted, the same server answers; its redirect to plain http is still refused.
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = before;
    trusting.addCaCertificate(QSslCertificate(fixture("selfsigned.crt")));
    // The server's certificate is added to the default trust, so new transports accept it.
    QSslConfiguration::setDefaultConfiguration(trusting);
    NetworkTransport transport(limits);
    HttpResponse r = transport.send(get(server.url()));
    QVERIFY2(!r.error.failed(), qPrintable(blogErrorText(r.error)));
    QCOMPARE(r.body, QByteArray("ok"));

    LocalServer plain;
    plain.answer = ok;
    server.answer = [&](QTcpSocket* s) {
        s->write("HTTP/1.1 301 Moved\r\nLocation: " + plain.url().toEncoded() +
                 "\r\nContent-Length: 0\r\n\r\n");
    };
    r = transport.send(get(server.url()));
    // The earlier default is restored before the checks, so a failed comparison does not leave the
    // trust in place for later tests.
    QSslConfiguration::setDefaultConfiguration(before);
    // A redirect from https to plain http is refused even though the https server is trusted.
    QCOMPARE(r.error.kind, BlogError::Redirect);
    QVERIFY(plain.lastRequest.isEmpty());
}

void TestTransport::workerKeepsTheWindowFree()
{
    LocalServer server;
    BlogAccount account;
    account.site = server.url();
    account.user = QStringLiteral("u");
    account.password = QStringLiteral("p");
    const auto reply = [](const QByteArray& head, const QByteArray& body) {
        return "HTTP/1.1 200 OK\r\n" + head + "Content-Length: " + QByteArray::number(body.size()) +
               "\r\n\r\n" + body;
    };
    // Answers by request line: discovery for the front page and the index, no answer for the login
    // check, and 404 for anything else.
    server.route = [&](const QByteArray& request) {
        if (request.startsWith("GET / "))
            return reply("Link: <" + server.url(QStringLiteral("/wp-json/")).toEncoded() +
                             ">; rel=\"https://api.w.org/\"\r\n",
                         "<html></html>");
        if (request.startsWith("GET /wp-json/ "))
            return reply({}, R"({"name":"ローカル","namespaces":["wp/v2"]})");
        // An empty result writes nothing, so the login waits until it is canceled.
        if (request.startsWith("GET /wp-json/wp/v2/users/me"))
            return QByteArray(); // the login hangs until it is canceled
        return QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    };
    BlogWorker worker;
    std::optional<BlogResult<BlogInfo>> result;
    const auto login = [](BlogClient& client) { return client.login(); };
    const auto keep = [&](BlogResult<BlogInfo> r) { result = r; };
    QVERIFY(worker.run<BlogResult<BlogInfo>>(account, login, keep));
    // While the first call runs, the worker is busy and refuses a second run.
    QVERIFY(worker.busy());
    QVERIFY(!worker.run<BlogResult<BlogInfo>>(account, login, keep));

    // The window's own events go on while the call waits.
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
    tick.start(10);
    // The login request has reached the server and is now waiting.
    QTRY_VERIFY_WITH_TIMEOUT(server.lastRequest.contains("users/me"), 10000);
    // Ten-millisecond ticks keep counting while the call waits, so the call does not block this
    // thread.
    QTRY_VERIFY(ticks >= 5);
    QVERIFY(!result);
    // Cancel ends the waiting login, and the result arrives with Canceled.
    worker.cancel();
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 5000);
    QCOMPARE(result->error.kind, BlogError::Canceled);
    QVERIFY(!worker.busy());

    // A new call after the canceled one goes through.
    server.route = [&, inner = server.route](const QByteArray& request) {
        // The new route answers the login check and hands everything else to the earlier route,
        // which it holds by copy, so it does not call itself.
        if (request.startsWith("GET /wp-json/wp/v2/users/me"))
            return reply({}, R"({"id":1})");
        return inner(request);
    };
    result.reset();
    QVERIFY(worker.run<BlogResult<BlogInfo>>(account, login, keep));
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
    QVERIFY2(result->ok(), qPrintable(blogErrorText(result->error)));
    // The blog name comes from the index answer.
    QCOMPARE(result->value.name, QStringLiteral("ローカル"));
}

// The transport tests need an event loop but no windows.
QTEST_GUILESS_MAIN(TestTransport)
#include "tst_transport.moc"
