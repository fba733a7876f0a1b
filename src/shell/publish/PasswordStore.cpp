#include "shell/publish/PasswordStore.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace {
const QString Service = QStringLiteral("Kumorial");

// Runs a keyring job to its end or its deadline; false when it did not finish in time.
bool run(QKeychain::Job& job, int timeoutMs)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job.start();
    if (!finished)
        loop.exec();
    return finished;
}
} // namespace

PasswordStore::PasswordStore(int timeoutMs) : m_timeoutMs(timeoutMs) {}

std::optional<QString> PasswordStore::read(const QString& key)
{
    if (const auto it = m_memory.constFind(key); it != m_memory.constEnd())
        return *it;
    // A job that outlives its deadline is left to finish on its own and delete itself.
    auto* job = new QKeychain::ReadPasswordJob(Service);
    job->setKey(key);
    if (!run(*job, m_timeoutMs)) {
        m_lastError = QStringLiteral("timeout");
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
        return std::nullopt;
    }
    const std::unique_ptr<QKeychain::ReadPasswordJob> owner(job);
    if (job->error() != QKeychain::NoError) {
        if (job->error() != QKeychain::EntryNotFound)
            m_lastError = job->errorString();
        return std::nullopt;
    }
    return job->textData();
}

PasswordStore::Saved PasswordStore::write(const QString& key, const QString& password)
{
    auto* job = new QKeychain::WritePasswordJob(Service);
    job->setKey(key);
    job->setTextData(password);
    const bool finished = run(*job, m_timeoutMs);
    if (finished && job->error() == QKeychain::NoError) {
        delete job;
        m_memory.remove(key);
        return Saved::InKeyring;
    }
    if (finished) {
        m_lastError = job->errorString();
        delete job;
    } else {
        m_lastError = QStringLiteral("timeout");
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
    }
    m_memory.insert(key, password);
    return Saved::ForThisRunOnly;
}

void PasswordStore::remove(const QString& key)
{
    m_memory.remove(key);
    auto* job = new QKeychain::DeletePasswordJob(Service);
    job->setKey(key);
    if (run(*job, m_timeoutMs))
        delete job;
    else
        QObject::connect(job, &QKeychain::Job::finished, job, &QObject::deleteLater);
}
