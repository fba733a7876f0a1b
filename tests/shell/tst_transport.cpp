// The network transport against a local server that misbehaves: silence, an endless or
// oversized body, junk, refused connections and redirects. Each ends in its own clear
// error, in bounded time.
#include "core/publish/BlogClient.h"
#include "shell/publish/BlogWorker.h"
#include "shell/publish/NetworkTransport.h"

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

Q_DECLARE_METATYPE(BlogError::Kind)

namespace {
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
    std::function<void(QTcpSocket*)> answer;
    // When set, answers in place of `answer` with what it makes of the request's head.
    std::function<QByteArray(const QByteArray&)> route;
    QByteArray lastRequest;
    bool tls;

    explicit LocalServer(bool tls = false) : tls(tls)
    {
        if (tls) {
            QSslConfiguration c = QSslConfiguration::defaultConfiguration();
            c.setLocalCertificate(QSslCertificate(fixture("selfsigned.crt")));
            c.setPrivateKey(QSslKey(fixture("selfsigned.key"), QSsl::Rsa));
            setSslConfiguration(c);
        }
        connect(this, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                // Every request head is answered: a kept-alive connection carries several,
                // and Qt sends a request again when a connection drops without an answer.
                auto pending = std::make_shared<QByteArray>();
                connect(s, &QTcpSocket::readyRead, s, [this, s, pending] {
                    const QByteArray bytes = s->readAll();
                    lastRequest += bytes;
                    *pending += bytes;
                    if (pending->contains("\r\n\r\n") && route) {
                        s->write(route(*pending));
                        pending->clear();
                    } else if (pending->contains("\r\n\r\n") && answer) {
                        pending->clear();
                        answer(s);
                    }
                });
            }
        });
        if (!listen(QHostAddress::LocalHost))
            qFatal("cannot listen on 127.0.0.1");
    }
    QUrl url(const QString& path = QStringLiteral("/")) const
    {
        return QUrl(
            QStringLiteral("%1://127.0.0.1:%2%3").arg(tls ? u"https" : u"http").arg(serverPort()).arg(path));
    }

protected:
    void incomingConnection(qintptr handle) override
    {
        if (tls) {
            QSslServer::incomingConnection(handle);
            return;
        }
        // Plain TCP: the base class of QSslServer would start a handshake.
        auto* s = new QTcpSocket(this);
        s->setSocketDescriptor(handle);
        addPendingConnection(s);
    }
};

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
    NetworkTransport::Limits l;
    l.timeoutMs = timeoutMs;
    l.maxResponseBytes = 64 * 1024;
    return l;
}
} // namespace

class TestTransport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answerIsRead();
    void badServers_data();
    void badServers();
    void nothingListens();
    void redirects();
    void cancelEndsTheRequest();
    void certificates();
    void workerKeepsTheWindowFree();
};

void TestTransport::answerIsRead()
{
    LocalServer server;
    server.answer = [](QTcpSocket* s) {
        s->write("HTTP/1.1 201 Created\r\nLink: <http://x/>; rel=a\r\nLink: <http://y/>; rel=b\r\n"
                 "Content-Length: 5\r\nConnection: close\r\n\r\nhello");
        s->disconnectFromHost();
    };
    NetworkTransport transport(shortLimits());
    HttpRequest request = get(server.url(QStringLiteral("/p?x=1")));
    request.method = "POST";
    request.body = "body";
    request.headers.append({QByteArray("Authorization"), QByteArray("Basic dTpw")});
    const HttpResponse r = transport.send(request);
    QVERIFY2(!r.error.failed(), qPrintable(blogErrorText(r.error)));
    QCOMPARE(r.status, 201);
    QCOMPARE(r.body, QByteArray("hello"));
    QCOMPARE(r.headerValues("link").size(), 1); // Qt joins repeated headers with ", "
    QVERIFY(r.header("LINK").contains("rel=b"));
    QVERIFY(server.lastRequest.startsWith("POST /p?x=1 HTTP/1.1\r\n"));
    QVERIFY(server.lastRequest.contains("Authorization: Basic dTpw\r\n"));
}

