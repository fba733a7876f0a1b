/*
 * Checks ProfileStore, which reads and writes one ini-style settings file, and ProfileText, which
 * parses such bytes and serialises them back. Reads trim blanks, drop one pair of matching quotes,
 * cut long values and parse integers leniently; section and key names match regardless of case,
 * and only their first occurrence counts. Writes replace a key's line in place, keep comments,
 * unknown lines and the line-break style, and turn the file into UTF-8. They also go through a
 * lock file, so that two processes saving at once keep each other's keys. Each test starts with no
 * settings file in one temporary folder.
 */
#include "core/base/CodePage.h"
#include "core/format/FormatTable.h"
#include "core/settings/ProfileStore.h"
#include "core/settings/SettingsSession.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Gives an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed QVERIFY here returns only from this helper.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
} // namespace

class TestProfileStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void readingRules_data();
    void readingRules();
    void integerRules_data();
    void integerRules();
    void namesIgnoreCaseAndFirstOccurrenceCounts();
    void firstExitWritesAllKeysInOrder();
    void writeReplacesInPlaceAndKeepsOtherLines();
    void lineBreakCannotInjectKeys();
    void encodings_data();
    void encodings();
    void valuesRoundTrip();
    void quotedValuesKeepTheirQuotes_data();
    void quotedValuesKeepTheirQuotes();
    void unwritableAndUnreadableFiles();
    void batchSeesEditsMadeAfterStartUp_data();
    void batchSeesEditsMadeAfterStartUp();
    void parseThenSerialise_data();
    void parseThenSerialise();
    void keysAddedAcrossSectionsInMemory();
    void manyRewritesKeepEveryLine();
    void twoCopiesSavingAtOnceKeepEveryKey();
    void lockOfACopyThatDiedIsTakenOver();

private:
    // Lives as long as the test object, so every test function uses the same folder and file name.
    QTemporaryDir dir;
    QString path;
};

// QTest calls this before each test, so each one starts with no settings file.
void TestProfileStore::init()
{
    path = dir.filePath(QStringLiteral("Kumorial.ini"));
    QFile::remove(path);
}

void TestProfileStore::readingRules_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("value");
    QTest::newRow("blanks trimmed") << QByteArray("Word00=  hello  ") << "hello";
    QTest::newRow("tabs trimmed") << QByteArray("Word00=\thello\t") << "hello";
    QTest::newRow("blanks around key") << QByteArray("  Word00 = x") << "x";
    // Blanks are trimmed first, then one outer pair of matching quotes is dropped: ''' leaves the
    // single apostrophe inside the pair.
    QTest::newRow("apostrophe pair dropped") << QByteArray("Word00=''' ") << "'";
    QTest::newRow("double quote pair dropped") << QByteArray("Word00=\"a b\"") << "a b";
    QTest::newRow("unmatched quotes kept") << QByteArray("Word00=\"a'") << "\"a'";
    QTest::newRow("single quote char kept") << QByteArray("Word00=\"") << "\"";
    QTest::newRow("only one pair dropped") << QByteArray("Word00=\"\"x\"\"") << "\"x\"";
    // A blank is trimmed only at the value's edge, so the trailing backslash keeps "= \\" whole,
    // while "= " on the next row loses its blank.
    QTest::newRow("backslash protects blank") << QByteArray("Word00== \\") << "= \\";
    QTest::newRow("edge blank lost") << QByteArray("Word00== ") << "=";
    QTest::newRow("escaped apostrophes") << QByteArray("Word00=\\'\\'\\'") << "\\'\\'\\'";
    QTest::newRow("present empty value") << QByteArray("Word00=") << "";
    QTest::newRow("equals sign in value") << QByteArray("Word00=a=b") << "a=b";
    QTest::newRow("missing key gives default") << QByteArray("Other=1") << "DEFAULT";
    // 5000 characters are read back as the first 4095.
    QTest::newRow("long value cut") << (QByteArray("Word00=") + QByteArray(5000, 'x')) << QString(4095, u'x');
    QTest::newRow("japanese") << QByteArray("Word00=(^^ゞ") << "(^^ゞ";
}

void TestProfileStore::readingRules()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, value);
    writeAll(path, "[UserWord]\n" + line + "\n");
    const ProfileStore store(path);
    QCOMPARE(
        store.readString(QStringLiteral("UserWord"), QStringLiteral("Word00"), QStringLiteral("DEFAULT")),
        value);
}

