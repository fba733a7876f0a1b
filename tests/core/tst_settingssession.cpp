/*
 * Checks that a SettingsSession writes a key back only when this run changed it from what it read,
 * or when the file lacks it, so that copies sharing one ini keep each other's edits. The first
 * test reads Word00 once and replaces the file behind the store. It then writes inside a
 * ProfileStore::Batch and compares the exact bytes on disk. The second test runs two stores on one
 * file and checks that each save touches only its own changes.
 */
#include "core/format/FormatTable.h"
#include "core/settings/ProfileStore.h"
#include "core/settings/SettingsSession.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Stands in for another running copy or a hand edit, between a session's read and its write.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

const QString UserWord = QStringLiteral("UserWord");
const QString Word00 = QStringLiteral("Word00");
} // namespace

// Several running copies share one settings file: each writes back only what its own run
// changed, or what the file lacks.
class TestSettingsSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void writesOnlyWhatThisRunChanged_data();
    void writesOnlyWhatThisRunChanged();
    void twoCopiesKeepEachOthersChanges();

private:
    // Built once with the test object and shared by all rows; init deletes the ini, so each row
    // starts without one.
    QTemporaryDir dir;
    QString path;
};

void TestSettingsSession::init()
{
    path = dir.filePath(QStringLiteral("Kumorial.ini"));
    QFile::remove(path);
}

void TestSettingsSession::writesOnlyWhatThisRunChanged_data()
{
    QTest::addColumn<QByteArray>("atStart");
    QTest::addColumn<QByteArray>("meanwhile"); // the file as another copy or a hand edit left it
    QTest::addColumn<QString>("value");        // what this run writes at its end
    QTest::addColumn<bool>("leaveMissing");
    QTest::addColumn<QByteArray>("atEnd");

    const QByteArray one = "[UserWord]\nWord00=one\n";
    const QByteArray other = "[UserWord]\nWord00=other\n";
    // Holds only an unrelated section, so Word00 counts as missing, and a written key is expected
    // to be appended after that section.
    const QByteArray none = "[Mine]\nHand=made\n";
    // The value this run writes equals what it read at start, so the other copy's "other" must
    // survive.
    QTest::newRow("unchanged, changed meanwhile: theirs stays") << one << other << "one" << false << other;
    QTest::newRow("changed, changed meanwhile: this run's")
        << one << other << "mine" << false << QByteArray("[UserWord]\nWord00=mine\n");
    // Section and key names match whatever their case and surrounding blanks. Since nothing
    // changed, the other copy's spelling is kept byte for byte.
    QTest::newRow("unchanged, case and blanks of the names differ")
        << QByteArray("[userword]\n word00 = one\n") << QByteArray("[userword]\n word00 = other\n") << "one"
        << false << QByteArray("[userword]\n word00 = other\n");
    // The quoted, padded value reads as "one", which equals what this run writes, so the
    // hand-written form is not rewritten.
    QTest::newRow("unchanged as read, written otherwise by hand: left")
        << QByteArray("[UserWord]\nWord00=  \"one\"  \n") << QByteArray("[UserWord]\nWord00=  \"one\"  \n")
        << "one" << false << QByteArray("[UserWord]\nWord00=  \"one\"  \n");
    QTest::newRow("missing at start and at the end: written")
        << none << none << "(*^^*)" << false << QByteArray("[Mine]\nHand=made\n[UserWord]\nWord00=(*^^*)\n");
    QTest::newRow("missing at start, written meanwhile: theirs stays")
        << none << other << "(*^^*)" << false << other;
    // A key that this run read but that is gone by the end counts as missing and is written again.
    QTest::newRow("removed meanwhile: written back")
        << one << none << "one" << false << QByteArray("[Mine]\nHand=made\n[UserWord]\nWord00=one\n");
    // With Leave, a missing key is written only when this run changed its value from the default
    // it read.
    QTest::newRow("leave missing: unchanged is not written") << none << none << "(*^^*)" << true << none;
    QTest::newRow("leave missing: changed is written")
        << none << none << "new" << true << QByteArray("[Mine]\nHand=made\n[UserWord]\nWord00=new\n");
}

void TestSettingsSession::writesOnlyWhatThisRunChanged()
{
    QFETCH(QByteArray, atStart);
    QFETCH(QByteArray, meanwhile);
    QFETCH(QString, value);
    QFETCH(bool, leaveMissing);
    QFETCH(QByteArray, atEnd);
    writeAll(path, atStart);
    ProfileStore store(path);
    SettingsSession settings(store);
    // This read is what later writes are judged against; its result is deliberately unused.
    settings.readString(UserWord, Word00, QStringLiteral("(*^^*)"));
    writeAll(path, meanwhile);
    {
        // The file is read back only after this block, once the batch has gone out of scope.
        ProfileStore::Batch batch(store);
        QVERIFY(settings.writeString(UserWord, Word00, value,
                                     leaveMissing ? SettingsSession::IfMissing::Leave
                                                  : SettingsSession::IfMissing::Write));
    }
    QCOMPARE(readAll(path), atEnd);
}

void TestSettingsSession::twoCopiesKeepEachOthersChanges()
{
    // A first run leaves every key; then copies A and B start on that file.
    {
        // The file is absent here, so this first save writes every key and gives both copies a
        // full file to start from.
        ProfileStore store(path);
        SettingsSession settings(store);
        FormatTable t;
        t.load(settings);
        t.save(settings, t.face, t.size);
    }
    // Both tables load before either saves, so both sessions remember the same starting values.
    ProfileStore storeA(path), storeB(path);
    SettingsSession a(storeA), b(storeB);
    FormatTable tableA, tableB;
    tableA.load(a);
    tableB.load(b);

    tableB.words[0] = QStringLiteral("B's word");
    tableB.transparency = 80;
    tableB.save(b, tableB.face, tableB.size);
    const QByteArray afterB = readAll(path);
    QVERIFY(afterB.contains("Word00=B's word\n"));

    // A changed nothing: its save leaves the file as B left it.
    tableA.save(a, tableA.face, tableA.size);
    QCOMPARE(readAll(path), afterB);
    // What A changes is written, and only that.
    tableA.user[9].name = QStringLiteral("A's name");
    // 20 differs from the 14 that A read for size, so it counts as A's own change.
    tableA.save(a, tableA.face, 20);
    ProfileStore after(path);
    SettingsSession read(after);
    FormatTable t;
    t.load(read);
    QCOMPARE(t.words[0], QStringLiteral("B's word"));
    QCOMPARE(t.transparency, 80);
    QCOMPARE(t.user[9].name, QStringLiteral("A's name"));
    QCOMPARE(t.size, 20);
    // Byte for byte, only Size and User10n may differ from B's file: user[9].name is expected
    // under User10n, B's Word00 and transparency stay, and A writes nothing else.
    QCOMPARE(
        readAll(path),
        QByteArray(afterB).replace("Size=14", "Size=20").replace("User10n=イメージ", "User10n=A's name"));
}

QTEST_GUILESS_MAIN(TestSettingsSession)
#include "tst_settingssession.moc"
