/*
 * Tests how documents are read and written in their text encodings. It covers byte-level detection
 * in Encodings::detect, loading into an in-memory pane with TextCodec::LoadTextFile, and saving
 * with SaveTextFile, both directly and through FileCommands. It also checks the parsed and printed
 * string form of DocumentEncoding. Fixture files give reference bytes, and most checks compare
 * what was read or written against them byte for byte. ScriptedPrompts replies from preloaded
 * answers, open and save paths and loss choices, and records every message and loss dialog it was
 * asked to show. init gives each run an empty temporary directory, so written files never carry
 * over between tests or rows.
 */
#include "core/base/CodePage.h"
#include "core/document/Encoding.h"
#include "core/document/FileCommands.h"
#include "core/document/TextCodec.h"
#include "support/MemoryPane.h"
#include "support/StandInPrompts.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

using Answer = Prompts::Answer;
using Choice = Prompts::LossChoice;
using Kind = DocumentEncoding::Kind;
// Registers the two enums with the meta-type system so they can serve as QTest data columns and be
// read back with QFETCH.
Q_DECLARE_METATYPE(Choice)
Q_DECLARE_METATYPE(Kind)

namespace {
// Short alias for the codec's size limit, used to build pane text one character longer than the
// codec will write.
constexpr qsizetype Limit = TextCodec::SizeLimit;

QString fixture(const QString& name)
{
    // KUMORIAL_FIXTURES must expand to a string literal, because it is joined to the subfolder
    // literal at compile time by adjacent-literal concatenation.
    return QStringLiteral(KUMORIAL_FIXTURES "/encoding/") + name;
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    // When the file cannot be opened, a fixed marker comes back instead of an empty array, so an
    // unreadable file does not match an expected empty content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // Both the open and the byte count are checked, so a short write fails the test instead of
    // leaving a partial fixture behind.
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

DocumentEncoding parsed(const char* text)
{
    // value() throws std::bad_optional_access when fromString refuses the text, so only pass forms
    // known to parse.
    return DocumentEncoding::fromString(QString::fromLatin1(text)).value();
}

// The prose of the fixtures, as the pane holds it.
QString prose()
{
    // This reference text is what every prose_* fixture must load to, whatever its encoding or
    // line breaks.
    return QString::fromUtf8(readBytes(fixture("prose_utf8.txt")));
}

// 😀 on line 2, ♥ twice on line 3, 𠮷 on line 5.
QString guardedText()
{
    return QString::fromUtf8(readBytes(fixture("guarded_utf8.txt")));
}

// One document on an in-memory pane with scripted answers.
struct Document {
    // The members are declared before files on purpose: pane, prompts and modified are built
    // first, so files gets references to objects that already exist.
    explicit Document(const QString& folder) : files(pane, prompts, modified, folder)
    {
        // Any edit in the pane sets the dirty flag to 1. The tests then read modified to see
        // whether a save cleared it or a cancelled action left it set.
        pane.setChangeHandler([this] { modified = 1; });
    }
    MemoryPane pane;
    ScriptedPrompts prompts;
    int modified = 0;
    FileCommands files;
};
} // namespace

// Each private slot is one test. A slot named with _data supplies the rows that its partner
// fetches with QFETCH.
class TestEncoding : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void detectsFixtures_data();
    void detectsFixtures();
    void detectsBytes_data();
    void detectsBytes();
    void roundTripIsByteExact_data();
    void roundTripIsByteExact();
    void utf8DocumentSavedAsShiftJis();
    void necSelectedRowsAreSavedInTheIbmRows();
    void bareLfFileStaysBareLf();
    void saveCutKeepsWholeCharacters_data();
    void saveCutKeepsWholeCharacters();
    void loadCutKeepsWholeCharacters_data();
    void loadCutKeepsWholeCharacters();
    void loadKeepsOrTells_data();
    void loadKeepsOrTells();
    void lossQuestionOnlyOverTheSameFile();
    void lossQuestionComesBackUntilTheFileIsWritten();
    void encodedByteCount_data();
    void encodedByteCount();
    void stringForm_data();
    void stringForm();
    void unrepresentableScan_data();
    void unrepresentableScan();
    void unrepresentableListStopsAtTwenty();
    void guardChoices_data();
    void guardChoices();
    void cancelledGuardStopsTheSaveQuestion();
    void templateAndNewUseTheNewDocumentEncoding();
    void reopenInChosenEncoding_data();
    void reopenInChosenEncoding();
    void choosingTheSaveEncodingMarksTheDocument();

private:
    // This is recreated in init, which QTest calls before every test function and before every
    // data row, so each run writes into a fresh, empty directory.
    std::unique_ptr<QTemporaryDir> dir;
    QString inDir(const QString& name) const { return dir->filePath(name); }
};

void TestEncoding::init()
{
    // The previous directory is deleted with its files when the unique_ptr is reassigned.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

// Each row names a fixture, the exact toString form the detector must report, and the text the
// pane must hold. The LF fixtures expect the same CR LF prose as the CRLF ones, so loading turns
// bare LF into CR LF in the pane.
void TestEncoding::detectsFixtures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("paneText");

    const QString text = prose();
    const QString extended = QString::fromUtf8(readBytes(fixture("extensions_utf8.txt")));
    QTest::newRow("UTF-8") << "prose_utf8.txt"
                           << "UTF-8;CRLF" << text;
    QTest::newRow("UTF-8 with BOM") << "prose_utf8_bom.txt"
                                    << "UTF-8;BOM;CRLF" << text;
    QTest::newRow("UTF-8, bare LF") << "prose_utf8_lf.txt"
                                    << "UTF-8;LF" << text;
    QTest::newRow("UTF-16 LE") << "prose_utf16le.txt"
                               << "UTF-16LE;CRLF" << text;
    QTest::newRow("UTF-16 BE") << "prose_utf16be.txt"
                               << "UTF-16BE;CRLF" << text;
    QTest::newRow("UTF-16 LE, bare LF") << "prose_utf16le_lf.txt"
                                        << "UTF-16LE;LF" << text;
    QTest::newRow("UTF-16 LE without BOM") << "prose_utf16le_nobom.txt"
                                           << "UTF-16LE;NOBOM;CRLF" << text;
    QTest::newRow("UTF-16 BE without BOM") << "prose_utf16be_nobom.txt"
                                           << "UTF-16BE;NOBOM;CRLF" << text;
    // A single Japanese line plus a short ASCII line is enough to find the byte order without a
    // BOM.
    QTest::newRow("one line of UTF-16 LE without BOM")
        << "short_utf16le_nobom.txt"
        << "UTF-16LE;NOBOM;CRLF" << QStringLiteral("日本語のテキストです。\r\nabc\r\n");
    QTest::newRow("EUC-JP") << "prose_eucjp.txt"
                            << "EUC-JP;CRLF" << text;
    QTest::newRow("EUC-JP, bare LF") << "prose_eucjp_lf.txt"
                                     << "EUC-JP;LF" << text;
    QTest::newRow("code page 932") << "prose_cp932.txt"
                                   << "Shift_JIS;CRLF" << text;
    QTest::newRow("code page 932 extensions ① ㈱ 髙 﨑") << "extensions_cp932.txt"
                                                         << "Shift_JIS;CRLF" << extended;
    QTest::newRow("code page 932, NEC-selected IBM rows") << "extensions_necsel_cp932.txt"
                                                          << "Shift_JIS;CRLF" << extended;
    // Bytes that every candidate decodes the same way fall to Shift_JIS, the same result the empty
    // input gets in detectsBytes.
    QTest::newRow("pure ASCII is Shift_JIS")
        << "ascii.txt"
        << "Shift_JIS;CRLF" << QStringLiteral("Hello, blog.\r\n<b>bold</b> & plain ASCII only.");
    // Detection must already decide from two characters: 6 bytes of UTF-8, or 4 bytes of code page
    // 932.
    QTest::newRow("2 characters of UTF-8") << "short_utf8_2chars.txt"
                                           << "UTF-8;CRLF" << QStringLiteral("日本");
    QTest::newRow("2 characters of code page 932") << "short_cp932_2chars.txt"
                                                   << "Shift_JIS;CRLF" << QStringLiteral("日本");
    // Both code pages could read these bytes until the last lead byte lacks its trail.
    QTest::newRow("3 characters of EUC-JP") << "short_eucjp_3chars.txt"
                                            << "EUC-JP;CRLF" << QStringLiteral("日本語");
    // A single byte is the whole file here, and it must still come out as Shift_JIS.
    QTest::newRow("one half-width katakana byte") << "short_cp932_halfwidth_kana.txt"
                                                  << "Shift_JIS;CRLF" << QStringLiteral("ｱ");
    QTest::newRow("one half-width katakana in UTF-8") << "short_utf8_halfwidth_kana.txt"
                                                      << "UTF-8;CRLF" << QStringLiteral("ｱ");
    QTest::newRow("mixed ASCII, code page 932") << "mixed_ascii_cp932.txt"
                                                << "Shift_JIS;CRLF" << QStringLiteral("Blog: 今日 2026");
    QTest::newRow("mixed ASCII, EUC-JP") << "mixed_ascii_eucjp.txt"
                                         << "EUC-JP;CRLF" << QStringLiteral("Blog: 今日 2026");
    QTest::newRow("mixed ASCII, UTF-8") << "mixed_ascii_utf8.txt"
                                        << "UTF-8;CRLF" << QStringLiteral("Blog: 今日 2026");
}

