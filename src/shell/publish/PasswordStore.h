#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// The blog accounts' passwords in the desktop's keyring (the Secret Service). Where no
// keyring answers, a password is kept in memory for this run only: there is no plain-text
// fallback, and nothing here ever writes a file.
//
// The keyring is asked without waiting: each call answers later through the event loop, or
// at its deadline when a locked or silent keyring says nothing. A password read or written
// once is kept in memory for the run, so the keyring is asked for it only once.
class PasswordStore : public QObject {
    Q_OBJECT
public:
    enum class Saved { InKeyring, ForThisRunOnly };

    explicit PasswordStore(int timeoutMs = 10000, QObject* parent = nullptr);
    ~PasswordStore() override;

    // What this run knows already, without asking the keyring.
    std::optional<QString> known(const QString& key) const;
    // From this run's memory (then `done` runs before read returns), else from the keyring;
    // none when neither has it (the caller then asks the writer).
    void read(const QString& key, std::function<void(std::optional<QString>)> done);
    void write(const QString& key, const QString& password, std::function<void(Saved)> done);
    void remove(const QString& key, std::function<void()> done = {});
    // Keeps a password the writer typed in for this run only, as when no keyring answers.
    void keepForRun(const QString& key, const QString& password) { m_memory.insert(key, password); }
    // Drops what this run keeps under `key`, leaving the keyring as it is.
    void forgetForRun(const QString& key) { m_memory.remove(key); }

    // How long a keyring call may take before it counts as unanswered.
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    // A keyring call is under way.
    bool busy() const { return m_pending > 0; }
    // What the keyring said last time it failed, for the status bar.
    QString lastError() const { return m_lastError; }

Q_SIGNALS:
    // The last keyring call under way has answered.
    void idle();

private:
    int m_timeoutMs;
    int m_pending = 0;
    QHash<QString, QString> m_memory;
    QString m_lastError;
};
