#pragma once

#include "core/publish/BlogClient.h"
#include "shell/publish/NetworkTransport.h"

#include <QObject>
#include <QSemaphore>
#include <QThread>
#include <functional>

// Runs blog calls on a thread of their own, so that the window never waits for the network.
// One call at a time; its result comes back on the worker's own thread.
class BlogWorker : public QObject {
    Q_OBJECT
public:
    explicit BlogWorker(NetworkTransport::Limits limits = {}, QObject* parent = nullptr);
    // Cancels the call under way and waits for its thread.
    ~BlogWorker() override;

    bool busy() const { return m_thread != nullptr; }
    // The call under way ends soon with BlogError::Canceled.
    void cancel();

    // Runs `call` with a client for `account` on the worker thread, then `done` with its
    // result here. False, and nothing runs, while another call is under way.
    template <typename R>
    bool run(const BlogAccount& account, std::function<R(BlogClient&)> call, std::function<void(R)> done)
    {
        return runOnTransport<R>(
            [account, call](HttpTransport& transport) {
                const std::unique_ptr<BlogClient> client = BlogClient::make(account, transport);
                return call(*client);
            },
            std::move(done));
    }
    // The same with the bare transport, for requests that are no blog call.
    template <typename R>
    bool runOnTransport(std::function<R(HttpTransport&)> call, std::function<void(R)> done)
    {
        return start([call, done](NetworkTransport& transport) {
            R result = call(transport);
            return std::function<void()>([done, result = std::move(result)] { done(result); });
        });
    }

Q_SIGNALS:
    void finished();
    // How much of a request's body has gone, for every request with a body; emitted on the
    // call's thread and delivered on the worker's own: a picture going up shows its progress
    // while it goes.
    void uploadProgress(qint64 sent, qint64 total);

private:
    // `job` runs on the thread and gives what is to run here afterwards.
    bool start(std::function<std::function<void()>(NetworkTransport&)> job);

    NetworkTransport::Limits m_limits;
    QThread* m_thread = nullptr;
    std::shared_ptr<std::atomic<bool>> m_cancel;
};