void TestProfileStore::integerRules_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << QByteArray("Size=12") << 12;
    QTest::newRow("negative") << QByteArray("Size=-300") << -300;
    // Only a leading number counts: 12pt gives 12, and a value with no number gives 0 rather than
    // the default. Only a missing key gives the default 14.
    QTest::newRow("leading number") << QByteArray("Size=12pt") << 12;
    QTest::newRow("blanks") << QByteArray("Size=  7  ") << 7;
    QTest::newRow("not a number") << QByteArray("Size=abc") << 0;
    QTest::newRow("empty") << QByteArray("Size=") << 0;
    QTest::newRow("missing") << QByteArray("Other=5") << 14;
    // A value beyond int's range saturates at the largest int, 2147483647.
    QTest::newRow("huge saturates") << QByteArray("Size=99999999999999") << 2147483647;
}

void TestProfileStore::integerRules()
{
    QFETCH(QByteArray, line);
    QFETCH(int, value);
    writeAll(path, "[Font]\r\n" + line + "\r\n");
    const ProfileStore store(path);
    QCOMPARE(store.readInt(QStringLiteral("Font"), QStringLiteral("Size"), 14), value);
}

void TestProfileStore::namesIgnoreCaseAndFirstOccurrenceCounts()
{
    // Three sections differ only in case. [font] is the first match for Font, and within it FACE
    // matches Face before face does.
    writeAll(path, "[font]\nFACE=first\nface=second\n[Font]\nSize=99\n[FONT]\n");
    const ProfileStore store(path);
    QCOMPARE(store.readString(QStringLiteral("Font"), QStringLiteral("Face"), QString()),
             QStringLiteral("first"));
    // Only the first section of a name is read.
    QCOMPARE(store.readInt(QStringLiteral("Font"), QStringLiteral("Size"), 14), 14);

    // Beyond ASCII, names match as their case-folded forms do: Kelvin sign and k, final and
    // other sigma, full-width letters; blanks around a name do not count.
    ProfileText text = ProfileText::parse(QStringLiteral("[\u212AEY Σας]\n ａ=wide\nÄ=umlaut\n").toUtf8());
    const QString section = QStringLiteral(" key σασ ");
    QCOMPARE(text.readString(section, QStringLiteral("Ａ"), QString()), QStringLiteral("wide"));
    QCOMPARE(text.readString(section, QStringLiteral("ä"), QString()), QStringLiteral("umlaut"));
    QCOMPARE(text.readString(section, QStringLiteral("a"), QStringLiteral("none")), QStringLiteral("none"));
    // The write finds the section and key through their folded forms and replaces the value only.
    // The header keeps the Kelvin sign and final sigma it had in the file.
    text.writeString(QStringLiteral("KEY ΣΑΣ"), QStringLiteral("Ä"), QStringLiteral("written"));
    QCOMPARE(text.serialize(), QStringLiteral("[\u212AEY Σας]\n ａ=wide\nÄ=written\n").toUtf8());
}

