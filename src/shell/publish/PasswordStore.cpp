/*
 * Keeps blog passwords in the desktop keyring through QKeychain jobs, with a map in memory in
 * front of it for this run. Each of read, write and remove starts a job through start(), which
 * races the job against a single-shot timer so that its callback runs at most once, whichever
 * comes first. Every started job raises m_pending and its callback lowers it again; the store
 * emits idle when the count comes back to zero. A read answers from memory first and fills memory
 * on success, while a write or a remove changes memory at once, before the keyring has answered.
 */
#include "shell/publish/PasswordStore.h"

#include <QPointer>
#include <QTimer>
#include <memory>
#include <qt6keychain/keychain.h>

namespace {
// The service name under which every entry is filed; the key passed by the caller tells the
// entries apart.
const QString Service = QStringLiteral("Kumorial");

// Starts a keyring job; `answered` runs once, with `finished` false when the deadline came
// first. A job past its deadline is left to finish on its own and delete itself.
void start(QKeychain::Job* job, int timeoutMs, QObject* context,
           std::function<void(QKeychain::Job&, bool finished)> answered)
{
    // The job deletes itself once it has finished, so nothing here owns it, and a job that
    // outlives its deadline needs no cleanup.
    job->setAutoDelete(true);
    // With no keyring the job fails rather than storing the password in plain text.
    job->setInsecureFallback(false);
    // Shared by both lambdas: the first one to run empties it through std::exchange, so the other
    // finds it empty and does nothing.
    auto once = std::make_shared<std::function<void(QKeychain::Job&, bool)>>(std::move(answered));
    // The timer is parented to the context and dies with it; the QPointer lets each lambda see
    // whether the other has already scheduled its deletion.
    QPointer<QTimer> deadline = new QTimer(context);
    deadline->setSingleShot(true);
    QObject::connect(job, &QKeychain::Job::finished, context, [once, deadline](QKeychain::Job* done) {
        if (deadline)
            deadline->deleteLater();
        if (*once)
            std::exchange(*once, nullptr)(*done, true);
    });
    // The job is held through a QPointer because an auto-deleted job may be gone by the time the
    // deadline fires.
    QObject::connect(deadline, &QTimer::timeout, context, [once, deadline, job = QPointer(job)] {
        deadline->deleteLater();
        if (*once && job)
            std::exchange(*once, nullptr)(*job, false);
    });
    deadline->start(timeoutMs);
    job->start();
}
} // namespace

PasswordStore::PasswordStore(int timeoutMs, QObject* parent) : QObject(parent), m_timeoutMs(timeoutMs) {}

PasswordStore::~PasswordStore() = default;

std::optional<QString> PasswordStore::known(const QString& key) const
{
    if (const auto it = m_memory.constFind(key); it != m_memory.constEnd())
        return *it;
    return std::nullopt;
}

void PasswordStore::read(const QString& key, std::function<void(std::optional<QString>)> done)
{
    if (const std::optional<QString> kept = known(key)) {
        done(kept);
        return;
    }
    auto* job = new QKeychain::ReadPasswordJob(Service);
    job->setKey(key);
    ++m_pending;
    start(job, m_timeoutMs, this, [this, key, done](QKeychain::Job& j, bool finished) {
        std::optional<QString> password;
        // A timeout leaves the password empty, and the caller then falls back to asking the
        // writer.
        if (!finished) {
            m_lastError = QStringLiteral("timeout");
        } else if (j.error() == QKeychain::NoError) {
            password = static_cast<QKeychain::ReadPasswordJob&>(j).textData();
            m_memory.insert(key, *password);
        } else if (j.error() != QKeychain::EntryNotFound) {
            m_lastError = j.errorString();
        }
        done(password);
        if (--m_pending == 0)
            Q_EMIT idle();
    });
}

void PasswordStore::write(const QString& key, const QString& password, std::function<void(Saved)> done)
{
    // Kept for the run at once: whatever the keyring makes of it, this run has it.
    m_memory.insert(key, password);
    auto* job = new QKeychain::WritePasswordJob(Service);
    job->setKey(key);
    job->setTextData(password);
    ++m_pending;
    start(job, m_timeoutMs, this, [this, done](QKeychain::Job& j, bool finished) {
        // This is the answer on a timeout or a keyring error; the password is already in memory
        // for this run either way.
        Saved saved = Saved::ForThisRunOnly;
        if (!finished)
            m_lastError = QStringLiteral("timeout");
        else if (j.error() != QKeychain::NoError)
            m_lastError = j.errorString();
        else
            saved = Saved::InKeyring;
        if (done)
            done(saved);
        if (--m_pending == 0)
            Q_EMIT idle();
    });
}

void PasswordStore::remove(const QString& key, std::function<void()> done)
{
    m_memory.remove(key);
    auto* job = new QKeychain::DeletePasswordJob(Service);
    job->setKey(key);
    ++m_pending;
    // The outcome is ignored, because memory has already dropped the key and nothing else depends
    // on the keyring's answer.
    start(job, m_timeoutMs, this, [this, done](QKeychain::Job&, bool) {
        if (done)
            done();
        if (--m_pending == 0)
            Q_EMIT idle();
    });
}
