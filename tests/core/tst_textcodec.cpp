/*
 * Checks TextCodec's file loading and saving against golden fixture files and a MemoryPane. The
 * codec fills or reads the pane, reports its messages through ScriptedPrompts (texts in `shown`,
 * replies taken from `answers`) and sets or clears the caller's `modified` flag. The tests cover
 * line endings, end markers, the byte size limit and how cuts at that limit keep characters and CR
 * LF pairs whole, and conversion to the code page. They also check that a failed load or save
 * leaves the pane, the flag and any old file as they were. init gives every test row a fresh
 * temporary folder, and every file the tests write goes there.
 */
#include "core/document/TextCodec.h"
#include "core/view/SymbolTable.h"
#include "support/Files.h"
#include "support/MemoryPane.h"
#include "support/StandInPrompts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using Answer = Prompts::Answer;
// Registered so that QList<Answer> can be a QTest data column in saveFromPane_data.
Q_DECLARE_METATYPE(Answer)

using TestSupport::readBytes;
using TestSupport::writeBytes;

namespace {
// The byte limit of a loaded or saved file; the row names state it as 32768 bytes.
constexpr qsizetype Limit = TextCodec::SizeLimit;

// Fixtures live under the codec/ folder of the shared fixture tree; each name is given without
// that prefix.
QString fixture(const QString& name)
{
    return TestSupport::fixturePath(QStringLiteral("codec/") + name);
}

// Builds the pane text expected for the symbols fixture: the cells of SymbolTable read row by row
// (index row * Columns + column). Rows are joined by CR LF, and the separator goes only between
// rows, so the text ends without a line break.
QString symbolsText()
{
    QString text;
    for (int row = 0; row < SymbolTable::Rows; ++row) {
        if (row > 0)
            text += QStringLiteral("\r\n");
        for (int column = 0; column < SymbolTable::Columns; ++column)
            text += QChar(SymbolTable::cells()[row * SymbolTable::Columns + column]);
    }
    return text;
}
} // namespace

class TestTextCodec : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void loadAndSaveGoldenFixtures_data();
    void loadAndSaveGoldenFixtures();
    void saveFromPane_data();
    void saveFromPane();
    void loadFailuresChangeNothing_data();
    void loadFailuresChangeNothing();
    void saveFailuresKeepTheOldFile_data();
    void saveFailuresKeepTheOldFile();
    void saveFollowsSymbolicLinksAndKeepsPermissions();
    void fileCanBeRead_data();
    void fileCanBeRead();
    void cutInMemoryKeepsWholeCharacters_data();
    void cutInMemoryKeepsWholeCharacters();

private:
    // Replaced in init before every test row; the old folder and everything in it is removed as
    // the previous QTemporaryDir is destroyed.
    std::unique_ptr<QTemporaryDir> dir;
    // Valid only after init has made the folder.
    QString inDir(const QString& name) const { return dir->filePath(name); }
};

void TestTextCodec::init()
{
    dir = std::make_unique<QTemporaryDir>();
    // Every later path depends on this folder, so the row stops here if it could not be made.
    QVERIFY(dir->isValid());
}