void TestProfileStore::firstExitWritesAllKeysInOrder()
{
    // With no file, load gives the defaults and save writes all of them. That is four section
    // headers and 74 keys in section order, with the last User key ending the file.
    ProfileStore store(path);
    SettingsSession settings(store);
    FormatTable t;
    t.load(settings); // no file: defaults
    t.save(settings, t.face, t.size);
    const QStringList lines = QString::fromUtf8(readAll(path)).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4 + 74);
    QCOMPARE(lines.mid(0, 9),
             (QStringList{"[Option]", "Transparency=50", "WebPage=", "[Font]", "Face=ＭＳ ゴシック",
                          "Size=14", "[UserWord]", "Word00=(*^^*)", "Word01=(o^^o)"}));
    // Word00 to Word09 take entries 7 to 16 of the list, so [Format] is entry 17 and its keys
    // start at entry 18.
    QCOMPARE(lines[16], QStringLiteral("Word09=(^^)/~ bye"));
    QCOMPARE(lines[17], QStringLiteral("[Format]"));
    QCOMPARE(lines[18], QStringLiteral("Base01b=<B>"));
    QCOMPARE(lines[19], QStringLiteral("Base01e=</B>"));
    QVERIFY(lines.contains(QStringLiteral(R"(Base06b=<FONT COLOR=\"red\">)")));
    QCOMPARE(lines[18 + 30], QStringLiteral("User01n=太字"));
    // A value ending in a backslash is written as it is, so the blank before the backslash
    // survives the reader's trimming.
    QVERIFY(lines.contains(QStringLiteral("User04b== \\")));
    QCOMPARE(lines.last(), QStringLiteral("User10e=)]]"));

    // The next start reads back exactly what was written.
    FormatTable again;
    // This is set before load, so the comparison proves the words came from the file and not from
    // a leftover value.
    again.words[0] = QStringLiteral("changed");
    ProfileStore next(path);
    SettingsSession nextSettings(next);
    again.load(nextSettings);
    QCOMPARE(again.words, t.words);
    for (int i = 0; i < FormatTable::BaseCount; ++i)
        QCOMPARE(again.base[i].begin, t.base[i].begin);
    QCOMPARE(again.user[3].begin, QStringLiteral("= \\"));
    // insertedForm drops the protecting backslash, leaving "= " to insert.
    QCOMPARE(::insertedForm(again.user[3].begin), QStringLiteral("= "));
}

void TestProfileStore::writeReplacesInPlaceAndKeepsOtherLines()
{
    writeAll(path, "; comment\r\n[Font]\r\nFace=old\r\njunk line\r\n\r\n[Other]\r\nKey=v\r\n");
    ProfileStore store(path);
    // The replaced line takes the key as this write spells it (face). The new key goes after the
    // section's last line that is not blank, before the blank line, and the unknown section is
    // appended at the end. CR LF, the comment and the junk line all stay.
    QVERIFY(store.writeString(QStringLiteral("FONT"), QStringLiteral("face"), QStringLiteral("new")));
    QVERIFY(store.writeInt(QStringLiteral("Font"), QStringLiteral("Size"), -3));
    QVERIFY(store.writeString(QStringLiteral("Added"), QStringLiteral("K"), QString()));
    QCOMPARE(readAll(path), QByteArray("; comment\r\n[Font]\r\nface=new\r\njunk line\r\nSize=-3\r\n\r\n"
                                       "[Other]\r\nKey=v\r\n[Added]\r\nK=\r\n"));
}

void TestProfileStore::lineBreakCannotInjectKeys()
{
    ProfileStore store(path);
    // Each line break becomes one blank, a CR LF pair counting as one, so the value stays on a
    // single line. "a\r\n[Font]\nFace=evil\rx" reads back as "a [Font] Face=evil x", and no Font
    // section appears.
    QVERIFY(store.writeString(QStringLiteral("UserWord"), QStringLiteral("Word00"),
                              QStringLiteral("a\r\n[Font]\nFace=evil\rx")));
    const ProfileStore again(path);
    QCOMPARE(again.readString(QStringLiteral("Font"), QStringLiteral("Face"), QStringLiteral("none")),
             QStringLiteral("none"));
    QCOMPARE(again.readString(QStringLiteral("UserWord"), QStringLiteral("Word00"), QString()),
             QStringLiteral("a [Font] Face=evil x"));
}

void TestProfileStore::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QString text = QStringLiteral("[Font]\r\nFace=ＭＳ Ｐゴシック\r\n");
    QTest::newRow("utf-8") << text.toUtf8();
    QTest::newRow("utf-8 with bom") << "\xEF\xBB\xBF" + text.toUtf8();
    QStringEncoder le(QStringEncoder::Utf16LE), be(QStringEncoder::Utf16BE);
    QTest::newRow("utf-16le with bom") << "\xFF\xFE" + QByteArray(le(text));
    QTest::newRow("utf-16be with bom") << "\xFE\xFF" + QByteArray(be(text));
    // CodePage::fromUnicode gives the same text as code page 932 bytes.
    QTest::newRow("code page 932") << CodePage::fromUnicode(text);
}