void TestEncoding::detectsFixtures()
{
    QFETCH(QString, name);
    QFETCH(QString, encoding);
    QFETCH(QString, paneText);

    TextCodec codec;
    // The pane starts non-empty, so the text check below proves the load replaced the old content
    // instead of appending to it.
    MemoryPane pane(QStringLiteral("old"));
    ScriptedPrompts prompts;
    int modified = 0;
    DocumentEncoding found = DocumentEncoding::utf8(true);
    // found is an output argument. The value set before the call is overwritten by the detected
    // encoding.
    QVERIFY(codec.LoadTextFile(pane, prompts, fixture(name), modified, found));
    QCOMPARE(found.toString(), encoding);
    QCOMPARE(pane.text(), paneText);
    // Clean fixtures must load without any message being shown.
    QCOMPARE(prompts.shown, QStringList());
    // LoadTextFile sets the flag it is given to 1 on success. No change handler is attached to
    // this pane.
    QCOMPARE(modified, 1);
}

// truncated tells the detector whether the bytes are only the head of a longer file. That changes
// how an incomplete final sequence is judged.
void TestEncoding::detectsBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("truncated");
    QTest::addColumn<Kind>("kind");

    QTest::newRow("empty") << QByteArray() << false << Kind::ShiftJis;
    QTest::newRow("BOM alone, UTF-8") << QByteArray("\xEF\xBB\xBF") << false << Kind::Utf8;
    QTest::newRow("BOM alone, UTF-16 LE") << QByteArray("\xFF\xFE") << false << Kind::Utf16Le;
    QTest::newRow("BOM alone, UTF-16 BE") << QByteArray("\xFE\xFF") << false << Kind::Utf16Be;
    // "あ" with its last byte cut off: whole file, or the head of a longer one.
    QTest::newRow("UTF-8 cut at the end of a whole file")
        << QByteArray("abc\xE3\x81") << false << Kind::ShiftJis;
    QTest::newRow("UTF-8 cut at the end of a head") << QByteArray("abc\xE3\x81") << true << Kind::Utf8;
    // An overlong two-byte form of '/' must be rejected as UTF-8.
    QTest::newRow("overlong UTF-8 is not UTF-8") << QByteArray("\xC0\xAF\x82\xA0") << false << Kind::ShiftJis;
    // An encoded surrogate must also be rejected as UTF-8, even though its bit pattern is a valid
    // three-byte form.
    QTest::newRow("UTF-8 surrogate is not UTF-8") << QByteArray("\xED\xA0\x80") << false << Kind::ShiftJis;
    // UTF-16 without a byte-order mark, down to a single character.
    QTest::newRow("[a][00]: UTF-16 LE") << QByteArray("a\0", 2) << false << Kind::Utf16Le;
    QTest::newRow("[00][a]: UTF-16 BE") << QByteArray("\0a", 2) << false << Kind::Utf16Be;
    QTest::newRow("CR LF alone, UTF-16 LE") << QByteArray("\r\0\n\0", 4) << false << Kind::Utf16Le;
    QTest::newRow("あ CR LF, UTF-16 BE") << QByteArray("\x30\x42\0\r\0\n", 6) << false << Kind::Utf16Be;
    // 一 and the ideographic space put their zero on the other side.
    QTest::newRow("一　一 CR LF a, UTF-16 LE")
        << QByteArray("\0\x4E\0\x30\0\x4E\r\0\n\0a\0", 12) << false << Kind::Utf16Le;
    // An odd byte count is allowed only in a head, where the last unit may continue past the cut.
    // As a whole file, the next row, it is not UTF-16.
    QTest::newRow("UTF-16 LE head cut inside a character")
        << QByteArray("a\0b\0\x42", 5) << true << Kind::Utf16Le;
    QTest::newRow("UTF-16 LE cut at the end of a whole file")
        << QByteArray("a\0b\0\x42", 5) << false << Kind::ShiftJis;
    // Zero bytes that are not UTF-16: the other rules decide, with the zeros left aside.
    QTest::newRow("a lone zero byte") << QByteArray("\0", 1) << false << Kind::ShiftJis;
    QTest::newRow("ASCII with one stray zero byte") << QByteArray("abc\0", 4) << false << Kind::ShiftJis;
    QTest::newRow("ASCII padded with zero bytes") << QByteArray("text\0\0\0\0", 8) << false << Kind::ShiftJis;
    QTest::newRow("UTF-8 with zero bytes") << QByteArray("\xE3\x81\x82\0tail\0", 9) << false << Kind::Utf8;
    // An even number of zero bytes alone must not make the text UTF-16 when the rest is valid
    // UTF-8.
    QTest::newRow("UTF-8 with an even count of zero bytes")
        << QByteArray("\xE3\x81\x82\0tai\0", 8) << false << Kind::Utf8;
    QTest::newRow("code page 932 padded with zero bytes")
        << readBytes(fixture("prose_cp932.txt")) + QByteArray(6, '\0') << false << Kind::ShiftJis;
    // The little-endian unit DC00 is a low surrogate with no high surrogate before it. That makes
    // the bytes invalid UTF-16, and detection falls through to Shift_JIS.
    QTest::newRow("UTF-16 LE with a lone surrogate is not UTF-16") << QByteArray("a\0\x00\xDC"
                                                                                 "b\0",
                                                                                 6)
                                                                   << false << Kind::ShiftJis;
    // A page template's long ASCII head must not hide the Japanese text from the detector.
    const QByteArray head = QByteArray("<!-- template: <p>abc</p> -->\r\n").repeated(300);
    QTest::newRow("EUC-JP after 9 KB of ASCII")
        << head + readBytes(fixture("prose_eucjp.txt")) << false << Kind::EucJp;
    QTest::newRow("code page 932 after 9 KB of ASCII")
        << head + readBytes(fixture("prose_cp932.txt")) << false << Kind::ShiftJis;
}