void TestTextCodec::loadAndSaveGoldenFixtures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("paneText");
    // Str ids of the messages the load must show, turned into their texts by messageTexts.
    QTest::addColumn<QList<int>>("loadMessages");
    // The line of the message about what the load could not keep; empty: none.
    QTest::addColumn<QString>("lost");
    QTest::addColumn<QList<int>>("saveMessages");

    // 1820 lines of 18 bytes and eight more make the limit exactly.
    const QString exact = QStringLiteral("日本語のテキスト\r\n").repeated(1820) + QStringLiteral("abcdefgh");

    // The golden comparison in the test uses bare_lf.saved when that file exists and bare_lf.txt
    // otherwise.
    QTest::newRow("bare LF: CR LF in the pane and on disk")
        << "bare_lf" << QStringLiteral("one\r\ntwo\r\n\r\nthree") << QList<int>{} << QString()
        << QList<int>{};
    // The pane keeps each lone CR as it was read ("a\rb", "c\r"); only the saved file loses them.
    QTest::newRow("lone CR shown, then dropped by the save")
        << "lone_cr" << QStringLiteral("a\rb\r\nc\r") << QList<int>{} << QString() << QList<int>{};
    QTest::newRow("0x1A ends the data")
        << "ctrl_z" << QStringLiteral("ab\r\ncd") << QList<int>{}
        << QStringLiteral("2 行 3 文字目にある終端記号 (0x1A) から後ろは読み込んでいません。")
        << QList<int>{};
    QTest::newRow("zero byte ends the text")
        << "zero_byte" << QStringLiteral("ab") << QList<int>{}
        << QStringLiteral("1 行 3 文字目にある NUL 文字 (0x00) から後ろは読み込んでいません。")
        << QList<int>{};
    QTest::newRow("CR LF Japanese round trip")
        << "japanese_crlf" << QStringLiteral("件名：テスト\r\n本文①～②\r\n半角ｶﾅ") << QList<int>{}
        << QString() << QList<int>{};
    QTest::newRow("the 200 symbols") << "symbols" << symbolsText() << QList<int>{} << QString()
                                     << QList<int>{};
    // The file reaches the limit exactly, so nothing is lost, yet the too-large message is still
    // expected on load.
    QTest::newRow("exactly 32768 bytes: 106 though nothing is cut")
        << "exact_limit" << exact << QList<int>{Str::LoadTooLarge} << QString() << QList<int>{};
    // Limit − 1 'a's take 32767 bytes and CR LF takes two more, 32769 in all. The save asks
    // SaveTooLarge and writes only the 'a's rather than split the pair.
    QTest::newRow("LF at the limit keeps its CR; the save cuts before the pair")
        << "lf_at_limit" << QString(Limit - 1, u'a') + QStringLiteral("\r\n") << QList<int>{Str::LoadTooLarge}
        << QString() << QList<int>{Str::SaveTooLarge};
    // The lead byte is the 32768th byte, the last one kept, and its trail byte lies past the
    // limit; the pane shows a lone '?' in its place.
    QTest::newRow("double-byte character across the load limit: its lead byte reads as ?")
        << "dbcs_across_limit" << QString(Limit - 1, u'a') + u'?' << QList<int>{Str::LoadTooLarge}
        << QString() << QList<int>{};
}

void TestTextCodec::loadAndSaveGoldenFixtures()
{
    QFETCH(QString, name);
    QFETCH(QString, paneText);
    QFETCH(QList<int>, loadMessages);
    QFETCH(QString, lost);
    QFETCH(QList<int>, saveMessages);

    TextCodec codec;
    // The pane starts non-empty so that a load which fails to replace its text shows up.
    MemoryPane pane(QStringLiteral("old"));
    ScriptedPrompts prompts;
    int modified = 0;
    // modified starts at 0, and a successful load must set it to 1.
    QVERIFY(codec.LoadTextFile(pane, prompts, fixture(name + ".txt"), modified));
    // The sizes are compared first so that a length mismatch is reported plainly before the long
    // text comparison.
    QCOMPARE(pane.text().size(), paneText.size());
    QCOMPARE(pane.text(), paneText);
    QCOMPARE(modified, 1);
    // Filling the pane from a file must not count as an edit in the pane's own change count.
    QCOMPARE(pane.changeCount(), 0);
    QStringList told = messageTexts(loadMessages);
    // The loss message is one text, intro, place and note joined by newlines, and it comes after
    // any other load messages.
    if (!lost.isEmpty())
        told << resString(Str::LoadLossIntro) + u'\n' + lost + u'\n' + resString(Str::LoadLossNote);
    QCOMPARE(prompts.shown, told);

    prompts.shown.clear();
    // Ok is queued for every row, so wherever the size question is asked the save goes on.
    prompts.answers = {Answer::Ok};
    const QString saved = inDir(QStringLiteral("out.txt"));
    QCOMPARE(codec.SaveTextFile(pane, prompts, saved, modified), TextCodec::SaveResult::Saved);
    QCOMPARE(prompts.shown, messageTexts(saveMessages));
    // A successful save clears the flag the load set.
    QCOMPARE(modified, 0);
    const QString golden =
        QFile::exists(fixture(name + ".saved")) ? fixture(name + ".saved") : fixture(name + ".txt");
    QCOMPARE(readBytes(saved), readBytes(golden));
}