void TestProfileStore::encodings()
{
    QFETCH(QByteArray, bytes);
    writeAll(path, bytes);
    ProfileStore store(path);
    QCOMPARE(store.readString(QStringLiteral("Font"), QStringLiteral("Face"), QString()),
             QStringLiteral("ＭＳ Ｐゴシック"));
    // A write turns the file into UTF-8 and keeps what was there.
    QVERIFY(store.writeInt(QStringLiteral("Font"), QStringLiteral("Size"), 9));
    QVERIFY(readAll(path).contains(QStringLiteral("Face=ＭＳ Ｐゴシック").toUtf8()));
    QCOMPARE(ProfileStore(path).readString(QStringLiteral("Font"), QStringLiteral("Face"), QString()),
             QStringLiteral("ＭＳ Ｐゴシック"));
}

void TestProfileStore::valuesRoundTrip()
{
    const QStringList values = {QStringLiteral("= \\"),        QStringLiteral("\\ ="),
                                QStringLiteral("(^^ゞ"),       QStringLiteral("𠮷野家 ①㊤"),
                                QStringLiteral("tab\tinside"), QStringLiteral("a=b;c")};
    {
        ProfileStore store(path);
        // The batch ends with the block, before the file is read again. The values hold a
        // backslash at either edge, a tab inside, a character outside the BMP and ini separators.
        ProfileStore::Batch batch(store);
        for (int i = 0; i < values.size(); ++i)
            store.writeString(QStringLiteral("UserWord"), QStringLiteral("W%1").arg(i), values[i]);
    }
    const ProfileStore again(path);
    for (int i = 0; i < values.size(); ++i)
        QCOMPARE(again.readString(QStringLiteral("UserWord"), QStringLiteral("W%1").arg(i), QString()),
                 values[i]);
}

void TestProfileStore::quotedValuesKeepTheirQuotes_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("readBack");
    // A value whose ends a reader would drop as a quote pair is written wrapped in double quotes,
    // so the reader drops only the added pair: "q" is written as ""q"".
    QTest::newRow("\"q\"") << "\"q\"" << QByteArray("W=\"\"q\"\"") << "\"q\"";
    QTest::newRow("'q'") << "'q'" << QByteArray("W=\"'q'\"") << "'q'";
    QTest::newRow("\"\"") << "\"\"" << QByteArray("W=\"\"\"\"") << "\"\"";
    QTest::newRow("'''") << "'''" << QByteArray("W=\"'''\"") << "'''";
    QTest::newRow("\"a\" and \"b\"") << "\"a\" and \"b\"" << QByteArray("W=\"\"a\" and \"b\"\"")
                                     << "\"a\" and \"b\"";
    // Edge blanks are lost as ever; the quotation marks inside them are not.
    QTest::newRow(" \"q\" ") << " \"q\" " << QByteArray("W=\"\"q\"\"") << "\"q\"";
    // Nothing a reader would drop: written as it is.
    QTest::newRow("lone \"") << "\"" << QByteArray("W=\"") << "\"";
    QTest::newRow("\"q'") << "\"q'" << QByteArray("W=\"q'") << "\"q'";
    // Escaped apostrophes are not a pair the reader drops, so they are written bare.
    QTest::newRow("\\'\\'") << "\\'\\'" << QByteArray("W=\\'\\'") << "\\'\\'";
}

void TestProfileStore::quotedValuesKeepTheirQuotes()
{
    QFETCH(QString, value);
    QFETCH(QByteArray, line);
    QFETCH(QString, readBack);
    ProfileStore store(path);
    QVERIFY(store.writeString(QStringLiteral("UserWord"), QStringLiteral("W"), value));
    QCOMPARE(readAll(path), "[UserWord]\n" + line + "\n");
    QCOMPARE(ProfileStore(path).readString(QStringLiteral("UserWord"), QStringLiteral("W"), QString()),
             readBack);
}

void TestProfileStore::unwritableAndUnreadableFiles()
{
    // A folder where the file should be: writes fail silently, reads give defaults.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Kumorial.ini")));
    ProfileStore store(path);
    // writeInt reports the failure by returning false.
    QVERIFY(!store.writeInt(QStringLiteral("Font"), QStringLiteral("Size"), 9));
    QCOMPARE(store.readInt(QStringLiteral("Font"), QStringLiteral("Size"), 14), 14);
    QVERIFY(QDir(dir.path()).rmdir(QStringLiteral("Kumorial.ini")));

    // A file that cannot be read is never replaced by a file made of our keys alone.
    writeAll(path, "[Keep]\nMe=1\n");
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    // If the file can still be opened, as with administrator rights, the unreadable case cannot be
    // set up, so the rest is skipped.
    if (QFile(path).open(QIODevice::ReadOnly))
        QSKIP("running with rights that read any file");
    ProfileStore blind(path);
    QVERIFY(!blind.writeInt(QStringLiteral("Font"), QStringLiteral("Size"), 9));
    // Read rights are given back so the file can be checked unchanged.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(readAll(path), QByteArray("[Keep]\nMe=1\n"));
}

