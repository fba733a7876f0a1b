#include "shell/publish/NetworkTransport.h"

#include "core/publish/Web.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QTimer>

namespace {
BlogError::Kind kindOf(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::HostNotFoundError:
        return BlogError::HostNotFound;
    case QNetworkReply::ConnectionRefusedError:
        return BlogError::ServerDown;
    case QNetworkReply::TimeoutError:
        return BlogError::Timeout;
    case QNetworkReply::SslHandshakeFailedError:
        return BlogError::Certificate;
    case QNetworkReply::TooManyRedirectsError:
        return BlogError::RedirectLoop;
    case QNetworkReply::InsecureRedirectError:
        return BlogError::Redirect;
    default:
        return BlogError::Network;
    }
}

// Errors that leave no doubt that nothing reached the server.
bool failedBeforeSending(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return true;
    default:
        return false;
    }
}

// Errors that Qt derives from a whole answer's status; the others mean the answer broke off.
bool fromStatus(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::NoError:
    case QNetworkReply::ProtocolInvalidOperationError: // 400
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
        return true;
    default:
        return false;
    }
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QString shown(const QUrl& url)
{
    return url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
}

BlogError failure(BlogError::Kind kind, const QString& detail, int status = 0)
{
    BlogError e;
    e.kind = kind;
    e.detail = detail;
    e.httpStatus = status;
    return e;
}

// A request body that can be read once and never rewound. Qt resends a request whose
// connection closed before the answer began, which for a new post makes a second one; with
// this body the resend fails (ContentReSendError) instead of going out.
class OnceBody : public QIODevice {
public:
    explicit OnceBody(QByteArray data) : m_data(std::move(data)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_data.size() - m_read + QIODevice::bytesAvailable(); }
    bool reset() override { return false; }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        const qint64 n = qMin(max, m_data.size() - m_read);
        memcpy(out, m_data.constData() + m_read, size_t(n));
        m_read += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_read = 0;
};

std::unique_ptr<QNetworkAccessManager> newManager()
{
    auto manager = std::make_unique<QNetworkAccessManager>();
    manager->setCookieJar(nullptr);
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    return manager;
}
} // namespace

NetworkTransport::NetworkTransport() : NetworkTransport(Limits{}) {}

NetworkTransport::NetworkTransport(Limits limits) : m_limits(limits) {}

NetworkTransport::~NetworkTransport() = default;

HttpResponse NetworkTransport::send(const HttpRequest& request)
{
    const int timeoutMs = request.timeoutMs > 0 ? request.timeoutMs : m_limits.timeoutMs;
    const QDeadlineTimer deadline(timeoutMs);
    HttpRequest hop = request;
    QList<QUrl> visited{request.url};
    while (true) {
        HttpResponse response = exchange(hop, deadline, timeoutMs);
        const QByteArray location = response.header("Location").trimmed();
        if (response.error.failed() || !isRedirect(response.status) || location.isEmpty())
            return response;
        const QUrl to = hop.url.resolved(QUrl::fromEncoded(location, QUrl::TolerantMode));
        HttpResponse refused;
        if (hop.method != "GET" && hop.method != "HEAD" && response.status != 307 && response.status != 308) {
            // Followed as browsers do, as a GET, the request would read what it meant to
            // change. A 303 says the request was carried out: for a new post, whether it
            // was is then no longer known.
            refused.error = failure(BlogError::Moved, shown(to), response.status);
            if (response.status == 303 && hop.once)
                refused.error = unknownOutcome(refused.error);
            return refused;
        }
        if (!Web::redirectAllowed(hop.url, to, hop.carriesPassword)) {
            refused.error = failure(BlogError::Redirect, shown(hop.url) + QStringLiteral(" → ") + shown(to));
            return refused;
        }
        if (visited.contains(to) || visited.size() > m_limits.maxRedirects) {
            refused.error = failure(BlogError::RedirectLoop, shown(to));
            return refused;
        }
        visited.append(to);
        hop.url = to;
    }
}