void TestEncoding::detectsBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, truncated);
    QFETCH(Kind, kind);
    // Only the kind is compared. BOM and line-break detection are covered by detectsFixtures.
    QCOMPARE(Encodings::detect(bytes, truncated).kind, kind);
}

// Covers every loadable fixture plus the UTF-8 extension and guarded texts. Each one must come
// back out unchanged when the detected encoding is kept.
void TestEncoding::roundTripIsByteExact_data()
{
    QTest::addColumn<QString>("name");
    for (const char* name :
         {"prose_utf8.txt", "prose_utf8_bom.txt", "prose_utf8_lf.txt", "prose_utf16le.txt",
          "prose_utf16be.txt", "prose_utf16le_lf.txt", "prose_utf16le_nobom.txt", "prose_utf16be_nobom.txt",
          "short_utf16le_nobom.txt", "prose_eucjp.txt", "prose_eucjp_lf.txt", "prose_cp932.txt",
          "extensions_cp932.txt", "extensions_utf8.txt", "ascii.txt", "guarded_utf8.txt"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// The document is opened through FileCommands and saved elsewhere without edits. Identical bytes
// show that the detected BOM, byte order and line breaks are all reproduced on save. An empty
// lossShown shows that no loss dialog was raised.
void TestEncoding::roundTripIsByteExact()
{
    QFETCH(QString, name);
    Document doc(dir->path());
    doc.prompts.openAnswers = {fixture(name)};
    doc.files.OpenDocument();
    QCOMPARE(doc.files.filePath, fixture(name));
    doc.prompts.saveAnswers = {inDir("out.txt")};
    QVERIFY(doc.files.SaveDocumentAs());
    QCOMPARE(readBytes(inDir("out.txt")), readBytes(fixture(name)));
    QCOMPARE(doc.prompts.lossShown.size(), 0);
}

void TestEncoding::utf8DocumentSavedAsShiftJis()
{
    Document doc(dir->path());
    doc.prompts.openAnswers = {fixture("extensions_utf8.txt")};
    doc.files.OpenDocument();
    QCOMPARE(doc.files.encoding, DocumentEncoding::utf8());
    // Switching the save encoding must convert ① ㈱ 髙 﨑 into code page 932 bytes equal to the
    // reference fixture, with no loss dialog and no message.
    doc.files.SetSaveEncoding(DocumentEncoding::shiftJis());
    doc.prompts.saveAnswers = {inDir("out.txt")};
    QVERIFY(doc.files.SaveDocumentAs());
    QCOMPARE(readBytes(inDir("out.txt")), readBytes(fixture("extensions_cp932.txt")));
    QCOMPARE(doc.prompts.lossShown.size(), 0);
    QCOMPARE(doc.prompts.shown, QStringList());
}

void TestEncoding::necSelectedRowsAreSavedInTheIbmRows()
{
    // The code page reads both rows as the same characters and writes the IBM one.
    Document doc(dir->path());
    doc.prompts.openAnswers = {fixture("extensions_necsel_cp932.txt")};
    doc.files.OpenDocument();
    doc.prompts.saveAnswers = {inDir("out.txt")};
    QVERIFY(doc.files.SaveDocumentAs());
    // Loading, then saving unchanged, rewrites the NEC-selected bytes to the IBM rows, so the
    // output matches extensions_cp932.txt rather than the input file.
    QCOMPARE(readBytes(inDir("out.txt")), readBytes(fixture("extensions_cp932.txt")));
}

void TestEncoding::bareLfFileStaysBareLf()
{
    // The fixture is copied first, because SaveDocument writes back over the open file.
    const QString path = inDir("lf.txt");
    writeBytes(path, readBytes(fixture("prose_utf8_lf.txt")));
    Document doc(dir->path());
    doc.prompts.openAnswers = {path};
    doc.files.OpenDocument();
    // Puts the caret at the very end, so the replacement appends instead of overwriting text.
    doc.pane.setSelection(doc.pane.length(), doc.pane.length());
    doc.pane.replaceSelection(QStringLiteral("\r\n追記♥"));
    QVERIFY(doc.files.SaveDocument());
    // The appended CR LF is written as a bare LF, keeping the file's own line breaks, and ♥ is
    // written as plain UTF-8.
    QCOMPARE(readBytes(path), readBytes(fixture("prose_utf8_lf.txt")) + QStringLiteral("\n追記♥").toUtf8());
}

// Every row is longer than the limit. The expected sizes follow from a 32768-byte limit that
// counts the BOM. 10922 × 3 = 32766, 3 + 10921 × 3 = 32766, 2 + 8191 × 4 = 32766, and 1 + 16383 ×
// 2 = 32767.
void TestEncoding::saveCutKeepsWholeCharacters_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("savedSize");

    const QString a = QStringLiteral("あ");
    const QString yoshi = QStringLiteral("𠮷");
    const QString line = QStringLiteral("ab\r\n");
    // 10922 three-byte characters fill 32766 bytes; a 10923rd would split.
    QTest::newRow("UTF-8, 3-byte characters") << "UTF-8" << a.repeated(11000) << qsizetype(32766);
    QTest::newRow("UTF-8 with BOM: the BOM counts") << "UTF-8;BOM" << a.repeated(11000) << qsizetype(32766);
    // BOM + 8191 surrogate pairs = 32766 bytes; half a pair would fit, but stays out.
    QTest::newRow("UTF-16 LE, surrogate pairs") << "UTF-16LE" << yoshi.repeated(8200) << qsizetype(32766);
    QTest::newRow("UTF-16 BE, surrogate pairs") << "UTF-16BE" << yoshi.repeated(8200) << qsizetype(32766);
    QTest::newRow("EUC-JP, odd start") << "EUC-JP" << u'a' + a.repeated(17000) << qsizetype(32767);
    QTest::newRow("Shift_JIS, odd start") << "Shift_JIS" << u'a' + a.repeated(17000) << qsizetype(32767);
    // The CR is the last byte that fits: it stays out with its LF.
    QTest::newRow("UTF-8, CR LF at the limit") << "UTF-8" << u'x' + line.repeated(8200) << qsizetype(32767);
    // 2 + 4095 × 8 = 32762, and "ab" reaches 32766. The UTF-16 CR would end exactly at 32768.
    QTest::newRow("UTF-16 LE, CR LF at the limit") << "UTF-16LE" << line.repeated(4200) << qsizetype(32766);
}

void TestEncoding::saveCutKeepsWholeCharacters()
{
    QFETCH(QString, encoding);
    QFETCH(QString, text);
    QFETCH(qsizetype, savedSize);

    const DocumentEncoding e = DocumentEncoding::fromString(encoding).value();
    TextCodec codec;
    MemoryPane pane(text);
    ScriptedPrompts prompts;
    // Ok answers the too-large message, so the save goes ahead with the cut text.
    prompts.answers = {Answer::Ok};
    int modified = 1;
    // The save counts as Saved even though the text was shortened.
    QCOMPARE(codec.SaveTextFile(pane, prompts, inDir("cut.txt"), modified, e), TextCodec::SaveResult::Saved);
    QCOMPARE(prompts.shown, messageTexts({Str::SaveTooLarge}));
    const QByteArray saved = readBytes(inDir("cut.txt"));
    QCOMPARE(saved.size(), savedSize);
    // The BOM bytes for the chosen encoding, if any, must open the file, and they are counted
    // inside the limit.
    QVERIFY(saved.startsWith(Encodings::bomBytes(e)));

    // Decoded by Qt's own decoders: a whole prefix of the text, no broken sequence.
    const char* name = e.kind == Kind::Utf8      ? "UTF-8"
                       : e.kind == Kind::Utf16Le ? "UTF-16LE"
                       : e.kind == Kind::Utf16Be ? "UTF-16BE"
                       : e.kind == Kind::EucJp   ? "EUC-JP"
                                                 : "Shift_JIS";
    // Stateless keeps no decoding state between calls, and hasError below covers a broken sequence
    // anywhere in the output.
    QStringDecoder decoder(name, QStringDecoder::Flag::Stateless);
    // Some Qt builds lack the Japanese codecs. Then this row is skipped rather than failed.
    if (!decoder.isValid())
        QSKIP("Qt was built without this decoder");
    // The BOM is stripped first, so the decoded text can be compared with the pane text, which has
    // none.
    const QString back = decoder(QByteArrayView(saved).sliced(Encodings::bomBytes(e).size()));
    QVERIFY(!decoder.hasError());
    // On failure, the last four decoded characters are printed, showing where the cut fell.
    QVERIFY2(text.startsWith(back), qPrintable(back.right(4)));
    // A cut between CR and LF would leave a dangling CR, so it must never end the output.
    QVERIFY(!back.endsWith(u'\r'));
}

void TestEncoding::loadCutKeepsWholeCharacters_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("paneText");

    const QString a = QStringLiteral("あ");
    // 11000 × 3 bytes exceed the limit, and only 10922 whole characters (32766 bytes) are loaded.
    QTest::newRow("UTF-8 across the limit") << a.repeated(11000).toUtf8() << a.repeated(10922);
    QTest::newRow("UTF-8 with BOM across the limit")
        << QByteArray("\xEF\xBB\xBF") + a.repeated(11000).toUtf8() << a.repeated(10921);
    QByteArray utf16("\xFF\xFE");
    for (int i = 0; i < 8200; ++i)
        utf16 += QByteArray("\x42\xD8\xB7\xDF", 4);
    QTest::newRow("UTF-16 LE pairs across the limit") << utf16 << QStringLiteral("𠮷").repeated(8191);
}

void TestEncoding::loadCutKeepsWholeCharacters()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, paneText);
    writeBytes(inDir("long.txt"), bytes);
    TextCodec codec;
    MemoryPane pane;
    ScriptedPrompts prompts;
    int modified = 0;
    DocumentEncoding found;
    QVERIFY(codec.LoadTextFile(pane, prompts, inDir("long.txt"), modified, found));
    // Exactly one message, the too-large notice, is expected for every row.
    QCOMPARE(prompts.shown, messageTexts({Str::LoadTooLarge}));
    QCOMPARE(pane.text().size(), paneText.size());
    QCOMPARE(pane.text(), paneText);
}

