#pragma once

#include <QHash>
#include <QString>
#include <optional>

// The blog accounts' passwords in the desktop's keyring (the Secret Service). Where no
// keyring answers, a password is kept in memory for this run only: there is no plain-text
// fallback, and nothing here ever writes a file.
class PasswordStore {
public:
    enum class Saved { InKeyring, ForThisRunOnly };

    explicit PasswordStore(int timeoutMs = 10000);

    // From this run's memory, else from the keyring; none when neither has it (the caller
    // then asks the writer).
    std::optional<QString> read(const QString& key);
    Saved write(const QString& key, const QString& password);
    void remove(const QString& key);
    // Keeps a password the writer typed in for this run only, as when no keyring answers.
    void keepForRun(const QString& key, const QString& password) { m_memory.insert(key, password); }

    // What the keyring said last time it failed, for the status bar.
    QString lastError() const { return m_lastError; }

private:
    int m_timeoutMs;
    QHash<QString, QString> m_memory;
    QString m_lastError;
};
