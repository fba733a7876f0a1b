/*
 * Checks that every kind of save syncs the folder holding its file after the new contents are in
 * place: a document, a document reached through a link in another folder, a recovery copy written
 * by its store or by its writer thread, and the settings file. fsync is replaced in this program:
 * for a folder descriptor it resolves the path through /proc/self/fd and passes it to
 * onFolderSync, then makes the real call by system call. Each row records the file's contents at
 * every sync of its folder and requires the final contents to be among them.
 */
#include "core/base/CodePage.h"
#include "core/document/Recovery.h"
#include "core/document/TextCodec.h"
#include "core/settings/ProfileStore.h"
#include "support/MemoryPane.h"
#include "support/StandInPrompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <climits>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// The recovery writer syncs from its own thread while the test sets and clears the hook, so both
// sides take this mutex.
std::mutex watchMutex;
// Called with the folder's path whenever a folder is synced.
std::function<void(const QString&)> onFolderSync;
} // namespace

// Stands in for the C library's fsync in this test program, to see which folders a save
// syncs and what the file held at that moment.
extern "C" int fsync(int fd)
{
    struct stat st {};
    // Only folders are reported; a sync of a file goes straight to the system.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        char link[PATH_MAX] = {};
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        // readlink writes no terminator, so one byte is kept spare and only n bytes are used.
        const ssize_t n = ::readlink(self.constData(), link, sizeof link - 1);
        std::lock_guard lock(watchMutex);
        if (n > 0 && onFolderSync)
            onFolderSync(QFile::decodeName(QByteArray(link, n)));
    }
    // A direct system call, since calling fsync here would call this function again.
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}
} // namespace

// A save renames a new file over the old one; only a sync of the folder makes that rename
// survive a power cut.
class TestDurableSaves : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void renameIsSyncedInItsFolder_data();
    void renameIsSyncedInItsFolder();
};

void TestDurableSaves::renameIsSyncedInItsFolder_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("document") << "document";
    QTest::newRow("document through a link in another folder") << "linked document";
    QTest::newRow("recovery copy") << "copy";
    QTest::newRow("recovery copy from the writer's thread") << "writer";
    QTest::newRow("settings file") << "settings";
}

void TestDurableSaves::renameIsSyncedInItsFolder()
{
    QFETCH(QString, what);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir("files"));
    // Canonical, so it equals the resolved path that readlink reports even when the temporary
    // folder lies behind a link.
    const QString folder = QDir(dir.path()).canonicalPath() + QStringLiteral("/files");
    QString file = folder + QStringLiteral("/Kumorial.ini");
    if (what.contains(u"document"))
        file = folder + QStringLiteral("/entry.txt");
    else if (what == u"copy" || what == u"writer")
        file = folder + QStringLiteral("/Kumorial.recovery");
    // With the old contents in place first, a sync made only before the rename records them, and
    // the last check tells the two cases apart.
    writeBytes(file, "the old version");

    // What the file held each time its folder was synced.
    QList<QByteArray> seen;
    {
        std::lock_guard lock(watchMutex);
        onFolderSync = [&](const QString& synced) {
            // Only syncs of the file's own folder count, so for the linked document a sync of the
            // link's folder alone does not pass.
            if (synced == folder)
                seen << readBytes(file);
        };
    }
    // Clears the hook even when a QVERIFY returns early, since the hook refers to this function's
    // locals.
    const auto stopWatching = qScopeGuard([] {
        std::lock_guard lock(watchMutex);
        onFolderSync = nullptr;
    });

    QByteArray expected;
    if (what.contains(u"document")) {
        QString path = file;
        if (what.startsWith(u"linked")) {
            path = dir.filePath("link.txt");
            QVERIFY(QFile::link(file, path));
        }
        MemoryPane pane;
        pane.setText(QStringLiteral("新しい本文"));
        NullPrompts prompts;
        int modified = 1;
        TextCodec codec;
        QCOMPARE(codec.SaveTextFile(pane, prompts, path, modified), TextCodec::SaveResult::Saved);
        expected = CodePage::fromUnicode(QStringLiteral("新しい本文"));
    } else if (what == u"copy" || what == u"writer") {
        RecoveryCopy copy;
        copy.text = QStringLiteral("書きかけ");
        expected = copy.encode();
        if (what == u"copy") {
            RecoveryStore store(folder);
            QVERIFY(store.open());
            QVERIFY(store.write(copy));
        } else {
            RecoveryWriter writer(file);
            writer.write(copy);
            // Waits so that the writer's folder sync has happened before seen is examined.
            QVERIFY2(writer.waitIdle(10000), "the recovery writer did not finish within 10 s");
        }
    } else {
        ProfileStore settings(file);
        QVERIFY(
            settings.writeString(QStringLiteral("Settings"), QStringLiteral("Key"), QStringLiteral("value")));
        // Whatever the store wrote is taken as expected, so the test does not depend on its layout
        // beyond the key line.
        expected = readBytes(file);
        QVERIFY(expected.contains("Key=value"));
    }
    QCOMPARE(readBytes(file), expected);
    QVERIFY2(!seen.isEmpty(), "the folder was not synced");
    QVERIFY2(seen.contains(expected), "the folder was synced only before the rename");
}

QTEST_GUILESS_MAIN(TestDurableSaves)
#include "tst_durable_saves.moc"