void TestTextCodec::saveFromPane_data()
{
    QTest::addColumn<QString>("paneText");
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<QString>("golden");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("reloaded");

    // é, € and the emoji each become a single '?'. The emoji is two UTF-16 units but still yields
    // one '?', so reloading gives "caf? ? あ?".
    QTest::newRow("characters outside the code page become ?")
        << QStringLiteral("café € あ😀") << QList<Answer>{} << "outside_cp932" << QByteArray()
        << QStringLiteral("caf? ? あ?");
    QTest::newRow("lone CR dropped, CR LF kept")
        << QStringLiteral("a\rb\r\nc") << QList<Answer>{} << QString() << QByteArray("ab\r\nc")
        << QStringLiteral("ab\r\nc");
    // 32768 single-byte characters fill the limit exactly, so no question is asked and every byte
    // is written.
    QTest::newRow("exactly 32768 bytes: no question") << QString(Limit, u'a') << QList<Answer>{} << QString()
                                                      << QByteArray(Limit, 'a') << QString(Limit, u'a');
    // The 'a's take 32767 bytes and 日 needs two, one past the limit, so the whole character is
    // left out and the reload shows only the 'a's.
    QTest::newRow("OK at 105: a double-byte character across the limit is left out")
        << QString(Limit - 1, u'a') + QStringLiteral("日") << QList<Answer>{Answer::Ok} << "cut_before_dbcs"
        << QByteArray() << QString(Limit - 1, u'a');
    // As with the double-byte row: the pair would need bytes 32768 and 32769, so it and the 'b'
    // after it are left out.
    QTest::newRow("OK at 105: a CR LF across the limit is left out")
        << QString(Limit - 1, u'a') + QStringLiteral("\r\nb") << QList<Answer>{Answer::Ok}
        << "cut_before_crlf" << QByteArray() << QString(Limit - 1, u'a');
    // Limit − 2 'a's plus the two bytes of 日 end exactly at 32768, so 日 is kept whole and only 本
    // is left out; the expected bytes are given literally.
    QTest::newRow("OK at 105: [aa…a][日] at byte 32767 fits whole")
        << QString(Limit - 2, u'a') + QStringLiteral("日本") << QList<Answer>{Answer::Ok} << QString()
        << QByteArray(Limit - 2, 'a') + QByteArray("\x93\xfa")
        << QString(Limit - 2, u'a') + QStringLiteral("日");
}

void TestTextCodec::saveFromPane()
{
    QFETCH(QString, paneText);
    QFETCH(QList<Answer>, answers);
    QFETCH(QString, golden);
    QFETCH(QByteArray, expected);
    QFETCH(QString, reloaded);

    TextCodec codec;
    MemoryPane pane(paneText);
    ScriptedPrompts prompts;
    prompts.answers = answers;
    // Starts at 1 so the test can see the save clear it.
    int modified = 1;
    const QString path = inDir(QStringLiteral("doc.txt"));
    QCOMPARE(codec.SaveTextFile(pane, prompts, path, modified), TextCodec::SaveResult::Saved);
    // The rows tie the question to their answers: a row that queues Ok expects SaveTooLarge, and
    // one that queues nothing expects no message.
    QCOMPARE(prompts.shown, messageTexts(answers.isEmpty() ? QList<int>{} : QList<int>{Str::SaveTooLarge}));
    QCOMPARE(modified, 0);
    QCOMPARE(readBytes(path), golden.isEmpty() ? expected : readBytes(fixture(golden + ".saved")));
    // Even when the file is cut, the pane's own text is left as it was.
    QCOMPARE(pane.text(), paneText);

    // Reading the saved file back with the same codec and pane checks what the bytes decode to,
    // not just the bytes themselves.
    QVERIFY(codec.LoadTextFile(pane, prompts, path, modified));
    QCOMPARE(pane.text(), reloaded);
}

void TestTextCodec::loadFailuresChangeNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing file") << "missing";
    QTest::newRow("folder") << "folder";
    QTest::newRow("FIFO without a writer (must not hang)") << "fifo";
    QTest::newRow("empty path") << "empty";
}

