#include "shell/publish/BlogWorker.h"

BlogWorker::BlogWorker(NetworkTransport::Limits limits, QObject* parent) : QObject(parent), m_limits(limits)
{}

BlogWorker::~BlogWorker()
{
    if (m_thread) {
        cancel();
        m_thread->wait();
        delete m_thread;
    }
}

void BlogWorker::cancel()
{
    if (m_cancel)
        *m_cancel = true;
}

bool BlogWorker::start(std::function<std::function<void()>(NetworkTransport&)> job)
{
    if (m_thread)
        return false;
    auto cancelFlag = std::make_shared<std::shared_ptr<std::atomic<bool>>>();
    // The transport and its network manager are made, used and destroyed on the thread.
    auto transportReady = std::make_shared<QSemaphore>();
    auto after = std::make_shared<std::function<void()>>();
    NetworkTransport::Limits limits = m_limits;
    // The worker outlives the thread (its destructor waits for it), so the thread may emit
    // its signal.
    m_thread = QThread::create([this, job, limits, cancelFlag, transportReady, after] {
        NetworkTransport transport(limits);
        transport.setProgressObserver(
            [this](qint64 sent, qint64 total) { Q_EMIT uploadProgress(sent, total); });
        *cancelFlag = transport.cancelFlag();
        transportReady->release();
        *after = job(transport);
    });
    connect(m_thread, &QThread::finished, this, [this, after] {
        m_thread->deleteLater();
        m_thread = nullptr;
        m_cancel.reset();
        if (*after)
            (*after)();
        Q_EMIT finished();
    });
    m_thread->start();
    transportReady->acquire();
    m_cancel = *cancelFlag;
    return true;
}
