#pragma once

#include "core/publish/BlogTypes.h"

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <atomic>
#include <functional>
#include <memory>

// The blog clients' transport over the network. Each request waits in an event loop of
// its own, so the clients run on a worker thread (or in tests). Certificates are verified
// and their errors never ignored; every request has a deadline; an answer beyond the size
// cap is cut off with an error.
//
// Redirects are followed here, not by Qt: a GET follows them; a request with a body keeps
// its method and body on 307 and 308 and is never turned into a GET (301, 302 and 303 end
// it with an error that names the new address); none goes from https to http, and none
// takes the password to another host.
//
// A request marked `once` goes exactly once: on a connection of its own, with a body that
// Qt cannot rewind, so that Qt's silent resend of a request whose connection closed before
// the answer fails instead. Any failure after it went out is an unknown outcome.
class NetworkTransport : public HttpTransport {
public:
    struct Limits {
        int timeoutMs = 30000;
        qint64 maxResponseBytes = 16 * 1024 * 1024;
        int maxRedirects = 5;
    };
    NetworkTransport();
    explicit NetworkTransport(Limits limits);
    ~NetworkTransport() override;

    HttpResponse send(const HttpRequest& request) override;
    // From any thread: the request under way ends with BlogError::Canceled, and so does
    // every later one.
    void cancel() { *m_canceled = true; }
    // The flag cancel() sets, for a thread that may outlive this transport.
    std::shared_ptr<std::atomic<bool>> cancelFlag() const { return m_canceled; }
    // Told, on the thread that sends, how much of every request body has gone.
    void setProgressObserver(std::function<void(qint64 sent, qint64 total)> observer)
    {
        m_progress = std::move(observer);
    }

private:
    // One request and its answer, without following a redirect.
    HttpResponse exchange(const HttpRequest& request, const QDeadlineTimer& deadline, int timeoutMs);

    Limits m_limits;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    std::shared_ptr<std::atomic<bool>> m_canceled = std::make_shared<std::atomic<bool>>(false);
    std::function<void(qint64, qint64)> m_progress;
};