void TestTransport::badServers_data()
{
    QTest::addColumn<std::function<void(QTcpSocket*)>>("answer");
    QTest::addColumn<BlogError::Kind>("kind");
    QTest::newRow("silence") << std::function<void(QTcpSocket*)>([](QTcpSocket*) {}) << BlogError::Timeout;
    QTest::newRow("head, then silence") << std::function<void(QTcpSocket*)>([](QTcpSocket* s) {
        s->write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc");
    }) << BlogError::Timeout;
    QTest::newRow("endless body") << std::function<void(QTcpSocket*)>([](QTcpSocket* s) {
        s->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        auto* more = new QTimer(s);
        QObject::connect(more, &QTimer::timeout, s, [s] { s->write(QByteArray(8192, 'x')); });
        more->start(1);
    }) << BlogError::TooLarge;
    QTest::newRow("declared too large") << std::function<void(QTcpSocket*)>([](QTcpSocket* s) {
        s->write("HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\n\r\nabc");
    }) << BlogError::TooLarge;
    QTest::newRow("junk") << std::function<void(QTcpSocket*)>([](QTcpSocket* s) {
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
    NetworkTransport transport(shortLimits(kind == BlogError::Timeout ? 500 : 10000));
    const HttpResponse r = transport.send(get(server.url()));
    QCOMPARE(r.error.kind, kind);
    QCOMPARE(r.status, 0);
    QVERIFY(r.body.isEmpty());
    QVERIFY(!blogErrorText(r.error).isEmpty());
    if (kind == BlogError::Timeout)
        QVERIFY2(r.error.detail.contains(QStringLiteral("127.0.0.1")), qPrintable(r.error.detail));
}

void TestTransport::nothingListens()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort()));
    closed.close();
    NetworkTransport transport(shortLimits());
    QCOMPARE(transport.send(get(url)).error.kind, BlogError::ServerDown);
    QCOMPARE(transport.send(get(QUrl("http://nonexistent.invalid/"))).error.kind, BlogError::HostNotFound);
}

void TestTransport::redirects()
{
    LocalServer target;
    LocalServer server;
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
    r = transport.send(get(server.url(), true));
    QCOMPARE(r.error.kind, BlogError::Redirect);
    QVERIFY(target.lastRequest.isEmpty());

    // To another scheme altogether: not followed; the redirect itself is the answer.
    server.answer = redirectTo(QUrl("file:///etc/passwd"));
    r = transport.send(get(server.url()));
    QVERIFY(r.error.failed() || r.status == 302);
    QVERIFY(!r.body.contains("root:"));
}

void TestTransport::cancelEndsTheRequest()
{
    LocalServer server;
    server.answer = [](QTcpSocket*) {};
    NetworkTransport::Limits limits;
    limits.timeoutMs = 20000;
    NetworkTransport transport(limits);
    QTimer::singleShot(200, [&] { transport.cancel(); });
    QCOMPARE(transport.send(get(server.url())).error.kind, BlogError::Canceled);
    // Later requests end the same way without going out.
    server.answer = [](QTcpSocket* s) { s->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"); };
    server.lastRequest.clear();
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
        QCOMPARE(r.error.kind, BlogError::Certificate);
        QVERIFY(!r.error.detail.isEmpty());
        QVERIFY(server.lastRequest.isEmpty());
    }

    // Trusted, the same server answers; its redirect to plain http is still refused.
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = before;
    trusting.addCaCertificate(QSslCertificate(fixture("selfsigned.crt")));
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
    QSslConfiguration::setDefaultConfiguration(before);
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
    server.route = [&](const QByteArray& request) {
        if (request.startsWith("GET / "))
            return reply("Link: <" + server.url(QStringLiteral("/wp-json/")).toEncoded() +
                             ">; rel=\"https://api.w.org/\"\r\n",
                         "<html></html>");
        if (request.startsWith("GET /wp-json/ "))
            return reply({}, R"({"name":"ローカル","namespaces":["wp/v2"]})");
        if (request.startsWith("GET /wp-json/wp/v2/users/me"))
            return QByteArray(); // the login hangs until it is canceled
        return QByteArray("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    };
    BlogWorker worker;
    std::optional<BlogResult<BlogInfo>> result;
    const auto login = [](BlogClient& client) { return client.login(); };
    const auto keep = [&](BlogResult<BlogInfo> r) { result = r; };
    QVERIFY(worker.run<BlogResult<BlogInfo>>(account, login, keep));
    QVERIFY(worker.busy());
    QVERIFY(!worker.run<BlogResult<BlogInfo>>(account, login, keep));

    // The window's own events go on while the call waits.
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
    tick.start(10);
    QTRY_VERIFY_WITH_TIMEOUT(server.lastRequest.contains("users/me"), 10000);
    QTRY_VERIFY(ticks >= 5);
    QVERIFY(!result);
    worker.cancel();
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 5000);
    QCOMPARE(result->error.kind, BlogError::Canceled);
    QVERIFY(!worker.busy());

    // A new call after the canceled one goes through.
    server.route = [&, inner = server.route](const QByteArray& request) {
        if (request.startsWith("GET /wp-json/wp/v2/users/me"))
            return reply({}, R"({"id":1})");
        return inner(request);
    };
    result.reset();
    QVERIFY(worker.run<BlogResult<BlogInfo>>(account, login, keep));
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
    QVERIFY2(result->ok(), qPrintable(blogErrorText(result->error)));
    QCOMPARE(result->value.name, QStringLiteral("ローカル"));
}

QTEST_GUILESS_MAIN(TestTransport)
#include "tst_transport.moc"
