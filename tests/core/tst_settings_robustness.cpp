/*
 * Feeds Kumorial.ini with missing, odd or hostile content, loads a FormatTable through a
 * ProfileStore and SettingsSession, and checks what comes out and what a later save leaves on
 * disk. init gives each row a fresh temporary folder. writeIni puts raw bytes at the ini path, and
 * fixture reads prepared files. The first test pairs each Content case with the word, transparency
 * and face it expects, then saves an edited table and rereads it through a second store. The
 * second test blocks the file or its folder, and expects the save to change nothing and to leave
 * no stray file.
 */
#include "core/format/FormatTable.h"
#include "core/settings/ProfileStore.h"
#include "core/settings/SettingsKeys.h"
#include "core/settings/SettingsSession.h"
#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

// Whatever stands in Kumorial.ini, loading gives defaults or the readable values, and a
// save afterwards either lands completely or leaves the old file as it was.
class TestSettingsRobustness : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void loadsAndSavesWhateverIsThere_data();
    void loadsAndSavesWhateverIsThere();
    void fileThatCannotBeReplacedIsLeftAlone_data();
    void fileThatCannotBeReplacedIsLeftAlone();

private:
    // Every store and every helper in this class points here, so the file under test always lies
    // inside the current row's temporary folder.
    QString iniPath() const { return dir->filePath(QStringLiteral("Kumorial.ini")); }
    // Truncates the ini and fills it with exactly these bytes. A failing QVERIFY or QCOMPARE
    // returns only from this helper: the row is marked failed, but the caller goes on.
    void writeIni(const QByteArray& bytes)
    {
        QFile f(iniPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    // A fixture that cannot be opened gives an empty array, and writeIni then writes an empty ini
    // instead of the intended content.
    static QByteArray fixture(const char* name)
    {
        QFile f(QStringLiteral(KUMORIAL_FIXTURES "/settings/") + QString::fromUtf8(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // init replaces this before every row, which deletes the previous folder, so no row sees files
    // left by another.
    std::unique_ptr<QTemporaryDir> dir;
};

namespace {
// Chooses what loadsAndSavesWhateverIsThere writes before loading; Missing writes nothing at all.
enum class Content {
    Missing,
    Junk,
    MillionLines,
    HugeValues,
    EveryKeyTwice,
    SectionsRepeated,
    Utf16Bom,
    Cp932
};

// All values of the table, in stored form.
QStringList valuesOf(FormatTable t)
{
    QStringList v;
    // A setting with no text is read as a number and turned into decimal text, so both kinds
    // compare as one list. The table's own order is kept, and the index lookup on expected values
    // relies on it.
    for (const FormatTable::Setting& s : t.settings())
        v << (s.text ? *s.text : QString::number(*s.number));
    return v;
}

// Values a user could have typed into the dialogs, with edge blanks and quotes protected
// the way the dialogs store them.
FormatTable editedTable()
{
    // Escaped quotes and edge backslashes check that the stored form survives a round trip, and
    // words[9] checks an empty value. user[9].begin is long enough that the test expects it cut to
    // ProfileStore::MaxValueLength on rereading.
    FormatTable t;
    t.webPage = QStringLiteral("https://blog.example.jp/日記");
    t.transparency = 80;
    t.words[0] = QStringLiteral("(´・ω・`)");
    t.words[9] = QString();
    t.base[0] = {QStringLiteral("<b class=\\\"x\\\">"), QStringLiteral("</b>")};
    t.user[3] = {QStringLiteral("名前"), QStringLiteral("= \\"), QStringLiteral("\\ =")};
    t.user[9].begin = QStringLiteral("[x]\\") + QString(5000, u'字');
    return t;
}
} // namespace

void TestSettingsRobustness::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestSettingsRobustness::loadsAndSavesWhateverIsThere_data()
{
    QTest::addColumn<Content>("content");
    QTest::addColumn<QString>("word0");
    QTest::addColumn<int>("transparency");
    QTest::addColumn<QString>("face");

    const QString defaultWord = QStringLiteral("(*^^*)"), defaultFace = QStringLiteral("ＭＳ ゴシック");
    // Junk content is random, so its -1 and empty strings are never compared. That row is held
    // only to the length limit, the transparency range and the round trip.
    QTest::newRow("no file") << Content::Missing << defaultWord << 50 << defaultFace;
    QTest::newRow("10 MB of binary junk") << Content::Junk << QString() << -1 << QString();
    // Transparency=25 in this file is expected back as 20, a multiple of ten, and the keys after a
    // million noise lines must still be found.
    QTest::newRow("a million lines, keys at the end")
        << Content::MillionLines << QStringLiteral("last") << 20 << defaultFace;
    // Values of 100,000 characters are expected cut to 4095 characters. The huge negative
    // transparency is expected to come back as 10.
    QTest::newRow("values of 100,000 characters")
        << Content::HugeValues << QString(4095, u'w') << 10 << QString(4095, u'f');
    // The second copies differ from the first only in letter case. Expecting the first values
    // shows that key names match without regard to case and that the first occurrence wins.
    QTest::newRow("every key twice: the first counts")
        << Content::EveryKeyTwice << QStringLiteral("first") << 30 << QStringLiteral("First");
    // [userword] counts as a repeat of [UserWord], so Word00 stays "one" and Word01, found only in
    // a later repeat, is ignored. Face is absent and keeps its default.
    QTest::newRow("sections repeated: the first counts")
        << Content::SectionsRepeated << QStringLiteral("one") << 40 << defaultFace;
    // The expected strings are what the two fixture files hold once decoded from their encodings.
    QTest::newRow("UTF-16 with BOM") << Content::Utf16Bom << QStringLiteral("ユニコード") << 70
                                     << defaultFace;
    QTest::newRow("code page 932") << Content::Cp932 << QStringLiteral("あいう") << 30
                                   << QStringLiteral("ＭＳ 明朝");
}

void TestSettingsRobustness::loadsAndSavesWhateverIsThere()
{
    QFETCH(Content, content);
    QFETCH(QString, word0);
    QFETCH(int, transparency);
    QFETCH(QString, face);

    switch (content) {
    case Content::Missing:
        break;
    case Content::Junk:
        // 10 << 20 is 10,485,760 bytes.
        writeIni(TestSupport::settingsJunk(10 << 20));
        break;
    case Content::MillionLines: {
        QByteArray b;
        // Each noise line is at most 10 bytes ("k", six digits, "=v" and a newline), so about 10
        // MB fit in the 16 MiB reserved without regrowing.
        b.reserve(16 << 20);
        // Left=120 belongs to no FormatTable field; the end of the test checks that the save kept
        // it.
        b += "[Settings]\nLeft=120\n[Noise]\n";
        for (int i = 0; i < 1'000'000; ++i)
            b += "k" + QByteArray::number(i) + "=v\n";
        b += "[UserWord]\nWord00=last\n[Option]\nTransparency=25\n";
        writeIni(b);
        break;
    }
    case Content::HugeValues:
        writeIni(
            "[UserWord]\nWord00=" + QByteArray(100'000, 'w') + "\n[Font]\nFace=" + QByteArray(100'000, 'f') +
            "\n[Option]\nTransparency=" + QByteArray(100'000, '9').prepend('-') + "\n[Settings]\nLeft=120\n");
        break;
    case Content::EveryKeyTwice:
        writeIni("[UserWord]\nWord00=first\nword00=second\n[Font]\nFace=First\nFACE=Second\n"
                 "[Option]\nTransparency=30\nTransparency=90\n[Settings]\nLeft=120\nLeft=5\n");
        break;
    case Content::SectionsRepeated:
        writeIni("[UserWord]\nWord00=one\n[Option]\nTransparency=40\n[userword]\nWord00=two\nWord01=hidden\n"
                 "[Settings]\nLeft=120\n[UserWord]\nWord00=three\n");
        break;
    case Content::Utf16Bom:
        writeIni(fixture("utf16le_bom.ini"));
        break;
    case Content::Cp932:
        writeIni(fixture("cp932.ini"));
        break;
    }

    ProfileStore store(iniPath());
    SettingsSession settings(store);
    FormatTable loaded;
    loaded.load(settings);
    // Even a junk or oversized file must not yield a value longer than the store's limit.
    for (const QString& v : valuesOf(loaded))
        QVERIFY(v.size() <= ProfileStore::MaxValueLength);
    if (content != Content::Junk) {
        QCOMPARE(loaded.words[0], word0);
        QCOMPARE(loaded.transparency, transparency);
        QCOMPARE(loaded.face, face);
    }
    if (content == Content::SectionsRepeated)
        QCOMPARE(loaded.words[1], FormatTable().words[1]); // Word01 stands only in a repeated section
    // Whatever the input, transparency must land on one of the steps 10, 20, up to 90.
    QVERIFY(loaded.transparency >= 10 && loaded.transparency <= 90 && loaded.transparency % 10 == 0);

    // Exit: the edited table is written over whatever was there and reads back whole,
    // the frame's key beside it included.
    const FormatTable edited = editedTable();
    // Face and size are passed apart from the table; here they are the edited table's own.
    edited.save(settings, edited.face, edited.size);
    // A second store reads the file afresh, so the comparison sees what reached the disk, not what
    // the first store holds.
    ProfileStore reread(iniPath());
    SettingsSession rereadSettings(reread);
    FormatTable again;
    again.load(rereadSettings);
    QStringList expected = valuesOf(edited);
    // Only the over-long user[9].begin is expected shortened. indexOf finds it by value in a fresh
    // copy of the list, which needs no other value to equal that 5004-character string.
    expected[valuesOf(edited).indexOf(edited.user[9].begin)].truncate(ProfileStore::MaxValueLength);
    QCOMPARE(valuesOf(again), expected);
    if (content != Content::Missing && content != Content::Junk)
        QCOMPARE(reread.readInt(Keys::section(Str::SectionSettings), Keys::Left, 0), 120);
}

void TestSettingsRobustness::fileThatCannotBeReplacedIsLeftAlone_data()
{
    QTest::addColumn<QString>("blocker");
    QTest::newRow("a folder named Kumorial.ini") << QStringLiteral("folder");
    QTest::newRow("an unreadable file") << QStringLiteral("unreadable");
    QTest::newRow("a read-only settings folder") << QStringLiteral("read-only folder");
}

void TestSettingsRobustness::fileThatCannotBeReplacedIsLeftAlone()
{
    QFETCH(QString, blocker);
    const QByteArray old = "[UserWord]\r\nWord00=old\r\n";
    if (blocker == u"folder") {
        // A non-empty folder at the ini path can neither be read as settings nor replaced by a
        // file.
        QVERIFY(QDir().mkpath(iniPath() + QStringLiteral("/inside")));
    } else {
        writeIni(old);
        // "unreadable" leaves only owner write on the file. "read-only folder" leaves the folder
        // readable and enterable but not writable, so nothing new can be created beside the ini.
        QFile::Permissions p =
            blocker == u"unreadable" ? QFile::WriteOwner : QFile::ReadOwner | QFile::ExeOwner;
        QVERIFY(blocker == u"unreadable" ? QFile::setPermissions(iniPath(), p)
                                         : QFile::setPermissions(dir->path(), p));
        // Permissions do not stop the superuser; there is no other way to make them hold here.
        if (blocker == u"unreadable" ? ::access(iniPath().toLocal8Bit().constData(), R_OK) == 0
                                     : ::access(dir->path().toLocal8Bit().constData(), W_OK) == 0) {
            // The folder is made writable again before skipping, so QTemporaryDir can remove it.
            QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("permissions do not apply to this user");
        }
    }

    ProfileStore store(iniPath());
    SettingsSession settings(store);
    FormatTable loaded;
    loaded.load(settings);
    QCOMPARE(valuesOf(loaded), valuesOf(FormatTable())); // nothing readable: defaults
    const FormatTable edited = editedTable();
    edited.save(settings, edited.face, edited.size); // fails silently

    // Permissions are restored before inspecting, so the old file can be read and the folder
    // cleaned up; the ini call has no effect on the folder case.
    QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(iniPath(), QFile::ReadOwner | QFile::WriteOwner);
    if (blocker == u"folder") {
        QVERIFY(QFileInfo(iniPath()).isDir());
        QVERIFY(QFileInfo::exists(iniPath() + QStringLiteral("/inside")));
    } else {
        QFile f(iniPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), old);
    }
    // Hidden is included, so a dot-named temporary file would also be caught.
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Kumorial.ini")}); // no temporary file left behind
}

QTEST_GUILESS_MAIN(TestSettingsRobustness)
#include "tst_settings_robustness.moc"
