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
    case QNetworkReply::InsecureRedirectError:
        return BlogError::Redirect;
    default:
        return BlogError::Network;
    }
}
} // namespace

NetworkTransport::NetworkTransport() : NetworkTransport(Limits{}) {}

NetworkTransport::NetworkTransport(Limits limits) : m_limits(limits) {}

NetworkTransport::~NetworkTransport() = default;

HttpResponse NetworkTransport::send(const HttpRequest& request)
{
    HttpResponse response;
    if (*m_canceled) {
        response.error.kind = BlogError::Canceled;
        return response;
    }
    if (!m_manager) {
        m_manager = std::make_unique<QNetworkAccessManager>();
        m_manager->setCookieJar(nullptr);
        m_manager->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    }

    QNetworkRequest qr(request.url);
    qr.setMaximumRedirectsAllowed(m_limits.maxRedirects);
    qr.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    qr.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    qr.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Kumorial"));
    for (const auto& [name, value] : request.headers)
        qr.setRawHeader(name, value);

    QNetworkReply* reply = m_manager->sendCustomRequest(qr, request.method, request.body);
    const std::unique_ptr<QNetworkReply> owner(reply);
    QEventLoop loop;
    BlogError stopped; // why we ended the request ourselves
    QUrl at = request.url;
    auto stop = [&](BlogError::Kind kind, const QString& detail) {
        if (stopped.failed())
            return;
        stopped.kind = kind;
        stopped.detail = detail;
        reply->abort();
    };
    const QString where = request.url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);

    QObject::connect(reply, &QNetworkReply::redirected, reply, [&](const QUrl& to) {
        if (Web::redirectAllowed(at, to, request.carriesPassword)) {
            at = to;
            Q_EMIT reply->redirectAllowed();
        } else {
            stop(BlogError::Redirect, at.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery) +
                                          QStringLiteral(" → ") +
                                          to.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
        }
    });
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [&](const QList<QSslError>& errors) {
        QStringList texts;
        for (const QSslError& e : errors)
            texts.append(e.errorString());
        stop(BlogError::Certificate, texts.join(QStringLiteral("; ")));
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        response.body += reply->readAll();
        if (response.body.size() > m_limits.maxResponseBytes)
            stop(BlogError::TooLarge,
                 QString::number(m_limits.maxResponseBytes / 1024) + QStringLiteral(" KiB"));
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (length > m_limits.maxResponseBytes)
            stop(BlogError::TooLarge,
                 QString::number(m_limits.maxResponseBytes / 1024) + QStringLiteral(" KiB"));
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, reply, [&] {
        stop(BlogError::Timeout,
             QString::number(m_limits.timeoutMs / 1000.0) + QStringLiteral(" s: ") + where);
    });
    deadline.start(m_limits.timeoutMs);
    QTimer cancelPoll;
    QObject::connect(&cancelPoll, &QTimer::timeout, reply, [&] {
        if (*m_canceled)
            stop(BlogError::Canceled, {});
    });
    cancelPoll.start(100);

    if (!reply->isFinished())
        loop.exec();
    deadline.stop();
    cancelPoll.stop();

    if (stopped.failed()) {
        response = {};
        response.error = stopped;
        return response;
    }
    response.body += reply->readAll();
    if (response.body.size() > m_limits.maxResponseBytes) {
        response = {};
        response.error.kind = BlogError::TooLarge;
        return response;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        // No HTTP answer at all.
        response = {};
        response.error.kind = kindOf(reply->error());
        response.error.detail = reply->errorString();
        return response;
    }
    response.status = status.toInt();
    for (const QNetworkReply::RawHeaderPair& h : reply->rawHeaderPairs())
        response.headers.append({h.first, h.second});
    return response;
}