// Each row gives the file bytes, the detected encoding, the pane text, the message lines, and the
// bytes the first save writes. The saved column shows which losses become permanent once the file
// is written over.
void TestEncoding::loadKeepsOrTells_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("paneText");
    // The lines of the load's message between its first and last; none: no message.
    QTest::addColumn<QStringList>("told");
    // What the first save over the file writes.
    QTest::addColumn<QByteArray>("saved");

    // The helpers build bytes from UTF-16 literals, so rows can mix encoded text with raw bytes
    // spliced in between.
    const auto utf8 = [](const char16_t* text) { return QString::fromUtf16(text).toUtf8(); };
    const auto cp932 = [](const char16_t* text) { return CodePage::fromUnicode(QString::fromUtf16(text)); };
    // In UTF-8, 0x1A is an ordinary character. It is kept in the pane and written back, and the LF
    // file round-trips byte for byte.
    const QByteArray ctrlZ = utf8(u"日本語のテキスト\n\x1aその後ろも本文\n");
    QTest::newRow("UTF-8: Ctrl+Z is a character")
        << ctrlZ << "UTF-8;LF" << QStringLiteral("日本語のテキスト\r\n\x1aその後ろも本文\r\n")
        << QStringList{} << ctrlZ;
    QTest::newRow("UTF-16 LE: U+001A is a character")
        << QByteArray("\xFF\xFE\x61\x00\x1A\x00\x62\x00", 8) << "UTF-16LE;CRLF"
        << QStringLiteral("a\x1a"
                          "b")
        << QStringList{} << QByteArray("\xFF\xFE\x61\x00\x1A\x00\x62\x00", 8);
    QTest::newRow("UTF-16 BE without BOM: U+001A and U+1A00 are characters")
        << QByteArray("\0a\0\x1A\x1A\0\0b\0\r\0\n", 12) << "UTF-16BE;NOBOM;CRLF"
        << QStringLiteral("a\x1a\u1A00"
                          "b\r\n")
        << QStringList{} << QByteArray("\0a\0\x1A\x1A\0\0b\0\r\0\n", 12);
    QByteArray euc = readBytes(fixture("prose_eucjp.txt"));
    // The 0x1A goes just before the first CR of the EUC-JP prose, and the same place in the
    // expected text, so both stay aligned.
    euc.insert(euc.indexOf('\r'), '\x1A');
    QString eucText = prose();
    eucText.insert(eucText.indexOf(u'\r'), u'\x1A');
    QTest::newRow("EUC-JP: Ctrl+Z is a character") << euc << "EUC-JP;CRLF" << eucText << QStringList{} << euc;
    // A single end mark as the very last byte is dropped silently and not written back, and it
    // counts as no loss.
    QTest::newRow("Shift_JIS: one end mark at the very end is no loss")
        << cp932(u"日本語\r\n\x1a") << "Shift_JIS;CRLF" << QStringLiteral("日本語\r\n") << QStringList{}
        << cp932(u"日本語\r\n");

    QTest::newRow("Shift_JIS: bytes after the end mark")
        << QByteArray("ab\r\ncd\x1a"
                      "ef\r\n")
        << "Shift_JIS;CRLF" << QStringLiteral("ab\r\ncd")
        << QStringList{QStringLiteral("2 行 3 文字目にある終端記号 (0x1A) から後ろは読み込んでいません。")}
        << QByteArray("ab\r\ncd");
    // With a second mark behind the first, the first mark is no longer the last byte, so it is
    // reported as a loss.
    QTest::newRow("Shift_JIS: two end marks")
        << QByteArray("ab\x1a\x1a") << "Shift_JIS;CRLF" << QStringLiteral("ab")
        << QStringList{QStringLiteral("1 行 3 文字目にある終端記号 (0x1A) から後ろは読み込んでいません。")}
        << QByteArray("ab");
    // Reading stops at the earlier zero byte. The later end mark is never reached, so only the NUL
    // is told.
    QTest::newRow("Shift_JIS: a zero byte, and an end mark after it")
        << QByteArray("ab\0cd\x1a"
                      "ef",
                      8)
        << "Shift_JIS;CRLF" << QStringLiteral("ab")
        << QStringList{QStringLiteral("1 行 3 文字目にある NUL 文字 (0x00) から後ろは読み込んでいません。")}
        << QByteArray("ab");
    // The 0x80 and the final 0xFD have no mapping, so each becomes "?" and 2 places are counted.
    // The literal "?" in the text is not counted. The first bad byte is at column 4, after "日本?".
    QTest::newRow("Shift_JIS: bytes the code page lacks; a real ? is no loss")
        << cp932(u"日本?") + "\x80" + cp932(u"語\r\n") + "\xFD"
        << "Shift_JIS;CRLF" << QStringLiteral("日本??語\r\n?")
        << QStringList{QStringLiteral(
               "Shift_JIS として読めないバイト列 2 か所を「?」に置き換えました（最初は 1 行 4 文字目）。")}
        << cp932(u"日本??語\r\n?");
    // The NUL line comes before the replacement line. The 0x80 after the zero byte is never read,
    // so only one replacement is counted.
    QTest::newRow("Shift_JIS: a zero byte and bad bytes before it; those after it are not counted")
        << QByteArray("a\x80"
                      "b\r\n\0\x80",
                      7)
        << "Shift_JIS;CRLF" << QStringLiteral("a?b\r\n")
        << QStringList{QStringLiteral("2 行 1 文字目にある NUL 文字 (0x00) から後ろは読み込んでいません。"),
                       QStringLiteral("Shift_JIS として読めないバイト列 1 か所を「?」に置き換えました"
                                      "（最初は 1 行 2 文字目）。")}
        << QByteArray("a?b\r\n");
    // 0xFF gives one replacement and the overlong C0 AF gives two, making 3 places. On save the
    // U+FFFD characters are written as UTF-8, and LF stays LF.
    QTest::newRow("UTF-8 with BOM: ill-formed sequences")
        << QByteArray("\xEF\xBB\xBF") + utf8(u"あ") + "\xFF\n\xC0\xAF" + utf8(u"い") << "UTF-8;BOM;LF"
        << QStringLiteral("あ\uFFFD\r\n\uFFFD\uFFFDい")
        << QStringList{QStringLiteral("UTF-8 (BOM) として読めないバイト列 3 "
                                      "か所を「\uFFFD」に置き換えました（最初は 1 行 2 文字目）。")}
        << QByteArray("\xEF\xBB\xBF") + utf8(u"あ\uFFFD\n\uFFFD\uFFFDい");
    QTest::newRow("UTF-8: a zero byte")
        << utf8(u"あ\nい") + QByteArray("\0tail", 5) << "UTF-8;LF" << QStringLiteral("あ\r\nい")
        << QStringList{QStringLiteral("2 行 2 文字目にある NUL 文字 (0x00) から後ろは読み込んでいません。")}
        << utf8(u"あ\nい");
    // The bytes 00 4E form 一, which is not a zero unit. Reading stops only at the all-zero unit
    // after "a", which is column 3.
    QTest::newRow("UTF-16 LE: a zero unit; zero bytes of other units are none")
        << QByteArray("\xFF\xFE\x00\x4E\x61\x00\x00\x00\x62\x00", 10) << "UTF-16LE;CRLF"
        << QStringLiteral("一a")
        << QStringList{QStringLiteral("1 行 3 文字目にある NUL 文字 (0x00) から後ろは読み込んでいません。")}
        << QByteArray("\xFF\xFE\x00\x4E\x61\x00", 6);
    // The unpaired high surrogate is replaced by U+FFFD, and that character is what the save
    // writes, as FD FF.
    QTest::newRow("UTF-16 LE: a lone surrogate")
        << QByteArray("\xFF\xFE\x3D\xD8\x61\x00", 6) << "UTF-16LE;CRLF" << QStringLiteral("\uFFFDa")
        << QStringList{QStringLiteral(
               "UTF-16 として読めないバイト列 1 か所を「\uFFFD」に置き換えました（最初は 1 行 1 文字目）。")}
        << QByteArray("\xFF\xFE\xFD\xFF\x61\x00", 6);
}