HttpResponse NetworkTransport::exchange(const HttpRequest& request, const QDeadlineTimer& deadline,
                                        int timeoutMs)
{
    HttpResponse response;
    if (*m_canceled) {
        response.error.kind = BlogError::Canceled;
        return response;
    }
    if (!m_manager)
        m_manager = newManager();
    // A request that must not go twice gets a connection of its own: one kept alive from an
    // earlier request, closed by the server meanwhile, would end it in an unknown outcome
    // although nothing reached the server.
    std::unique_ptr<QNetworkAccessManager> ownManager;
    if (request.once)
        ownManager = newManager();
    QNetworkAccessManager& manager = ownManager ? *ownManager : *m_manager;

    QNetworkRequest qr(request.url);
    qr.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    qr.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    qr.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    qr.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Kumorial"));
    for (const auto& [name, value] : request.headers)
        qr.setRawHeader(name, value);

    QNetworkReply* reply = nullptr;
    if (request.once) {
        // HTTP/1.1 only, where the resend is known and stopped; without buffering, so that
        // Qt reads the body from the device itself and cannot rewind it.
        qr.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        qr.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        qr.setHeader(QNetworkRequest::ContentLengthHeader, request.body.size());
        auto* body = new OnceBody(request.body);
        reply = manager.sendCustomRequest(qr, request.method, body);
        body->setParent(reply);
    } else {
        reply = manager.sendCustomRequest(qr, request.method, request.body);
    }
    const std::unique_ptr<QNetworkReply> owner(reply);
    QEventLoop loop;
    BlogError stopped; // why we ended the request ourselves
    qint64 sent = 0;
    bool answered = false;
    auto stop = [&](BlogError::Kind kind, const QString& detail) {
        if (stopped.failed())
            return;
        stopped.kind = kind;
        stopped.detail = detail;
        reply->abort();
    };
    const QString where = shown(request.url);

    // Qt knows no total for the body of a `once` request, which it reads as a stream.
    const qint64 total = request.body.size();
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [&](qint64 done, qint64) {
        if (done <= sent || done > total)
            return;
        sent = done;
        if (request.progress)
            request.progress(done, total);
        if (m_progress)
            m_progress(done, total);
    });
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [&](const QList<QSslError>& errors) {
        QStringList texts;
        for (const QSslError& e : errors)
            texts.append(e.errorString());
        stop(BlogError::Certificate, texts.join(QStringLiteral("; ")));
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        answered = true;
        response.body += reply->readAll();
        if (response.body.size() > m_limits.maxResponseBytes)
            stop(BlogError::TooLarge,
                 QString::number(m_limits.maxResponseBytes / 1024) + QStringLiteral(" KiB"));
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        answered = true;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (length > m_limits.maxResponseBytes)
            stop(BlogError::TooLarge,
                 QString::number(m_limits.maxResponseBytes / 1024) + QStringLiteral(" KiB"));
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    const auto timedOut = [&] {
        stop(BlogError::Timeout, QString::number(timeoutMs / 1000.0) + QStringLiteral(" s: ") + where);
    };
    QTimer deadlineTimer;
    deadlineTimer.setSingleShot(true);
    QObject::connect(&deadlineTimer, &QTimer::timeout, reply, timedOut);
    deadlineTimer.start(int(qMax<qint64>(deadline.remainingTime(), 0)));
    QTimer cancelPoll;
    QObject::connect(&cancelPoll, &QTimer::timeout, reply, [&] {
        if (*m_canceled)
            stop(BlogError::Canceled, {});
    });
    cancelPoll.start(100);

    if (!reply->isFinished())
        loop.exec();
    deadlineTimer.stop();
    cancelPoll.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Something of the request reached the socket, or the server began to answer.
    const bool wentOut = sent > 0 || answered || status.isValid();
    const auto failed = [&](BlogError error) {
        HttpResponse r;
        r.error =
            request.once && wentOut && error.kind != BlogError::Certificate ? unknownOutcome(error) : error;
        return r;
    };
    if (stopped.failed())
        return failed(stopped);
    response.body += reply->readAll();
    if (response.body.size() > m_limits.maxResponseBytes)
        return failed(failure(BlogError::TooLarge, {}));
    const QNetworkReply::NetworkError error = reply->error();
    // Qt also rewinds the body on a 307 or 308, to follow it itself; the answer is whole then,
    // and the redirect ours to follow.
    const bool keepsMethod = status.toInt() == 307 || status.toInt() == 308;
    if (error == QNetworkReply::ContentReSendError && !(keepsMethod && reply->hasRawHeader("Location"))) {
        // Qt wanted to send the request again: the connection closed after it went.
        HttpResponse r;
        r.error = unknownOutcome(failure(BlogError::Network, QStringLiteral("connection closed: ") + where));
        return r;
    }
    if (!status.isValid()) {
        // No HTTP answer at all.
        BlogError e = failure(kindOf(error), reply->errorString());
        if (failedBeforeSending(error)) {
            response = {};
            response.error = e;
            return response;
        }
        return failed(e);
    }
    if (!fromStatus(error) && !(keepsMethod && error == QNetworkReply::ContentReSendError)) {
        // The status line came, and then the answer broke off.
        BlogError e = failure(BlogError::Network, reply->errorString(), status.toInt());
        return failed(e);
    }
    // Qt may finish an answer whose connection closed in the middle of its body as if it were
    // whole; the length the server announced tells. (A compressed body is counted unpacked,
    // and is not compared.)
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (announced.isValid() && (encoding.isEmpty() || encoding == "identity") && request.method != "HEAD" &&
        status.toInt() != 204 && status.toInt() != 304 && response.body.size() < announced.toLongLong())
        return failed(failure(BlogError::Network,
                              QStringLiteral("answer cut short (%1 of %2 bytes): ")
                                      .arg(response.body.size())
                                      .arg(announced.toLongLong()) +
                                  where,
                              status.toInt()));
    response.status = status.toInt();
    for (const QNetworkReply::RawHeaderPair& h : reply->rawHeaderPairs())
        response.headers.append({h.first, h.second});
    return response;
}