void TestTextCodec::loadFailuresChangeNothing()
{
    QFETCH(QString, kind);
    QString path = inDir(QStringLiteral("x"));
    // Each kind puts something at path "x" that is not a readable file, except "missing", which
    // leaves nothing there.
    if (kind == "folder")
        QVERIFY(QDir(dir->path()).mkdir("x"));
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == "empty")
        path.clear();

    TextCodec codec;
    MemoryPane pane(QStringLiteral("kept"));
    ScriptedPrompts prompts;
    int modified = 0;
    // Each failure must return false with exactly one CannotLoad message, and leave the pane text
    // and the flag untouched.
    QVERIFY(!codec.LoadTextFile(pane, prompts, path, modified));
    QCOMPARE(prompts.shown, messageTexts({Str::CannotLoad}));
    QCOMPARE(pane.text(), QStringLiteral("kept"));
    QCOMPARE(modified, 0);

    // An empty file is no failure: an empty pane, no message, and it counts as changed.
    writeBytes(inDir("empty.txt"), {});
    prompts.shown.clear();
    // The pane still holds "kept" here, so the empty result proves the load replaced it.
    QVERIFY(codec.LoadTextFile(pane, prompts, inDir("empty.txt"), modified));
    QCOMPARE(pane.text(), QString());
    QCOMPARE(prompts.shown, QStringList());
    QCOMPARE(modified, 1);
}

void TestTextCodec::saveFailuresKeepTheOldFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("read-only file") << "readonly";
    QTest::newRow("missing folder") << "nofolder";
    QTest::newRow("a folder as target") << "folder";
    QTest::newRow("full device (like /dev/full)") << "full";
    QTest::newRow("FIFO without a reader") << "fifo";
    QTest::newRow("write error on a regular file (file size limit)") << "fsize";
}

void TestTextCodec::saveFailuresKeepTheOldFile()
{
    QFETCH(QString, kind);
    const QByteArray old("old contents\r\n");
    QString path = inDir(QStringLiteral("doc.txt"));
    writeBytes(path, old);
    // Filled only for the "fsize" row, so its file size limit can be restored afterwards.
    rlimit savedLimit{};
    if (kind == "readonly") {
        // Only read bits remain, so the owner can no longer write the existing doc.txt.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    } else if (kind == "nofolder") {
        // None of the folders on this path exist.
        path = inDir(QStringLiteral("no/such/folder/doc.txt"));
    } else if (kind == "folder") {
        // The target is the temporary folder itself.
        path = dir->path();
    } else if (kind == "full") {
        // A node of the full device inside the test's own folder: whatever happens, only
        // the test's folder can be touched.
        path = inDir(QStringLiteral("full"));
        // Making a device node usually needs privileges, so the row is skipped rather than failed
        // where mknod is refused.
        if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, 7)) != 0)
            QSKIP("cannot make a device node here");
    } else if (kind == "fifo") {
        path = inDir(QStringLiteral("fifo"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "fsize") {
        // SIGXFSZ is ignored so that a write past the limit fails with an error instead of ending
        // the test process, as the signal's default action would.
        std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &savedLimit), 0);
        rlimit small = savedLimit;
        // The pane holds 1000 bytes, far past this 100-byte cap, so the write must fail partway
        // through.
        small.rlim_cur = 100;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    }

    TextCodec codec;
    MemoryPane pane(QString(1000, u'z'));
    ScriptedPrompts prompts;
    int modified = 1;
    const TextCodec::SaveResult result = codec.SaveTextFile(pane, prompts, path, modified);
    // The limit is restored right after the save and before any QCOMPARE, because a failing
    // comparison returns from the function and would leave the cap in place for later tests.
    if (kind == "fsize")
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &savedLimit), 0);
    QCOMPARE(result, TextCodec::SaveResult::Failed);
    QCOMPARE(prompts.shown, messageTexts({Str::CannotSave}));
    // The flag stays set, since nothing was saved.
    QCOMPARE(modified, 1);
    // doc.txt is checked for every row; rows whose target lies elsewhere prove that the failure
    // did not touch it either.
    QCOMPARE(readBytes(inDir("doc.txt")), old);
    // A save must not replace the device node or FIFO with a regular file.
    if (kind == "full" || kind == "fifo")
        QVERIFY(!QFileInfo(path).isFile());
    // No temporary file is left behind, hidden ones included.
    QStringList expected{QStringLiteral("doc.txt")};
    // The node made by the row is expected in the listing under its kind's name, since that is
    // what it was called.
    if (kind == "full" || kind == "fifo")
        expected << kind;
    // Sorted to match the QDir::Name order of the listing.
    expected.sort();
    QCOMPARE(
        QDir(dir->path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
        expected);
}