void TestEncoding::loadKeepsOrTells()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    QFETCH(QString, paneText);
    QFETCH(QStringList, told);
    QFETCH(QByteArray, saved);

    const QString path = inDir("doc.txt");
    writeBytes(path, bytes);
    TextCodec codec;
    MemoryPane pane;
    ScriptedPrompts prompts;
    int modified = 0;
    DocumentEncoding found;
    QVERIFY(codec.LoadTextFile(pane, prompts, path, modified, found));
    QCOMPARE(found.toString(), encoding);
    QCOMPARE(pane.text(), paneText);
    // The load message is the intro, the row's lines, and the closing note, joined by newlines.
    const QString message =
        resString(Str::LoadLossIntro) + u'\n' + told.join(u'\n') + u'\n' + resString(Str::LoadLossNote);
    QCOMPARE(prompts.shown, told.isEmpty() ? QStringList() : QStringList{message});

    // The first save over the file asks; after OK no save asks again.
    prompts.shown.clear();
    // This Ok answers the loss question that the first save over the file raises. Rows with no
    // loss simply leave it unused.
    prompts.answers = {Answer::Ok};
    // The found encoding is passed back in, so the save writes in the encoding the load detected.
    QCOMPARE(codec.SaveTextFile(pane, prompts, path, modified, found), TextCodec::SaveResult::Saved);
    QCOMPARE(prompts.shown, told.isEmpty()
                                ? QStringList()
                                : QStringList{resString(Str::SaveOverLoss).arg(QStringLiteral("doc.txt"))});
    QCOMPARE(readBytes(path), saved);
    prompts.shown.clear();
    // After one save has written over the file, the codec no longer asks about the load's loss.
    QCOMPARE(codec.SaveTextFile(pane, prompts, path, modified, found), TextCodec::SaveResult::Saved);
    QCOMPARE(prompts.shown, QStringList());
}

