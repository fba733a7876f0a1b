// Blog passwords in the Secret Service, or for one run only where none answers; never in a
// file. Run through with_keyring.sh, which says in KUMORIAL_KEYRING which case this is.
#include "core/publish/BlogAccounts.h"
#include "core/settings/ProfileStore.h"
#include "shell/publish/PasswordStore.h"

#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/types.h>

namespace {
// Every file under `folder` that holds `secret`, as UTF-8 or UTF-16.
QStringList filesHolding(const QString& folder, const QString& secret)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = f.readAll();
        const QByteArray utf16(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2);
        if (bytes.contains(secret.toUtf8()) || bytes.contains(utf16))
            found.append(f.fileName());
    }
    return found;
}

// Waits for an answer from the store, with a deadline of its own.
template <typename T> struct Answer {
    std::optional<T> value;
    bool came = false;
    std::function<void(T)> take()
    {
        return [this](T v) {
            value = std::move(v);
            came = true;
        };
    }
    bool wait(int ms = 20000)
    {
        return QTest::qWaitFor([this] { return came; }, ms);
    }
};

std::optional<QString> readNow(PasswordStore& store, const QString& key)
{
    Answer<std::optional<QString>> a;
    store.read(key, a.take());
    if (!a.wait())
        qFatal("the keyring did not answer a read");
    return *a.value;
}

PasswordStore::Saved writeNow(PasswordStore& store, const QString& key, const QString& password)
{
    Answer<PasswordStore::Saved> a;
    store.write(key, password, a.take());
    if (!a.wait())
        qFatal("the keyring did not answer a write");
    return *a.value;
}

void removeNow(PasswordStore& store, const QString& key)
{
    bool done = false;
    store.remove(key, [&] { done = true; });
    if (!QTest::qWaitFor([&] { return done; }, 20000))
        qFatal("the keyring did not answer a removal");
}

// Stops the keyring's daemon for the scope: it holds its name on the bus and answers nothing,
// as a locked or hung Secret Service does.
class SilentKeyring {
public:
    SilentKeyring() : pid(qEnvironmentVariableIntValue("KUMORIAL_KEYRING_PID"))
    {
        if (pid > 0)
            ::kill(pid_t(pid), SIGSTOP);
    }
    ~SilentKeyring()
    {
        if (pid > 0)
            ::kill(pid_t(pid), SIGCONT);
    }
    bool works() const { return pid > 0; }

private:
    int pid;
};

QString newPassword()
{
    return QStringLiteral("pw-%1 ひみつ").arg(QRandomGenerator::global()->generate64(), 0, 36);
}
} // namespace

class TestKeyring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void passwordStaysOutOfFiles();
    void aPasswordReadOnceIsKeptForTheRun();
    void aSilentKeyringNeverStopsTheEventLoop();

private:
    bool keyring = false;
};

void TestKeyring::initTestCase()
{
    const QString mode = qEnvironmentVariable("KUMORIAL_KEYRING");
    if (mode != u"keyring" && mode != u"none")
        QFAIL("run through with_keyring.sh");
    keyring = mode == u"keyring";
}

void TestKeyring::passwordStaysOutOfFiles()
{
    QTemporaryDir settings;
    ProfileStore store(settings.filePath(QStringLiteral("Kumorial.ini")));
    StoredAccount account;
    account.name = QStringLiteral("試験");
    account.site = QUrl(QStringLiteral("https://blog.example.jp/"));
    account.user = QStringLiteral("writer");
    account = BlogAccounts::save(store, account);
    const QString password = newPassword();

    PasswordStore first;
    const PasswordStore::Saved saved = writeNow(first, account.passwordKey(), password);
    QCOMPARE(saved, keyring ? PasswordStore::Saved::InKeyring : PasswordStore::Saved::ForThisRunOnly);
    if (!keyring)
        QVERIFY(!first.lastError().isEmpty());
    QCOMPARE(readNow(first, account.passwordKey()), std::optional<QString>(password));

    // The next run: the keyring still has it; memory does not.
    PasswordStore next;
    QCOMPARE(readNow(next, account.passwordKey()), keyring ? std::optional<QString>(password) : std::nullopt);
    QVERIFY(!readNow(next, QStringLiteral("wordpress nobody@https://nowhere.example/")));

    BlogAccounts::save(store, account);
    QCOMPARE(filesHolding(settings.path(), password), QStringList());
    QCOMPARE(filesHolding(qEnvironmentVariable("HOME"), password), QStringList());

    removeNow(first, account.passwordKey());
    QVERIFY(!readNow(first, account.passwordKey()));
    PasswordStore after;
    QVERIFY(!readNow(after, account.passwordKey()));
}

void TestKeyring::aPasswordReadOnceIsKeptForTheRun()
{
    if (!keyring)
        QSKIP("needs a keyring");
    const QString key = QStringLiteral("wordpress kept@https://kept.example/");
    const QString password = newPassword();
    {
        PasswordStore writer;
        QCOMPARE(writeNow(writer, key, password), PasswordStore::Saved::InKeyring);
    }
    PasswordStore store;
    QVERIFY(!store.known(key));
    QCOMPARE(readNow(store, key), std::optional<QString>(password));
    // The keyring is asked once: with it silent now, the password still comes at once.
    const SilentKeyring silent;
    QVERIFY(silent.works());
    std::optional<QString> again;
    bool answered = false;
    store.read(key, [&](std::optional<QString> p) {
        again = p;
        answered = true;
    });
    QVERIFY(answered);
    QCOMPARE(again, std::optional<QString>(password));
}

void TestKeyring::aSilentKeyringNeverStopsTheEventLoop()
{
    if (!keyring)
        QSKIP("needs a keyring");
    const SilentKeyring silent;
    QVERIFY(silent.works());
    PasswordStore store(1500);
    Answer<std::optional<QString>> read;
    store.read(QStringLiteral("wordpress silent@https://silent.example/"), read.take());
    QVERIFY(!read.came); // nothing waits in the call itself
    QVERIFY(store.busy());
    Answer<PasswordStore::Saved> written;
    store.write(QStringLiteral("wordpress silent@https://silent.example/"), QStringLiteral("x"),
                written.take());
    // Both answer at their deadline: no password, and one kept for this run only.
    QVERIFY(read.wait(10000) && written.wait(10000));
    QVERIFY(!*read.value);
    QCOMPARE(*written.value, PasswordStore::Saved::ForThisRunOnly);
    QVERIFY(!store.busy());
    QCOMPARE(store.known(QStringLiteral("wordpress silent@https://silent.example/")),
             std::optional<QString>(QStringLiteral("x")));
}

QTEST_GUILESS_MAIN(TestKeyring)
#include "tst_keyring.moc"