void TestTextCodec::saveFollowsSymbolicLinksAndKeepsPermissions()
{
    const QString target = inDir(QStringLiteral("target.txt"));
    const QString link = inDir(QStringLiteral("link.txt"));
    writeBytes(target, "old");
    // The permissions include group read, so the check below sees whether the save keeps bits
    // other than the owner's.
    const QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(target, permissions));
    QVERIFY(QFile::link(target, link));

    TextCodec codec;
    MemoryPane pane(QStringLiteral("new"));
    ScriptedPrompts prompts;
    int modified = 1;
    QCOMPARE(codec.SaveTextFile(pane, prompts, link, modified), TextCodec::SaveResult::Saved);
    // The link must still be a link after the save, with the new text written into its target.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readBytes(target), QByteArray("new"));
    // The user flags are masked out because QFile reports them for the current user, which makes
    // them depend on who runs the test; only the owner and group bits are compared.
    QCOMPARE(QFile::permissions(target) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             permissions);
}

void TestTextCodec::fileCanBeRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("readable");
    QTest::newRow("regular file") << "file" << true;
    QTest::newRow("name with blanks and hyphens") << "blanks" << true;
    QTest::newRow("folder") << "folder" << false;
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("FIFO") << "fifo" << false;
    QTest::newRow("empty path") << "empty" << false;
}

void TestTextCodec::fileCanBeRead()
{
    QFETCH(QString, kind);
    QFETCH(bool, readable);
    // Only the "blanks" row uses a name with spaces and hyphens; every other kind uses "x".
    QString path = inDir(kind == "blanks" ? QStringLiteral("a - b -c.txt") : QStringLiteral("x"));
    if (kind == "file" || kind == "blanks")
        writeBytes(path, "text");
    else if (kind == "folder")
        QVERIFY(QDir(dir->path()).mkdir("x"));
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == "empty")
        path.clear();
    // Only the two rows that write a regular file expect true.
    QCOMPARE(TextCodec::FileCanBeRead(path), readable);
}

void TestTextCodec::cutInMemoryKeepsWholeCharacters_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("unit");
    // Each unit mixes widths, and the shifts move it, so that every kind of character and
    // the CR LF come to lie across the limit in every encoding.
    const QString unit = QStringLiteral("a\u3042\r\n\u4E9C");
    // The emoji is a surrogate pair in UTF-16, so a cut can fall between its two halves; the row
    // is added only for choices whose isUtf() is true.
    const QString withPair =
        QStringLiteral("a\r\n") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("\u3042");
    for (int choice = 0; choice < Encodings::ChoiceCount; ++choice) {
        const QString name = Encodings::choice(choice).displayName();
        QTest::addRow("%s", qPrintable(name)) << choice << unit;
        if (Encodings::choice(choice).isUtf())
            QTest::addRow("%s, surrogate pairs", qPrintable(name)) << choice << withPair;
    }
}

void TestTextCodec::cutInMemoryKeepsWholeCharacters()
{
    QFETCH(int, choice);
    QFETCH(QString, unit);
    const DocumentEncoding encoding = Encodings::choice(choice);
    // Shifts of 0 to 3 leading 'a's move every character boundary by one byte at a time relative
    // to the limit.
    for (int shift = 0; shift < 4; ++shift) {
        // Limit / 2 repetitions of a unit that encodes to several bytes give far more than Limit
        // bytes in every encoding, which the next check confirms.
        const QString text = QString(shift, u'a') + unit.repeated(Limit / 2);
        QByteArray encoded;
        TextCodec::encode(text, encoding, encoded);
        QVERIFY(encoded.size() > Limit);
        // keptLength decides how many leading bytes may be kept without splitting a character or a
        // CR LF.
        const qsizetype kept = TextCodec::keptLength(encoded, encoding);
        // The cut may drop at most a few bytes before the limit, so the kept length must lie in
        // (Limit − 6, Limit]; the message shows the value when it does not.
        QVERIFY2(kept <= Limit && kept > Limit - 6, qPrintable(QString::number(kept)));
        // The kept prefix goes through fileBytes for the encoding before decoding, so the prefix
        // is checked in the form a saved file would have.
        const TextCodec::Decoded back = TextCodec::decode(
            TextCodec::fileBytes(QByteArrayView(encoded).first(kept), encoding), encoding.kind);
        // A prefix of the original text means no partial character was decoded into a replacement;
        // on failure the last four decoded characters are shown.
        QVERIFY2(text.startsWith(back.text), qPrintable(back.text.right(4)));
        // A trailing CR would mean the cut fell inside a CR LF pair.
        QVERIFY(!back.text.endsWith(u'\r'));
    }
}

QTEST_GUILESS_MAIN(TestTextCodec)
#include "tst_textcodec.moc"
