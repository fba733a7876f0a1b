#pragma once

#include "core/publish/BlogTypes.h"

#include <QNetworkAccessManager>
#include <atomic>
#include <memory>

// The blog clients' transport over the network. Each request waits in an event loop of
// its own, so the clients run on a worker thread (or in tests). Certificates are verified
// and their errors never ignored; a redirect from https to http, or one that would carry
// the password to another host, is refused; every request has a deadline; an answer
// beyond the size cap is cut off with an error.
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

private:
    Limits m_limits;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    std::shared_ptr<std::atomic<bool>> m_canceled = std::make_shared<std::atomic<bool>>(false);
};