void TestEncoding::lossQuestionOnlyOverTheSameFile()
{
    const QString lossy = inDir("lossy.txt");
    const QByteArray bytes("ab\r\ncd\x1a"
                           "ef\r\n");
    writeBytes(lossy, bytes);
    const QString question = resString(Str::SaveOverLoss).arg(QStringLiteral("lossy.txt"));
    Document doc(dir->path());
    doc.prompts.openAnswers = {lossy};
    // This Ok answers the load message about the end mark.
    doc.prompts.answers = {Answer::Ok};
    doc.files.OpenDocument();
    QCOMPARE(doc.prompts.shown.size(), 1);

    // The save question's Yes meets the question; Cancel writes nothing and keeps the window.
    doc.prompts.shown.clear();
    // Yes answers the save-changes question. Cancel then answers the loss question, which stops
    // the save.
    doc.prompts.answers = {Answer::Yes, Answer::Cancel};
    // A false result means closing was stopped. Nothing is written and the document stays dirty.
    QVERIFY(!doc.files.QuerySaveChanges());
    QCOMPARE(doc.prompts.shown,
             (QStringList{QStringLiteral("lossy.txt ") + resString(Str::SaveQuestion), question}));
    QCOMPARE(readBytes(lossy), bytes);
    QCOMPARE(doc.modified, 1);

    // Saved elsewhere, no question: that file lost nothing.
    doc.prompts.shown.clear();
    doc.prompts.saveAnswers = {inDir("other.txt")};
    // Saving to another path asks nothing, and writes the shortened text.
    QVERIFY(doc.files.SaveDocumentAs());
    QCOMPARE(doc.prompts.shown, QStringList());
    QCOMPARE(readBytes(inDir("other.txt")), QByteArray("ab\r\ncd"));

    // Back over the lossy file the question comes again, until it is answered OK.
    doc.prompts.saveAnswers = {lossy};
    doc.prompts.answers = {Answer::Ok};
    QVERIFY(doc.files.SaveDocumentAs());
    // Although the document was saved elsewhere, writing over lossy.txt raises the question again,
    // and Ok lets the write happen.
    QCOMPARE(doc.prompts.shown, QStringList{question});
    QCOMPARE(readBytes(lossy), QByteArray("ab\r\ncd"));

    // A new document has lost nothing of any file.
    writeBytes(lossy, bytes);
    doc.prompts.openAnswers = {lossy};
    doc.prompts.answers = {Answer::Ok};
    doc.files.OpenDocument();
    doc.prompts.shown.clear();
    // No discards the reopened document when NewDocument asks whether to save it. That question is
    // the single entry expected in shown below.
    doc.prompts.answers = {Answer::No};
    doc.files.NewDocument();
    doc.prompts.saveAnswers = {lossy};
    // The new, empty document writes over lossy.txt without the loss question.
    QVERIFY(doc.files.SaveDocumentAs());
    QCOMPARE(doc.prompts.shown, QStringList{QStringLiteral("lossy.txt ") + resString(Str::SaveQuestion)});
}

void TestEncoding::lossQuestionComesBackUntilTheFileIsWritten()
{
    const QString path = inDir("lossy.txt");
    // The zero byte stops reading after "ab", so the load records a loss for this file.
    const QByteArray bytes("ab\0cd", 5);
    writeBytes(path, bytes);
    TextCodec codec;
    MemoryPane pane;
    ScriptedPrompts prompts;
    prompts.answers = {Answer::Ok};
    int modified = 0;
    DocumentEncoding found;
    QVERIFY(codec.LoadTextFile(pane, prompts, path, modified, found));
    const QString question = resString(Str::SaveOverLoss).arg(QStringLiteral("lossy.txt"));

    // Allowed, then cancelled at the size question: nothing was written, so it asks again.
    pane.setText(QString(Limit + 1, u'x'));
    prompts.shown.clear();
    // Ok to the loss question and Cancel to the size question: the save is Cancelled and the file
    // keeps its bytes.
    prompts.answers = {Answer::Ok, Answer::Cancel};
    QCOMPARE(codec.SaveTextFile(pane, prompts, path, modified, found), TextCodec::SaveResult::Cancelled);
    QCOMPARE(prompts.shown, (QStringList{question, resString(Str::SaveTooLarge)}));
    QCOMPARE(readBytes(path), bytes);

    prompts.shown.clear();
    // With both questions answered Ok, the file is written, cut to Limit bytes.
    prompts.answers = {Answer::Ok, Answer::Ok};
    QCOMPARE(codec.SaveTextFile(pane, prompts, path, modified, found), TextCodec::SaveResult::Saved);
    QCOMPARE(prompts.shown, (QStringList{question, resString(Str::SaveTooLarge)}));
    QCOMPARE(readBytes(path), QByteArray(Limit, 'x'));

    prompts.shown.clear();
    prompts.answers = {Answer::Ok};
    QCOMPARE(codec.SaveTextFile(pane, prompts, path, modified, found), TextCodec::SaveResult::Saved);
    // Now that the file has been written, only the size question remains.
    QCOMPARE(prompts.shown, QStringList{resString(Str::SaveTooLarge)});
}

// Each count includes BOM and line-break changes. For "あ\r\nb": Shift_JIS and EUC-JP give 2+2+1 =
// 5, UTF-8 gives 3+2+1 = 6, with BOM 9, and with LF 3+1+1 = 5. UTF-16 gives a 2-byte BOM plus 4
// units × 2 = 10.
void TestEncoding::encodedByteCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<qsizetype>("count");

    const QString text = QStringLiteral("あ\r\nb");
    QTest::newRow("Shift_JIS") << text << "Shift_JIS" << qsizetype(5);
    QTest::newRow("Shift_JIS: a bare LF is written as CR LF, a lone CR dropped")
        << QStringLiteral("a\nb\rc") << "Shift_JIS" << qsizetype(5);
    QTest::newRow("Shift_JIS: a missing character is one ?")
        << QStringLiteral("😀") << "Shift_JIS" << qsizetype(1);
    QTest::newRow("UTF-8") << text << "UTF-8" << qsizetype(6);
    QTest::newRow("UTF-8 with BOM") << text << "UTF-8;BOM" << qsizetype(9);
    QTest::newRow("UTF-8, LF") << text << "UTF-8;LF" << qsizetype(5);
    QTest::newRow("UTF-16") << text << "UTF-16LE" << qsizetype(10);
    // BOM 2, plus the 4-byte pair, plus a 2-byte LF, makes 8.
    QTest::newRow("UTF-16, LF, a pair") << QStringLiteral("𠮷\r\n") << "UTF-16BE;LF" << qsizetype(8);
    QTest::newRow("EUC-JP") << text << "EUC-JP" << qsizetype(5);
    // An empty text still counts the 2-byte BOM.
    QTest::newRow("empty UTF-16 is its BOM") << QString() << "UTF-16LE" << qsizetype(2);
}

void TestEncoding::encodedByteCount()
{
    QFETCH(QString, text);
    QFETCH(QString, encoding);
    QFETCH(qsizetype, count);
    QCOMPARE(Encodings::encodedByteCount(text, DocumentEncoding::fromString(encoding).value()), count);
}