void TestProfileStore::batchSeesEditsMadeAfterStartUp_data()
{
    QTest::addColumn<QByteArray>("edited");
    QTest::addColumn<bool>("keepTime");
    // The start-up file holds "[Settings]\nDonationsLink=1\n".
    QTest::newRow("line added") << QByteArray("[Settings]\nDonationsLink=1\n[Mine]\nHand=made\n") << false;
    // Changing 1 to 0 keeps the size, and the modification time is set back below. The save must
    // keep the edit even when size and time both match.
    QTest::newRow("same size, same time") << QByteArray("[Settings]\nDonationsLink=0\n") << true;
    QTest::newRow("section added before ours")
        << QByteArray("[Mine]\nHand=made\n[Settings]\nDonationsLink=0\n") << false;
}

void TestProfileStore::batchSeesEditsMadeAfterStartUp()
{
    QFETCH(QByteArray, edited);
    QFETCH(bool, keepTime);
    writeAll(path, "[Settings]\nDonationsLink=1\n");
    ProfileStore store(path);
    SettingsSession settings(store);
    FormatTable table;
    table.load(settings);
    QCOMPARE(store.readInt(QStringLiteral("Settings"), QStringLiteral("DonationsLink"), 1), 1);

    // The start-up file's time, restored after the edit for the keepTime row.
    const QDateTime time = QFileInfo(path).lastModified();
    writeAll(path, edited);
    if (keepTime) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
    }

    {
        // The save must start from the file as edited, not from what the store read at start-up.
        // So the edited bytes stay at the front and the settings keys follow them.
        ProfileStore::Batch batch(store);
        table.save(settings, table.face, table.size);
    }
    const QByteArray after = readAll(path);
    QVERIFY2(after.startsWith(edited), after.constData());
    QVERIFY(after.contains("Face=ＭＳ ゴシック"));
    const ProfileStore again(path);
    // The edited DonationsLink wins over the 1 the store read at start-up.
    QCOMPARE(again.readInt(QStringLiteral("Settings"), QStringLiteral("DonationsLink"), 1),
             edited.contains("DonationsLink=0") ? 0 : 1);
}

void TestProfileStore::parseThenSerialise_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("serialised");
    QTest::newRow("CR LF kept") << QByteArray("[A]\r\nk=v\r\n") << QByteArray("[A]\r\nk=v\r\n");
    QTest::newRow("LF kept") << QByteArray("[A]\nk=v\n\n") << QByteArray("[A]\nk=v\n\n");
    QTest::newRow("last line gets its break") << QByteArray("[A]\r\nk=v") << QByteArray("[A]\r\nk=v\r\n");
    // Breaks follow the file's first break, a lone CR also counting as a break, and a last line
    // without a break gets one.
    QTest::newRow("first break decides")
        << QByteArray("[A]\nk=v\r\nj=w\rx") << QByteArray("[A]\nk=v\nj=w\nx\n");
    // A UTF-8 byte order mark is kept, while UTF-16 is written back as UTF-8 without one.
    QTest::newRow("utf-8 bom kept") << QByteArray("\xEF\xBB\xBF[A]\n") << QByteArray("\xEF\xBB\xBF[A]\n");
    QTest::newRow("utf-16 becomes utf-8") << QByteArray("\xFF\xFE[\0A\0]\0\n\0", 10) << QByteArray("[A]\n");
    // Stray marks after the file's own are dropped too, so that one round gives the fixed point.
    QTest::newRow("utf-8 second bom dropped")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF[A]\n") << QByteArray("\xEF\xBB\xBF[A]\n");
    QTest::newRow("utf-16 second bom dropped")
        << QByteArray("\xFF\xFE\xFF\xFE\xFF\xFE[\0A\0]\0", 12) << QByteArray("[A]\n");
    QTest::newRow("utf-16 be second bom dropped")
        << QByteArray("\xFE\xFF\xFE\xFF\0k", 6) << QByteArray("k\n");
    // Unpaired surrogate halves are read as the replacement character.
    QTest::newRow("utf-16 half pairs read as replacement")
        << QByteArray("\xFF\xFEk\0=\0\x00\xD8x\0\x3D\xD8\x00\xDE\x00\xDC", 16)
        << QByteArray("k=\xEF\xBF\xBDx\xF0\x9F\x98\x80\xEF\xBF\xBD\n");
    QTest::newRow("code page 932 becomes utf-8")
        << CodePage::fromUnicode(u"k=あ\n") << QStringLiteral("k=あ\n").toUtf8();
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestProfileStore::parseThenSerialise()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, serialised);
    // Parsing the expected bytes again must give them back unchanged.
    QCOMPARE(ProfileText::parse(bytes).serialize(), serialised);
    QCOMPARE(ProfileText::parse(serialised).serialize(), serialised);
}

