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
} // namespace

class TestKeyring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void passwordStaysOutOfFiles();
};

void TestKeyring::passwordStaysOutOfFiles()
{
    const QString mode = qEnvironmentVariable("KUMORIAL_KEYRING");
    if (mode != u"keyring" && mode != u"none")
        QFAIL("run through with_keyring.sh");
    const bool keyring = mode == u"keyring";

    QTemporaryDir settings;
    ProfileStore store(settings.filePath(QStringLiteral("Kumorial.ini")));
    StoredAccount account;
    account.name = QStringLiteral("試験");
    account.site = QUrl(QStringLiteral("https://blog.example.jp/"));
    account.user = QStringLiteral("writer");
    account = BlogAccounts::save(store, account);
    const QString password =
        QStringLiteral("pw-%1 ひみつ").arg(QRandomGenerator::global()->generate64(), 0, 36);

    PasswordStore first;
    const PasswordStore::Saved saved = first.write(account.passwordKey(), password);
    QCOMPARE(saved, keyring ? PasswordStore::Saved::InKeyring : PasswordStore::Saved::ForThisRunOnly);
    if (!keyring)
        QVERIFY(!first.lastError().isEmpty());
    QCOMPARE(first.read(account.passwordKey()), std::optional<QString>(password));

    // The next run: the keyring still has it; memory does not.
    PasswordStore next;
    QCOMPARE(next.read(account.passwordKey()), keyring ? std::optional<QString>(password) : std::nullopt);
    QVERIFY(!next.read(QStringLiteral("wordpress nobody@https://nowhere.example/")));

    BlogAccounts::save(store, account);
    QCOMPARE(filesHolding(settings.path(), password), QStringList());
    QCOMPARE(filesHolding(qEnvironmentVariable("HOME"), password), QStringList());

    first.remove(account.passwordKey());
    QVERIFY(!first.read(account.passwordKey()));
    QVERIFY(!PasswordStore().read(account.passwordKey()));
}

QTEST_GUILESS_MAIN(TestKeyring)
#include "tst_keyring.moc"