// Parsing ignores case and fills in CRLF when no line break is given. NOBOM is kept only for
// UTF-16, a BOM is kept only for UTF-8, and an unknown name or part is refused.
void TestEncoding::stringForm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normal"); // empty: refused
    QTest::addColumn<QString>("display");

    QTest::newRow("Shift_JIS") << "Shift_JIS"
                               << "Shift_JIS;CRLF"
                               << "Shift_JIS";
    QTest::newRow("UTF-8 BOM LF") << "utf-8;bom;lf"
                                  << "UTF-8;BOM;LF"
                                  << "UTF-8 (BOM)";
    QTest::newRow("UTF-8") << "UTF-8;CRLF"
                           << "UTF-8;CRLF"
                           << "UTF-8";
    QTest::newRow("EUC-JP LF") << "EUC-JP;LF"
                               << "EUC-JP;LF"
                               << "EUC-JP";
    QTest::newRow("UTF-16 BE") << "UTF-16BE"
                               << "UTF-16BE;CRLF"
                               << "UTF-16";
    QTest::newRow("UTF-16 LE without BOM") << "utf-16le;nobom"
                                           << "UTF-16LE;NOBOM;CRLF"
                                           << "UTF-16";
    QTest::newRow("NOBOM only for UTF-16") << "UTF-8;NOBOM;LF"
                                           << "UTF-8;LF"
                                           << "UTF-8";
    QTest::newRow("a BOM only UTF-8 chooses is ignored") << "EUC-JP;BOM"
                                                         << "EUC-JP;CRLF"
                                                         << "EUC-JP";
    QTest::newRow("unknown name") << "Latin-1"
                                  << ""
                                  << "";
    QTest::newRow("unknown part") << "UTF-8;CR"
                                  << ""
                                  << "";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
}

void TestEncoding::stringForm()
{
    QFETCH(QString, text);
    QFETCH(QString, normal);
    QFETCH(QString, display);
    const std::optional<DocumentEncoding> e = DocumentEncoding::fromString(text);
    QCOMPARE(e.has_value(), !normal.isEmpty());
    if (!e)
        return;
    QCOMPARE(e->toString(), normal);
    QCOMPARE(e->displayName(), display);
    // The normalized form must parse back to an equal value.
    QCOMPARE(DocumentEncoding::fromString(e->toString()), e);
}

// A character's line and column are those of its first occurrence, and count is the number of
// times it appears.
void TestEncoding::unrepresentableScan_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoding");
    // code point, count, line, column, each
    QTest::addColumn<QList<QList<int>>>("expected");

    const QList<QList<int>> guarded{{0x1F600, 1, 2, 9}, {0x2665, 2, 3, 1}, {0x20BB7, 1, 5, 1}};
    QTest::newRow("Shift_JIS: 😀 ♥ 𠮷") << guardedText() << "Shift_JIS" << guarded;
    QTest::newRow("EUC-JP: 😀 ♥ 𠮷") << guardedText() << "EUC-JP" << guarded;
    QTest::newRow("UTF-8 holds them all") << guardedText() << "UTF-8" << QList<QList<int>>{};
    QTest::newRow("UTF-16 holds them all") << guardedText() << "UTF-16LE" << QList<QList<int>>{};
    QTest::newRow("code page extensions are held")
        << QStringLiteral("①㈱髙﨑") << "Shift_JIS" << QList<QList<int>>{};
    // 😀 is a surrogate pair but takes one column, so ♥ is at column 2. Its second occurrence
    // raises the count to 2.
    QTest::newRow("a pair counts as one column; a CR as none")
        << QStringLiteral("😀♥\r\n\r\n\rab♥x") << "Shift_JIS"
        << QList<QList<int>>{{0x1F600, 1, 1, 1}, {0x2665, 2, 1, 2}};
    QTest::newRow("bare LF counts as a line")
        << QStringLiteral("a\nb\n♥") << "Shift_JIS" << QList<QList<int>>{{0x2665, 1, 3, 1}};
}

void TestEncoding::unrepresentableScan()
{
    QFETCH(QString, text);
    QFETCH(QString, encoding);
    QFETCH(QList<QList<int>>, expected);

    const Encodings::UnrepresentableScan scan =
        Encodings::findUnrepresentable(text, DocumentEncoding::fromString(encoding).value());
    QList<QList<int>> got;
    int total = 0;
    for (const Encodings::Unrepresentable& u : scan.characters) {
        got.append({int(u.codePoint), u.count, u.line, u.column});
        total += u.count;
        // The position is where the character stands in the pane.
        QCOMPARE(QStringView(text).sliced(u.position).toUcs4().constFirst(), uint(u.codePoint));
    }
    QCOMPARE(got, expected);
    QCOMPARE(scan.total, total);
    // With fewer distinct characters than the list holds, none are left over.
    QCOMPARE(scan.moreDistinct, 0);
}

void TestEncoding::unrepresentableListStopsAtTwenty()
{
    QString text;
    // Each of 25 distinct emoji appears twice in a row, giving 50 unrepresentable characters.
    for (char32_t c = 0x1F600; c < 0x1F600 + 25; ++c)
        text += QString::fromUcs4(&c, 1) + QString::fromUcs4(&c, 1);
    const Encodings::UnrepresentableScan scan =
        Encodings::findUnrepresentable(text, DocumentEncoding::shiftJis());
    QCOMPARE(scan.characters.size(), Encodings::UnrepresentableScan::Listed);
    // Only Listed entries are kept. The distinct characters beyond them are counted in
    // moreDistinct, while total still counts every occurrence.
    QCOMPARE(scan.moreDistinct, 5);
    QCOMPARE(scan.total, 50);
    QCOMPARE(scan.characters.last().codePoint, char32_t(0x1F600 + 19));
    // The 20th code point first appears at character 2 × 19 + 1 = 39, since a pair takes one
    // column.
    QCOMPARE(scan.characters.last().column, 39);
    QCOMPARE(Encodings::codePointName(scan.characters.first().codePoint), QStringLiteral("U+1F600"));
    // Names take the form U+ followed by uppercase hex, with four digits here and five for
    // 0x1F600.
    QCOMPARE(Encodings::codePointName(0x2665), QStringLiteral("U+2665"));
}

// Each row gives the loss choice, the fixture the output must equal (empty means no file), and the
// document encoding afterwards.
void TestEncoding::guardChoices_data()
{
    QTest::addColumn<Choice>("choice");
    QTest::addColumn<QString>("expectedFile"); // empty: nothing written
    QTest::addColumn<QString>("encodingAfter");

    QTest::newRow("save as UTF-8: the document becomes UTF-8") << Choice::SaveAsUtf8 << "guarded_utf8.txt"
                                                               << "UTF-8;CRLF";
    QTest::newRow("save with ?: the old bytes, chosen knowingly")
        << Choice::SaveWithQuestionMarks << "guarded_question_cp932.txt"
        << "Shift_JIS;CRLF";
    QTest::newRow("cancel: nothing written") << Choice::Cancel << ""
                                             << "Shift_JIS;CRLF";
}