void TestProfileStore::keysAddedAcrossSectionsInMemory()
{
    // Keys added to an early section move the later ones; replacing and adding keys there
    // afterwards must still find their lines.
    ProfileStore store = ProfileStore::inMemory("[A]\nk=1\n[B]\nx=1\n\n[C]\ny=1\n");
    const QString a = QStringLiteral("A"), b = QStringLiteral("B"), c = QStringLiteral("C");
    QVERIFY(store.writeString(a, QStringLiteral("k2"), QStringLiteral("2")));
    QVERIFY(store.writeString(a, QStringLiteral("k3"), QStringLiteral("3")));
    QVERIFY(store.writeString(c, QStringLiteral("Y"), QStringLiteral("9")));
    QVERIFY(store.writeString(b, QStringLiteral("x"), QStringLiteral("8")));
    QVERIFY(store.writeString(c, QStringLiteral("z"), QStringLiteral("7")));
    QVERIFY(store.writeInt(b, QStringLiteral("w"), 6));
    QVERIFY(store.writeString(QStringLiteral("D"), QStringLiteral("d"), QString()));
    QVERIFY(store.writeString(QStringLiteral("D"), QStringLiteral("e"), QStringLiteral("5")));
    // k2 and k3 follow k=1 in A, and Y replaces y with the writer's spelling. w goes before B's
    // blank line, and D is appended with both its keys.
    QCOMPARE(store.bytes(),
             QByteArray("[A]\nk=1\nk2=2\nk3=3\n[B]\nx=8\nw=6\n\n[C]\nY=9\nz=7\n[D]\nd=\ne=5\n"));
    const ProfileText reread = ProfileText::parse(store.bytes());
    QCOMPARE(reread.readString(c, QStringLiteral("y"), QString()), QStringLiteral("9"));
    QCOMPARE(reread.readInt(b, QStringLiteral("W"), 0), 6);
    QCOMPARE(store.readString(a, QStringLiteral("K3"), QString()), QStringLiteral("3"));
    QCOMPARE(store.readString(QStringLiteral("d"), QStringLiteral("E"), QString()), QStringLiteral("5"));
    // A store made in memory has no path.
    QVERIFY(store.path().isEmpty());
}

void TestProfileStore::manyRewritesKeepEveryLine()
{
    // Rewritten lines leave their old text behind until the store tidies it away; whatever
    // the moment, every line must come out as last written.
    ProfileText text = ProfileText::parse("[A]\r\nfirst=1\r\n[B]\r\nlast=2\r\n");
    const QString a = QStringLiteral("A"), b = QStringLiteral("B");
    for (int i = 0; i < 3000; ++i) {
        // Values range from 0 to 96 x's followed by the number, so rewritten lines keep changing
        // length.
        const QString value = QString(i % 97, QChar(u'x')) + QString::number(i);
        text.writeString(i % 2 ? a : b, QStringLiteral("k%1").arg(i % 5), value);
    }
    // Section A got the odd writes, B the even ones; each key sits where its first write put it.
    const auto lastWrites = [](int parity, std::initializer_list<int> keyOrder) {
        QByteArray lines;
        for (int k : keyOrder) {
            // Finds the last i up to 2999 with that parity and remainder. For A's k1 that is 2991,
            // whose value is 81 x's followed by 2991.
            int last = 2999;
            while (last % 2 != parity || last % 5 != k)
                --last;
            lines += "k" + QByteArray::number(k) + "=" + QByteArray(last % 97, 'x') +
                     QByteArray::number(last) + "\r\n";
        }
        return lines;
    };
    // Odd i first reach keys 1, 3, 0, 2, 4 (at i = 1, 3, 5, 7, 9), and even i reach 0, 2, 4, 1, 3.
    // That is the order each section keeps.
    const QByteArray expected = "[A]\r\nfirst=1\r\n" + lastWrites(1, {1, 3, 0, 2, 4}) + "[B]\r\nlast=2\r\n" +
                                lastWrites(0, {0, 2, 4, 1, 3});
    QCOMPARE(text.serialize(), expected);
    QCOMPARE(ProfileText::parse(expected).serialize(), expected);
}

namespace {
// Runs the settings writer with `arguments`; null with the test failed when it cannot start.
std::unique_ptr<QProcess> startWriter(const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    // The writer's output goes straight to the test's own output.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // SETTINGS_WRITER is a macro defined at build that gives the writer program's path.
    process->start(QStringLiteral(SETTINGS_WRITER), arguments);
    // Waits at most 10 s for the start. qFail marks the test failed, and the null return lets the
    // caller stop.
    if (!process->waitForStarted(10000)) {
        QTest::qFail(qPrintable(u"the settings writer did not start: "_qs + process->errorString()), __FILE__,
                     __LINE__);
        return nullptr;
    }
    return process;
}

// True only if the process ends within 60 s, normally and with the expected exit code; a crash or
// a time-out gives false.
bool finished(QProcess& process, int expectedCode)
{
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == expectedCode;
}
} // namespace

void TestProfileStore::twoCopiesSavingAtOnceKeepEveryKey()
{
    // Each batch reads the file, adds its key and replaces the file; without a lock between
    // the read and the replacement, one copy's replacement drops the keys the other added
    // meanwhile.
    const int perCopy = 40;
    writeAll(path, "[Keys]\r\n");
    // Each writer gets the file, its key prefix and the count. The test then expects keys a0 to
    // a39 and b0 to b39, each holding its own number.
    const auto a = startWriter({path, QStringLiteral("a"), QString::number(perCopy)});
    const auto b = startWriter({path, QStringLiteral("b"), QString::number(perCopy)});
    QVERIFY(a && b);
    QVERIFY2(finished(*a, 0), "the first writer did not end well within 60 s");
    QVERIFY2(finished(*b, 0), "the second writer did not end well within 60 s");

    const ProfileStore store(path);
    QStringList lost;
    for (const QString& prefix : {u"a"_qs, u"b"_qs})
        for (int i = 0; i < perCopy; ++i)
            if (store.readInt(QStringLiteral("Keys"), prefix + QString::number(i), -1) != i)
                lost << prefix + QString::number(i);
    QVERIFY2(lost.isEmpty(), qPrintable(u"keys lost: "_qs + lost.join(u' ')));
    // The lock is a file named after the settings file plus .lock, and it must be gone once both
    // writers have finished.
    QVERIFY2(!QFileInfo::exists(path + u".lock"_qs), "the lock file stayed");
}

void TestProfileStore::lockOfACopyThatDiedIsTakenOver()
{
    writeAll(path, "[Keys]\r\nkept=1\r\n");
    // Told to die inside a batch, the writer ends with exit code 3 while still holding the lock.
    const auto dead = startWriter({path, QStringLiteral("--die-in-batch")});
    QVERIFY(dead);
    QVERIFY2(finished(*dead, 3), "the writer did not end as it was told to");
    QVERIFY2(QFileInfo::exists(path + u".lock"_qs), "the writer left no lock to take over");

    // The lock names a process that is gone: the next save takes it over, and leaves none.
    ProfileStore store(path);
    QVERIFY(store.writeInt(QStringLiteral("Keys"), QStringLiteral("after"), 2));
    QVERIFY2(!QFileInfo::exists(path + u".lock"_qs), "the dead copy's lock was not taken over");
    // The kept key survives and the new key is added after it, with CR LF kept.
    QCOMPARE(readAll(path), QByteArray("[Keys]\r\nkept=1\r\nafter=2\r\n"));
}

QTEST_GUILESS_MAIN(TestProfileStore)
#include "tst_profilestore.moc"