void TestEncoding::guardChoices()
{
    QFETCH(Choice, choice);
    QFETCH(QString, expectedFile);
    QFETCH(QString, encodingAfter);

    Document doc(dir->path());
    doc.files.NewDocument();
    doc.pane.replaceSelection(guardedText());
    // The caret is moved away from the first unrepresentable character, so the cancel row can show
    // that the caret is moved back.
    doc.pane.setSelection(3, 3);
    doc.prompts.saveAnswers = {inDir("out.txt")};
    doc.prompts.lossChoices = {choice};

    QCOMPARE(doc.files.SaveDocumentAs(), !expectedFile.isEmpty());
    // The new document's encoding is Shift_JIS, and the dialog names it.
    QCOMPARE(doc.prompts.lossEncodings, QStringList{QStringLiteral("Shift_JIS")});
    QCOMPARE(doc.prompts.lossShown.constFirst().characters.size(), 3);
    // 3 distinct characters, with ♥ twice, make 4 in total.
    QCOMPARE(doc.prompts.lossShown.constFirst().total, 4);
    QCOMPARE(doc.files.encoding.toString(), encodingAfter);
    if (expectedFile.isEmpty()) {
        QVERIFY(!QFile::exists(inDir("out.txt")));
        QCOMPARE(doc.modified, 1);
        // The caret stands before the 😀 of line 2.
        const qsizetype at = guardedText().indexOf(QStringLiteral("😀"));
        // Cancel selects nothing. It puts the caret at the first unrepresentable character.
        QCOMPARE(doc.pane.selection(), (EditPane::Selection{at, at}));
    } else {
        QCOMPARE(readBytes(inDir("out.txt")), readBytes(fixture(expectedFile)));
        QCOMPARE(doc.modified, 0);
        // Saved once, the question does not come back for the same text.
        doc.prompts.lossShown.clear();
        doc.prompts.lossChoices = {Choice::Cancel};
        // A UTF-8 document saves again without the dialog. A document saved with "?" meets the
        // dialog again, and Cancel now stops the save.
        QVERIFY(doc.files.SaveDocument() == (choice == Choice::SaveAsUtf8));
        QCOMPARE(doc.prompts.lossShown.size(), choice == Choice::SaveAsUtf8 ? 0 : 1);
    }
}

void TestEncoding::cancelledGuardStopsTheSaveQuestion()
{
    Document doc(dir->path());
    doc.files.NewDocument();
    doc.pane.replaceSelection(guardedText());
    doc.prompts.saveAnswers = {inDir("out.txt")};
    // Yes answers the question of whether to save before the new document. Cancel in the loss
    // dialog then stops both the save and the new document.
    doc.prompts.answers = {Answer::Yes};
    doc.prompts.lossChoices = {Choice::Cancel};
    doc.files.NewDocument();
    // The text and the dirty flag survive, and no file was written.
    QCOMPARE(doc.pane.text(), guardedText());
    QCOMPARE(doc.modified, 1);
    QCOMPARE(doc.prompts.lossShown.size(), 1);
    QVERIFY(!QFile::exists(inDir("out.txt")));

    doc.prompts.answers = {Answer::Yes};
    doc.prompts.lossChoices = {Choice::Cancel};
    // The same holds when closing: a cancelled loss dialog makes QuerySaveChanges return false.
    QVERIFY(!doc.files.QuerySaveChanges());
}

void TestEncoding::templateAndNewUseTheNewDocumentEncoding()
{
    Document doc(dir->path());
    doc.files.newDocumentEncoding = DocumentEncoding::utf8();
    doc.files.NewDocument();
    // A new document takes newDocumentEncoding.
    QCOMPARE(doc.files.encoding, DocumentEncoding::utf8());

    // A template with characters the code page lacks, saved as UTF-8 on request, comes back.
    doc.files.newDocumentEncoding = DocumentEncoding::shiftJis();
    doc.pane.replaceSelection(QStringLiteral("%Y年♥"));
    doc.prompts.lossChoices = {Choice::SaveAsUtf8};
    // The loss dialog's choice makes the template file UTF-8 even though new documents use
    // Shift_JIS.
    doc.files.SaveAsTemplate();
    QCOMPARE(readBytes(doc.files.GetTemplatePath()), QStringLiteral("%Y年♥").toUtf8());
    // Clearing the flag keeps NewDocument from asking about unsaved changes.
    doc.modified = 0;
    doc.files.NewDocument();
    // The test expects %Y to be replaced in the new text, while 年♥ is read back intact from the
    // UTF-8 template.
    QCOMPARE(doc.pane.text(), QStringLiteral("2026年♥"));
    // The document takes newDocumentEncoding, not the encoding the template file was written in.
    QCOMPARE(doc.files.encoding, DocumentEncoding::shiftJis());
}

// The answer goes to the save question that ReopenWithEncoding raises. No discards the edits and
// reopens, and Cancel keeps the document as it is.
void TestEncoding::reopenInChosenEncoding_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("reopened");

    QTest::newRow("No: reopened") << Answer::No << true;
    QTest::newRow("Cancel: nothing changes") << Answer::Cancel << false;
}

void TestEncoding::reopenInChosenEncoding()
{
    QFETCH(Answer, answer);
    QFETCH(bool, reopened);

    Document doc(dir->path());
    doc.prompts.openAnswers = {fixture("prose_eucjp.txt")};
    doc.files.OpenDocument();
    QCOMPARE(doc.files.encoding.kind, Kind::EucJp);
    doc.prompts.shown.clear();
    doc.prompts.answers = {answer};
    doc.files.ReopenWithEncoding(Kind::ShiftJis);
    // The file is dirty after opening, so the first message is always the save question for it.
    QCOMPARE(doc.prompts.shown.value(0), QStringLiteral("prose_eucjp.txt ") + resString(Str::SaveQuestion));
    // Read in the wrong code page, the bytes it lacks are told.
    QCOMPARE(doc.prompts.shown.size(), reopened ? 2 : 1);
    if (reopened)
        QVERIFY(doc.prompts.shown.at(1).contains(QStringLiteral("Shift_JIS として読めないバイト列")));
    QCOMPARE(doc.files.encoding.kind, reopened ? Kind::ShiftJis : Kind::EucJp);
    QCOMPARE(doc.pane.text() == prose(), !reopened);
    // Reopening keeps the same file path whatever the answer.
    QCOMPARE(doc.files.filePath, fixture("prose_eucjp.txt"));

    // And back: the chosen encoding reads the prose again.
    doc.prompts.answers = {Answer::No};
    doc.files.ReopenWithEncoding(Kind::EucJp);
    QCOMPARE(doc.pane.text(), prose());
    QCOMPARE(doc.files.encoding.toString(), QStringLiteral("EUC-JP;CRLF"));
}

void TestEncoding::choosingTheSaveEncodingMarksTheDocument()
{
    Document doc(dir->path());
    doc.prompts.openAnswers = {fixture("prose_utf8_lf.txt")};
    doc.files.OpenDocument();
    doc.modified = 0;
    // Choosing UTF-8 again leaves the flag at 0.
    doc.files.SetSaveEncoding(DocumentEncoding::utf8());
    QCOMPARE(doc.modified, 0);
    // A different encoding marks the document, since the next save will write different bytes.
    doc.files.SetSaveEncoding(parsed("UTF-16LE"));
    QCOMPARE(doc.modified, 1);
    // The file's line breaks go along; Shift_JIS has CR LF only.
    QCOMPARE(doc.files.encoding.toString(), QStringLiteral("UTF-16LE;LF"));
    doc.files.SetSaveEncoding(DocumentEncoding::shiftJis());
    QCOMPARE(doc.files.encoding.toString(), QStringLiteral("Shift_JIS;CRLF"));
}

// Builds main around a QCoreApplication, since the tests need no GUI.
QTEST_GUILESS_MAIN(TestEncoding)
#include "tst_encoding.moc"
