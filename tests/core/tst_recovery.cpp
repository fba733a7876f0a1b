/*
 * Exercises crash-recovery copies end to end: the encoded copy format and how damaged bytes are
 * classified, the timing rules of RecoverySchedule, how file commands keep or drop the copy on
 * disk, how RecoveryStore hands out slots and offers copies left by killed runs, and how
 * RecoveryWriter behaves when writes stall on a background thread. Session wires a MemoryPane,
 * ScriptedPrompts, FileCommands and DocumentRecovery to a clock the test moves by hand, so each
 * edit reaches the recovery schedule and each settle can remove the copy. init gives every test a
 * fresh temporary folder holding a.txt. Several tests use POSIX calls (umask, mkfifo, stat, a
 * nonblocking FIFO reader) to force owner-only files, non-regular leftovers and writes that cannot
 * finish.
 */
#include "core/base/CodePage.h"
#include "core/document/FileCommands.h"
#include "core/document/Recovery.h"
#include "support/MemoryPane.h"
#include "support/StandInPrompts.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using Answer = Prompts::Answer;
using Status = RecoveryCopy::Status;

// Picks the file command that fileCommands runs once the first copy is on disk; None checks that
// the copy simply stays.
enum class Command { None, Save, New, Open, Drop };
// Picks how namedDocumentComesBackToItsFolder gives the document its relative name before the run
// is abandoned.
enum class Naming { CommandLine, Open, Drop, SaveAs };
// These declarations let the enums, prompt answers and copies serve as QTest data columns and be
// read back with QFETCH.
Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(Naming)
Q_DECLARE_METATYPE(RecoveryCopy)

namespace {
// A file that cannot be opened yields a visible marker instead of empty bytes, so a comparison
// against the expected content fails with a readable value.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Fails the current test when the file cannot be opened for writing or when fewer bytes than given
// reach it.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Builds the reference copy: an absolute name by default, Japanese text with a CRLF break and a
// fixed time, which leftCopyAnswers expects to see formatted in the question.
RecoveryCopy sampleCopy(const QString& name = QStringLiteral("/home/me/日記.txt"))
{
    RecoveryCopy copy;
    copy.text = QStringLiteral("今日の記事\r\nsecond line");
    copy.name = name;
    copy.time = QDateTime(QDate(2026, 12, 8), QTime(9, 5, 42));
    return copy;
}

// The schedule rows show what these are: a copy falls due 3000 ms after the last change, at most
// 30000 ms after the first unsaved change while typing goes on, and 10000 ms after a failed write.
constexpr RecoverySchedule::Timing timing{3000, 30000, 10000};
// Upper bound for every wait on the writer thread and for draining a FIFO, so a hung write fails
// the test instead of hanging it.
constexpr int WriterDeadlineMs = 10000;
} // namespace

// One document on an in-memory pane with its recovery copy in `folder`, on a clock the
// test moves by hand.
struct Session {
    // Members start in declaration order, so store and files exist before recovery takes them;
    // recovery's two clocks read `now` and `prompts.now` through `this`, so moving either field
    // moves what recovery sees.
    explicit Session(const QString& folder)
        : store(folder), files(pane, prompts, modified, folder),
          recovery(store, files, pane, {[this] { return now; }, [this] { return prompts.now; }}, timing)
    {
        // The result is not checked here; tests that depend on it ask isOpen, and the
        // unwritable-folder test expects it to be false.
        store.open();
        // Each edit marks the document modified and tells recovery, which is how the schedule
        // learns of every change.
        pane.setChangeHandler([this] {
            modified = 1;
            recovery.changed();
        });
        // When FileCommands reports that the changes settled, as after a save, recovery is told so
        // it can drop the copy.
        files.changesSettled = [this] { recovery.settled(); };
        // Tests compare the window title against the document name followed by this suffix.
        files.titleSuffix = QStringLiteral("- クモリアル");
    }
    // Collapses the selection to the end before replacing, so every call appends to the text.
    void type(const QString& text)
    {
        pane.setSelection(pane.length(), pane.length());
        pane.replaceSelection(text);
    }
    // Moves the clock on and lets a copy that fell due reach the disk.
    void wait(qint64 ms)
    {
        // Moves the clock first and ticks afterwards, so a copy due at the new time is submitted;
        // waiting for the writer then makes the file's presence checkable at once. A writer that
        // never finishes aborts the whole run with qFatal.
        now += ms;
        recovery.tick();
        if (!recovery.waitForWriter(WriterDeadlineMs))
            qFatal("the recovery writer did not finish within %d ms", WriterDeadlineMs);
    }
    bool hasCopy() const { return QFileInfo::exists(store.copyPath()); }
    // Gives an empty optional when the file is missing or damaged; callers dereference it straight
    // away, so they call it only where a copy must exist.
    std::optional<RecoveryCopy> copyOnDisk() const
    {
        return RecoveryCopy::decode(readBytes(store.copyPath())).copy;
    }

    // Milliseconds on the hand-moved clock; only wait and direct assignments change it.
    qint64 now = 1000;
    MemoryPane pane;
    ScriptedPrompts prompts;
    int modified = 0;
    // Declared before files and recovery because both are built from it in the constructor.
    RecoveryStore store;
    FileCommands files;
    DocumentRecovery recovery;
};

class TestRecovery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void copyRoundTrip_data();
    void copyRoundTrip();
    void damagedCopy_data();
    void damagedCopy();
    void schedule_data();
    void schedule();
    void fileCommands_data();
    void fileCommands();
    void copyFollowsTheTextAndName();
    void encodingTravelsWithTheCopy();
    void untitledPostLinkTravelsWithTheCopy();
    void leftCopyAnswers_data();
    void leftCopyAnswers();
    void badCopyIsSetAside_data();
    void badCopyIsSetAside();
    void runningCopyIsNeverTaken();
    void copiesLeftInFreeSlots_data();
    void copiesLeftInFreeSlots();
    void recoveryFilesAreOwnerOnly_data();
    void recoveryFilesAreOwnerOnly();
    void namedDocumentComesBackToItsFolder_data();
    void namedDocumentComesBackToItsFolder();
    void restoreGivesBackAModifiedDocument_data();
    void restoreGivesBackAModifiedDocument();
    void failedWritesAreRetriedSilently();
    void unwritableFolderLeavesEditingAlone();
    void newerCopyReplacesAWaitingOne();
    void removalIsNeverOvertakenByAWrite();
    void settlingDuringAWriteLeavesNoCopy();
    void exitIsNotHeldByAStuckWrite();

private:
    // Recreated by init before each test, so every test starts from an empty folder holding only
    // a.txt.
    std::unique_ptr<QTemporaryDir> dir;
    QString inDir(const QString& name) const { return dir->filePath(name); }
};

void TestRecovery::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // Content that Open and Drop tests load and later compare against.
    writeBytes(inDir("a.txt"), "file a");
}

// Rows cover an untitled copy, a name holding line breaks, blank lines and header-like text, a
// lone CR, a NUL and a character outside the BMP in the text, the largest text a pane holds, a
// null time, a post link with header-like text, and ignored proofreading places.
void TestRecovery::copyRoundTrip_data()
{
    QTest::addColumn<RecoveryCopy>("copy");
    QTest::newRow("named, Japanese") << sampleCopy();
    QTest::newRow("untitled, empty") << sampleCopy(QString());
    RecoveryCopy odd = sampleCopy(QStringLiteral("/tmp/a\nname=b%20\n\nc.txt"));
    odd.text = QStringLiteral("lone\rCR, \n LF, NUL \0 and 😀").replace(u'\0', QChar(0));
    QTest::newRow("line breaks and escapes in name and text") << odd;
    RecoveryCopy full = sampleCopy();
    // Fills the pane up to EditPane::TextLimit characters, the largest text a copy can carry.
    full.text = QString(EditPane::TextLimit, u'字');
    QTest::newRow("a full pane") << full;
    RecoveryCopy other = sampleCopy();
    other.encoding = QStringLiteral("UTF-8 BOM");
    // A null time must decode back to a null time, not to a default date.
    other.time = {};
    QTest::newRow("another encoding, no time") << other;
    RecoveryCopy linked = sampleCopy(QString());
    linked.post = QStringLiteral("Post=12&Title=%0A\nlength=0\n\nsha256=x&=%");
    QTest::newRow("untitled, tied to a post, line breaks in its link") << linked;
    RecoveryCopy ignoring = sampleCopy();
    ignoring.ignoredPlaces = {QStringLiteral("ra-nuki:4:8:0123456789abcdef"),
                              QStringLiteral("repeated-word:0:2:fedcba9876543210")};
    QTest::newRow("with ignored proofreading places") << ignoring;
}

// Encodes then decodes, and checks every field separately so a failure names the one that did not
// survive.
void TestRecovery::copyRoundTrip()
{
    QFETCH(RecoveryCopy, copy);
    const ParsedRecoveryCopy parsed = RecoveryCopy::decode(copy.encode());
    QCOMPARE(int(parsed.status), int(Status::Read));
    QVERIFY(parsed.copy);
    QCOMPARE(parsed.copy->text, copy.text);
    QCOMPARE(parsed.copy->name, copy.name);
    QCOMPARE(parsed.copy->encoding, copy.encoding);
    QCOMPARE(parsed.copy->time, copy.time);
    QCOMPARE(parsed.copy->post, copy.post);
    // A copy tied to no post has no key for it: older readers see nothing new.
    QCOMPARE(copy.encode().contains("\npost="), !copy.post.isEmpty());
    QCOMPARE(parsed.copy->ignoredPlaces, copy.ignoredPlaces);
    // The key stays out of a copy without ignored places, as older copies were written.
    QCOMPARE(copy.encode().contains("\nignored="), !copy.ignoredPlaces.isEmpty());
}

// The encoding has a header ending at the first blank line, a first line with the format version,
// and keys for the body's length and its SHA-256; each row damages one of these and names the
// status expected.
void TestRecovery::damagedCopy_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");

    const QByteArray good = sampleCopy().encode();
    // Index of the first "\n\n", the end of the header, used to cut the bytes inside it or just
    // after it.
    const qsizetype headerEnd = good.indexOf("\n\n");
    QTest::newRow("empty file") << QByteArray() << int(Status::Truncated);
    QTest::newRow("cut in the first line") << good.left(10) << int(Status::Truncated);
    QTest::newRow("cut in the header") << good.left(headerEnd - 3) << int(Status::Truncated);
    // Keeps both newlines that end the header but no body byte, so the length key promises more
    // than is present.
    QTest::newRow("cut after the header") << good.left(headerEnd + 2) << int(Status::Truncated);
    QTest::newRow("last byte missing") << good.chopped(1) << int(Status::Truncated);
    QTest::newRow("a byte more") << good + 'x' << int(Status::Junk);
    QByteArray flipped = good;
    // Flips the lowest bit of a byte near the end, inside the body: the length still fits, so only
    // the checksum can catch it, and a checksum mismatch counts as Junk, not Truncated.
    flipped[flipped.size() - 3] = char(flipped[flipped.size() - 3] ^ 0x01);
    QTest::newRow("one body bit flipped") << flipped << int(Status::Junk);
    QTest::newRow("zeros") << QByteArray(4096, '\0') << int(Status::Junk);
    QTest::newRow("a document, not a copy") << QByteArray("Hello\r\nblog\r\n") << int(Status::Junk);
    QByteArray newer = good;
    newer.replace("recovery 1\n", "recovery 2\n");
    QTest::newRow("newer format") << newer << int(Status::NewerFormat);
    QByteArray noVersion = good;
    noVersion.replace("recovery 1\n", "recovery x\n");
    QTest::newRow("no version") << noVersion << int(Status::Junk);
    QByteArray longer = good;
    // Puts a digit before the declared length, so a length of 40 would read 140: the declared body
    // is longer than the bytes present, which is reported as Truncated.
    longer.replace("length=", "length=1");
    QTest::newRow("length larger than the body") << longer << int(Status::Truncated);
    QByteArray noHash = good;
    // Renaming the checksum key leaves the copy without one, which is Junk rather than a copy read
    // without checking.
    noHash.replace("sha256=", "sha1=");
    QTest::newRow("no checksum") << noHash << int(Status::Junk);
    QByteArray badLine = good;
    badLine.replace("encoding=", "encoding");
    QTest::newRow("header line without =") << badLine << int(Status::Junk);
}

// Whatever the status, a damaged input must never yield a copy.
void TestRecovery::damagedCopy()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    const ParsedRecoveryCopy parsed = RecoveryCopy::decode(bytes);
    QCOMPARE(int(parsed.status), status);
    QVERIFY(!parsed.copy);
}

// Each row replays its steps on a fresh schedule using the timing constants, asserting due or not
// due at the given times.
void TestRecovery::schedule_data()
{
    // Steps: "c T" a change at T ms, "s" a copy submitted, "w" written, "f T" failed at T,
    // "d T" / "n T" due or not due at T.
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("nothing changed") << QStringList{"n 0", "n 100000"};
    // Changes at 0 and 1000: the pause counts from the last change, so 3999 is not due and 4000 =
    // 1000 + 3000 is.
    QTest::newRow("due a pause after the last change")
        << QStringList{"c 0", "c 1000", "n 3999", "d 4000", "d 9000"};
    // Once written, nothing is due even much later; the change at 61000 becomes due only at 64000
    // = 61000 + 3000.
    QTest::newRow("written: not due until the next change")
        << QStringList{"c 0", "d 3000", "s", "n 3000", "w", "n 60000", "c 61000", "n 63999", "d 64000"};
    // A change at 3500 during the write is never due while the copy is in flight; after the write
    // it is due at 6500 = 3500 + 3000, not at 6499.
    QTest::newRow("a change while the copy is written is due after it")
        << QStringList{"c 0", "s", "c 3500", "n 6500", "w", "n 6499", "d 6500"};
    // While a copy is in flight no second one is due, even 40000 ms on; once written, the change
    // at 1000 is due at once.
    QTest::newRow("written meanwhile: no second copy in flight")
        << QStringList{"c 0", "s", "c 1000", "n 40000", "w", "d 40000"};
    // Changes every 1000 ms from 0 to 29000, each checked 999 ms later: the gaps never reach the
    // 3000 ms pause, so only the 30000 ms interval from the first change makes 30000 due.
    QStringList typing;
    for (int t = 0; t < 30000; t += 1000)
        typing << QStringLiteral("c %1").arg(t) << QStringLiteral("n %1").arg(t + 999);
    typing << "c 30000"
           << "d 30000";
    QTest::newRow("typing without pause: due after the interval") << typing;
    // A failure at 3000 is not due at the same moment, and the change at 5000 cannot make it due
    // at 8000 by the pause; it waits for 13000 = 3000 + 10000.
    QTest::newRow("failed: retried after the retry delay")
        << QStringList{"c 0", "d 3000", "s", "f 3000", "n 3000", "c 5000", "n 12999", "d 13000"};
    // A failed copy stays due after the retry delay even with no new change; once that retry is
    // written nothing is due any more.
    QTest::newRow("failed with no change since: still due")
        << QStringList{"c 0", "s", "f 3000", "n 12999", "d 13000", "s", "w", "n 100000"};
    // The change at 0 went out with the copy that failed at 2000, so the interval counts from 0:
    // with changes every 2000 ms from 13000 to 29000 the pause never elapses, 29999 is not due and
    // 30000 is.
    QStringList lost{"c 0", "s", "c 2000", "f 2000"};
    for (int t = 13000; t < 30000; t += 2000)
        lost << QStringLiteral("c %1").arg(t);
    lost << "n 29999"
         << "d 30000";
    QTest::newRow("failed: the interval counts from the first change lost") << lost;
    // Clearing the schedule while a copy is in flight leaves nothing due; a later change follows
    // the normal pause, 100000 + 3000.
    QTest::newRow("cleared while in flight")
        << QStringList{"c 0", "s", "x", "n 100000", "c 100000", "d 103000"};
}

// Steps are a letter, a space and a time; steps without a time parse the empty rest as 0, which
// those steps ignore.
void TestRecovery::schedule()
{
    QFETCH(QStringList, steps);
    RecoverySchedule s(timing);
    for (const QString& step : steps) {
        const qint64 t = step.mid(2).toLongLong();
        switch (step.at(0).unicode()) {
        case 'c':
            s.changed(t);
            break;
        case 's':
            s.submitted();
            break;
        case 'w':
            s.written();
            break;
        case 'x':
            s.clear();
            break;
        case 'f':
            s.failed(t);
            break;
        case 'd':
        case 'n':
            // A "d" step expects isDue to be true and an "n" step expects it false; the step text
            // is the failure message.
            QVERIFY2(s.isDue(t) == (step.at(0) == u'd'), qPrintable(step));
            break;
        default:
            QFAIL(qPrintable(step));
        }
    }
}

// Columns: whether the document has a path, the command to run, the answers to the save-changes
// question, whether file dialogs return a path, and whether the copy must still be on disk
// afterwards.
void TestRecovery::fileCommands_data()
{
    QTest::addColumn<bool>("named");
    QTest::addColumn<Command>("command");
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<bool>("chooseFile");
    QTest::addColumn<bool>("copyKept");

    const QList<Answer> none;
    QTest::newRow("no command") << true << Command::None << none << false << true;
    QTest::newRow("Save") << true << Command::Save << none << false << false;
    QTest::newRow("Save untitled, Save As cancelled") << false << Command::Save << none << false << true;
    QTest::newRow("Save untitled, Save As to a name") << false << Command::Save << none << true << false;
    QTest::newRow("New, No") << true << Command::New << QList{Answer::No} << false << false;
    QTest::newRow("New, Yes and saved") << true << Command::New << QList{Answer::Yes} << false << false;
    QTest::newRow("New, Cancel") << true << Command::New << QList{Answer::Cancel} << false << true;
    QTest::newRow("New untitled, Yes, Save As cancelled")
        << false << Command::New << QList{Answer::Yes} << false << true;
    QTest::newRow("Open, No, a file") << true << Command::Open << QList{Answer::No} << true << false;
    // The text is still in the pane: its copy stays.
    QTest::newRow("Open, No, dialog cancelled")
        << true << Command::Open << QList{Answer::No} << false << true;
    QTest::newRow("Open, Cancel") << true << Command::Open << QList{Answer::Cancel} << true << true;
    // Dropping a file and answering No replaces the document, so its copy is removed.
    QTest::newRow("Drop, No") << true << Command::Drop << QList{Answer::No} << false << false;
    QTest::newRow("Drop, Cancel") << true << Command::Drop << QList{Answer::Cancel} << false << true;
}

void TestRecovery::fileCommands()
{
    QFETCH(bool, named);
    QFETCH(Command, command);
    QFETCH(QList<Answer>, answers);
    QFETCH(bool, chooseFile);
    QFETCH(bool, copyKept);

    // The file that Open and Drop load in place of the document.
    writeBytes(inDir("b.txt"), "file b");
    Session s(dir->path());
    QVERIFY(s.store.isOpen());
    if (named) {
        s.files.filePath = inDir("doc.txt");
        s.files.fileTitle = QStringLiteral("doc.txt");
    }
    s.type(QStringLiteral("書きかけ"));
    // From the edit at 1000, 2999 ms later the pause has not yet passed; one more millisecond
    // makes it 3000 and the copy is written.
    s.wait(2999);
    QVERIFY2(!s.hasCopy(), "written before the typing paused");
    s.wait(1);
    QVERIFY2(s.hasCopy(), "not written once the typing paused");

    s.prompts.answers = answers;
    // Without a chosen file the dialogs return nothing, which counts as cancelled.
    if (chooseFile) {
        s.prompts.openAnswers = {inDir("b.txt")};
        s.prompts.saveAnswers = {inDir("saved.txt")};
    }
    switch (command) {
    case Command::None:
        break;
    case Command::Save:
        s.files.SaveDocument();
        break;
    case Command::New:
        s.files.NewDocument();
        break;
    case Command::Open:
        s.files.OpenDocument();
        break;
    case Command::Drop:
        s.files.OpenDroppedFile({inDir("b.txt")});
        break;
    }
    QCOMPARE(s.hasCopy(), copyKept);
    if (copyKept)
        QCOMPARE(s.copyOnDisk()->text, QStringLiteral("書きかけ"));
    // A copy that went comes back only with the next edit.
    s.wait(60000);
    QCOMPARE(s.hasCopy(), copyKept);
    // Whatever the command did, an edit followed by the pause writes a copy matching the pane's
    // current text.
    s.type(QStringLiteral("。"));
    s.wait(3000);
    QVERIFY(s.hasCopy());
    QCOMPARE(s.copyOnDisk()->text, s.pane.text());
}

// An untitled copy has an empty name and the default encoding, and its time comes from the
// prompts' clock, not from the schedule clock.
void TestRecovery::copyFollowsTheTextAndName()
{
    Session s(dir->path());
    s.type(QStringLiteral("一"));
    s.wait(3000);
    QCOMPARE(s.copyOnDisk()->name, QString());
    QCOMPARE(s.copyOnDisk()->encoding, QStringLiteral("Shift_JIS;CRLF"));
    QCOMPARE(s.copyOnDisk()->time, s.prompts.now);

    // Typing on without a pause still gets a fresh copy every 30 s.
    for (int second = 1; second < 30; ++second) {
        s.type(QString::number(second % 10));
        s.wait(1000);
        QCOMPARE(s.copyOnDisk()->text, QStringLiteral("一"));
    }
    s.type(QStringLiteral("終"));
    s.wait(1000);
    QCOMPARE(s.copyOnDisk()->text, s.pane.text());

    // No discards the unsaved text, the opened file becomes the document, and its next copy
    // carries the file's absolute path and its text with the addition.
    s.prompts.openAnswers = {inDir("a.txt")};
    s.prompts.answers = {Answer::No};
    s.files.OpenDocument();
    s.type(QStringLiteral("追記"));
    s.wait(3000);
    QCOMPARE(s.copyOnDisk()->name, inDir("a.txt"));
    QCOMPARE(s.copyOnDisk()->text, QStringLiteral("file a追記"));
}

// The shown name is the file name for named copies and the untitled name otherwise; a relative
// name gets the question without a folder because its folder is unknown.
void TestRecovery::leftCopyAnswers_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shownName");
    QTest::newRow("Yes, named") << Answer::Yes << "/home/me/日記.txt"
                                << "日記.txt";
    // An older run kept a command-line name as typed: its folder is unknown.
    QTest::newRow("Yes, a name kept relative") << Answer::Yes << "日記.txt"
                                               << "日記.txt";
    QTest::newRow("Yes, untitled") << Answer::Yes << ""
                                   << "無題";
    QTest::newRow("No") << Answer::No << "/home/me/日記.txt"
                        << "日記.txt";
    // A box closed without an answer keeps the copy aside as No does.
    QTest::newRow("closed") << Answer::Cancel << ""
                            << "無題";
}

// A first store writes a copy and goes out of scope without removing it, standing in for a killed
// run; a second store on the same folder then finds it.
void TestRecovery::leftCopyAnswers()
{
    QFETCH(Answer, answer);
    QFETCH(QString, name);
    QFETCH(QString, shownName);

    const RecoveryCopy left = sampleCopy(name);
    // Lets the test tell a backup this run made from one left earlier.
    writeBytes(inDir("Kumorial.recovery.bak"), "an earlier backup");
    {
        RecoveryStore crashed(dir->path());
        QVERIFY(crashed.open());
        QVERIFY(crashed.write(left));
    }
    // The exact bytes left behind, compared afterwards to show whether the copy stayed in place or
    // moved to the backup.
    const QByteArray bytes = readBytes(inDir("Kumorial.recovery"));

    RecoveryStore store(dir->path());
    QVERIFY(store.open());
    ScriptedPrompts prompts;
    prompts.answers = {answer};
    const std::optional<RecoveryCopy> taken = store.takeLeftCopy(prompts);
    QCOMPARE(prompts.shown.size(), 1);
    // Absolute names get the question that includes the copy's folder; other names get the plain
    // question.
    if (QFileInfo(name).isAbsolute())
        QCOMPARE(
            prompts.shown[0],
            resString(Str::RecoveryNamed).arg(shownName, "2026/12/08 09:05", QFileInfo(name).absolutePath()));
    else
        QCOMPARE(prompts.shown[0], resString(Str::RecoveryQuestion).arg(shownName, "2026/12/08 09:05"));

    // Yes hands back the copy and leaves its file untouched, so a crash before the next write
    // loses nothing, and the earlier backup stays. No or a closed box moves the copy over the
    // backup.
    if (answer == Answer::Yes) {
        QVERIFY(taken);
        QCOMPARE(*taken, left);
        QCOMPARE(readBytes(store.copyPath()), bytes);
        QCOMPARE(readBytes(store.backupPath()), QByteArray("an earlier backup"));
    } else {
        QVERIFY(!taken);
        QVERIFY(!QFileInfo::exists(store.copyPath()));
        QCOMPARE(readBytes(store.backupPath()), bytes);
        // The next start asks nothing.
        QVERIFY(!store.takeLeftCopy(prompts));
        QCOMPARE(prompts.shown.size(), 1);
    }
}

// The "<folder>" and "<fifo>" rows are markers: the test body creates a folder or a FIFO at the
// copy's path instead of writing those bytes.
void TestRecovery::badCopyIsSetAside_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray good = sampleCopy().encode();
    QTest::newRow("truncated") << good.left(good.size() / 2);
    QTest::newRow("junk") << QByteArray("\x89PNG\r\n\x1a\n junk");
    QTest::newRow("empty") << QByteArray();
    QByteArray newer = good;
    newer.replace("recovery 1\n", "recovery 7\n");
    QTest::newRow("newer format") << newer;
    // One byte over RecoveryStore::MaxFileSize, so the size check alone rejects it.
    QTest::newRow("too large") << QByteArray(RecoveryStore::MaxFileSize + 1, 'x');
    QTest::newRow("a folder") << QByteArray("<folder>");
    QTest::newRow("a FIFO") << QByteArray("<fifo>");
}

void TestRecovery::badCopyIsSetAside()
{
    QFETCH(QByteArray, bytes);
    const QString path = inDir("Kumorial.recovery");
    // Markers create non-regular files; every other row is written as a regular file.
    if (bytes == "<folder>")
        QVERIFY(QDir(dir->path()).mkdir("Kumorial.recovery"));
    else if (bytes == "<fifo>")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        writeBytes(path, bytes);
    // An older bad file that setting aside must replace.
    writeBytes(inDir("Kumorial.recovery.bad"), "an earlier bad file");

    RecoveryStore store(dir->path());
    QVERIFY(store.open());
    ScriptedPrompts prompts;
    prompts.answers = {Answer::Ok};
    // A bad leftover is offered as no copy: one message naming the bad path is shown, and the copy
    // path is emptied.
    QVERIFY(!store.takeLeftCopy(prompts));
    QCOMPARE(prompts.shown,
             QStringList{resString(Str::RecoverySetAside).arg(QDir::toNativeSeparators(store.badPath()))});
    QVERIFY(!QFileInfo::exists(path));
    // Only rows written as regular files can be compared byte for byte; both marker rows start
    // with '<', while the junk row starts with another byte.
    if (!bytes.startsWith('<'))
        QCOMPARE(readBytes(store.badPath()), bytes);

    // Set aside once: the next start asks nothing and copies go to the usual place.
    QVERIFY(!store.takeLeftCopy(prompts));
    QCOMPARE(prompts.shown.size(), 1);
    // Writing afterwards uses the usual path, which decodes back to the copy just written.
    QVERIFY(store.write(sampleCopy()));
    QCOMPARE(RecoveryCopy::decode(readBytes(path)).copy, std::optional(sampleCopy()));
}

// A second store on the same folder never offers the copy of a store still running, and its writes
// and removal touch only its own slot.
void TestRecovery::runningCopyIsNeverTaken()
{
    RecoveryStore first(dir->path());
    QVERIFY(first.open());
    QVERIFY(first.write(sampleCopy()));

    RecoveryStore second(dir->path());
    QVERIFY(second.open());
    QVERIFY(second.copyPath() != first.copyPath());
    ScriptedPrompts prompts;
    QVERIFY(!second.takeLeftCopy(prompts));
    QVERIFY(prompts.shown.isEmpty());
    QVERIFY(second.write(sampleCopy(QString())));
    second.remove();
    QCOMPARE(RecoveryCopy::decode(readBytes(first.copyPath())).copy, std::optional(sampleCopy()));

    // Every slot taken: the last copy of the program keeps no copies at all.
    std::vector<std::unique_ptr<RecoveryStore>> others;
    // The second store still holds its slot after remove, so first, second and the SlotCount - 2
    // stores made here fill every slot.
    for (int i = 2; i < RecoveryStore::SlotCount; ++i) {
        others.push_back(std::make_unique<RecoveryStore>(dir->path()));
        QVERIFY(others.back()->open());
    }
    RecoveryStore last(dir->path());
    // With no free slot, open fails, writes fail, nothing is offered, and remove leaves the first
    // store's copy in place.
    QVERIFY(!last.open());
    QVERIFY(!last.write(sampleCopy()));
    QVERIFY(!last.takeLeftCopy(prompts));
    last.remove();
    QVERIFY(QFileInfo::exists(first.copyPath()));
}

// Rows list copies left in slots, slots held by running copies, and the scripted answers, then the
// expected restored slot, question count and whether copies still wait.
void TestRecovery::copiesLeftInFreeSlots_data()
{
    // Slots holding a copy, slots a running copy holds, the answers, then: the slot whose
    // copy comes back (-1: none), the questions asked, and whether copies still wait.
    QTest::addColumn<QList<int>>("left");
    QTest::addColumn<QList<int>>("held");
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<int>("restored");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("waiting");

    QTest::newRow("a killed second copy, Yes")
        << QList{1} << QList<int>() << QList{Answer::Yes} << 1 << 1 << false;
    QTest::newRow("a killed second copy, No")
        << QList{1} << QList<int>() << QList{Answer::No} << -1 << 1 << false;
    QTest::newRow("ours first, No, then the other, Yes")
        << QList{0, 2} << QList<int>() << QList{Answer::No, Answer::Yes} << 2 << 2 << false;
    QTest::newRow("Yes to the first: the other waits for another window")
        << QList{0, 2} << QList<int>() << QList{Answer::Yes} << 0 << 1 << true;
    QTest::newRow("No to all") << QList{0, 3, 7} << QList<int>() << QList{Answer::No, Answer::No, Answer::No}
                               << -1 << 3 << false;
    QTest::newRow("a running copy's slot is passed over")
        << QList{1, 2} << QList{1} << QList{Answer::Yes} << 2 << 1 << false;
}

// Slot 0 is the bare file name and slot N adds ".N"; the suffix adds ".lock" or ".bak" to either.
void TestRecovery::copiesLeftInFreeSlots()
{
    QFETCH(QList<int>, left);
    QFETCH(QList<int>, held);
    QFETCH(QList<Answer>, answers);
    QFETCH(int, restored);
    QFETCH(int, questions);
    QFETCH(bool, waiting);

    const auto slotFile = [this](int slot, const char* suffix = "") {
        return inDir(QStringLiteral("Kumorial.recovery") +
                     (slot > 0 ? u'.' + QString::number(slot) : QString()) + QLatin1String(suffix));
    };
    const auto copyOf = [](int slot) { return sampleCopy(QStringLiteral("/home/me/%1.txt").arg(slot)); };
    for (int slot : left)
        writeBytes(slotFile(slot), copyOf(slot).encode());
    // Each held lock marks a slot as belonging to a running copy of the program.
    std::vector<std::unique_ptr<QLockFile>> running;
    for (int slot : held) {
        running.push_back(std::make_unique<QLockFile>(slotFile(slot, ".lock")));
        QVERIFY(running.back()->tryLock(0));
    }

    RecoveryStore store(dir->path());
    QVERIFY(store.open());
    // Slot 0 is free in every row, so the new store takes it.
    QCOMPARE(store.copyPath(), slotFile(0));
    ScriptedPrompts prompts;
    prompts.answers = answers;
    const std::optional<RecoveryCopy> taken = store.takeLeftCopy(prompts);
    // One question each, in the order of the slots, none for a running copy's.
    QList<int> offered;
    for (int slot : left)
        if (!held.contains(slot))
            offered << slot;
    QCOMPARE(prompts.shown.size(), questions);
    // Each question names its slot's document name in corner brackets, which shows the questions
    // came in slot order.
    for (qsizetype i = 0; i < questions; ++i)
        QVERIFY2(prompts.shown[i].contains(QStringLiteral("「%1.txt」").arg(offered[i])),
                 qPrintable(prompts.shown[i]));
    QCOMPARE(taken.has_value(), restored >= 0);
    if (taken) {
        QCOMPARE(*taken, copyOf(restored));
        // It is our copy now: where the edits go, and what a normal end removes.
        QCOMPARE(RecoveryCopy::decode(readBytes(store.copyPath())).copy, std::optional(copyOf(restored)));
        // A copy taken from another slot now lives in slot 0's file, so its own slot file must be
        // gone.
        if (restored != 0)
            QVERIFY(!QFileInfo::exists(slotFile(restored)));
    }
    for (int slot : left) {
        if (slot == restored)
            continue;
        // A slot asked about and answered No must have moved to its backup; slot 0 is the one
        // exception when a later Yes wrote the restored copy back into it.
        if (offered.indexOf(slot) >= 0 && offered.indexOf(slot) < questions) {
            // No keeps it as its slot's backup; ours then holds the copy restored after it.
            if (slot != 0 || !taken)
                QVERIFY(!QFileInfo::exists(slotFile(slot)));
            QCOMPARE(RecoveryCopy::decode(readBytes(slotFile(slot, ".bak"))).copy,
                     std::optional(copyOf(slot)));
        } else {
            QCOMPARE(RecoveryCopy::decode(readBytes(slotFile(slot))).copy, std::optional(copyOf(slot)));
        }
    }
    QCOMPARE(store.hasLeftCopies(), waiting);
    // A running copy's lock is never taken from it.
    for (const auto& lock : running)
        QVERIFY(lock->isLocked());
}

void TestRecovery::recoveryFilesAreOwnerOnly_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("a new copy") << "copy";
    QTest::newRow("a copy over a readable one an older run left") << "copy over";
    QTest::newRow("a copy from the writer's thread") << "writer";
    QTest::newRow("the backup after No") << "backup";
    QTest::newRow("the bad file set aside") << "bad";
    QTest::newRow("a copy taken over from another slot") << "taken over";
}

void TestRecovery::recoveryFilesAreOwnerOnly()
{
    QFETCH(QString, file);
    // A umask that lets everyone read what is created: the copy must still be private.
    const mode_t oldMask = ::umask(022);
    const auto restoreMask = qScopeGuard([oldMask] { ::umask(oldMask); });
    // Leftovers get mode 0644 so the checks show that overwriting, backing up, setting aside or
    // taking over also narrows the permissions.
    const auto readableLeftover = [](const QString& path, const QByteArray& bytes) {
        writeBytes(path, bytes);
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup | QFileDevice::ReadOther));
    };

    QString path;
    RecoveryStore store(dir->path());
    QVERIFY(store.open());
    ScriptedPrompts prompts;
    // The store opened above already holds slot 0, so the Session's own store takes another slot;
    // its path is read from s.store for that reason.
    if (file == u"writer") {
        Session s(dir->path());
        s.type(QStringLiteral("秘密の下書き"));
        s.wait(3000);
        path = s.store.copyPath();
    } else if (file == u"copy") {
        QVERIFY(store.write(sampleCopy()));
        path = store.copyPath();
    } else if (file == u"copy over") {
        readableLeftover(store.copyPath(), "an older copy");
        QVERIFY(store.write(sampleCopy()));
        path = store.copyPath();
    } else if (file == u"backup") {
        readableLeftover(store.copyPath(), sampleCopy().encode());
        prompts.answers = {Answer::No};
        QVERIFY(!store.takeLeftCopy(prompts));
        path = store.backupPath();
    } else if (file == u"bad") {
        readableLeftover(store.copyPath(), "junk");
        prompts.answers = {Answer::Ok};
        QVERIFY(!store.takeLeftCopy(prompts));
        path = store.badPath();
    } else {
        // A copy in slot 3 answered Yes is moved into this store's slot file, whose mode must be
        // owner-only too.
        readableLeftover(inDir("Kumorial.recovery.3"), sampleCopy().encode());
        prompts.answers = {Answer::Yes};
        QVERIFY(store.takeLeftCopy(prompts));
        path = store.copyPath();
    }
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Masking with 07777 also checks the setuid, setgid and sticky bits, so exactly read and write
    // for the owner pass.
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
}

void TestRecovery::namedDocumentComesBackToItsFolder_data()
{
    QTest::addColumn<Naming>("namedBy");
    QTest::newRow("command line") << Naming::CommandLine;
    QTest::newRow("Open") << Naming::Open;
    QTest::newRow("drop") << Naming::Drop;
    QTest::newRow("Save As") << Naming::SaveAs;
}

// A document named relative to one working folder, its copy left by a killed run, and a
// start from another working folder that holds a file of the same name.
void TestRecovery::namedDocumentComesBackToItsFolder()
{
    QFETCH(Naming, namedBy);
    // The working folder is process-wide; the guard puts it back so later tests resolve relative
    // paths as before.
    const QString startFolder = QDir::currentPath();
    const auto backHome = qScopeGuard([startFolder] { QDir::setCurrent(startFolder); });
    QVERIFY(QDir(dir->path()).mkdir("A"));
    QVERIFY(QDir(dir->path()).mkdir("B"));
    const QString inA = inDir("A/entry.txt"), inB = inDir("B/entry.txt");
    writeBytes(inA, "old text");
    writeBytes(inB, "an unrelated file");
    const QString relative = QStringLiteral("entry.txt");

    // Relative names in the killed session resolve against A, which also holds the same name's
    // file in B to catch a wrong folder.
    QVERIFY(QDir::setCurrent(inDir("A")));
    {
        // The session is left without saving, so its copy stays on disk for the next session.
        Session killed(dir->path());
        Session& s = killed;
        s.prompts.answers = {Answer::No};
        switch (namedBy) {
        case Naming::CommandLine:
            s.files.ChooseStartupDocument({relative});
            break;
        case Naming::Open:
            s.prompts.openAnswers = {relative};
            s.files.OpenDocument();
            break;
        case Naming::Drop:
            s.files.OpenDroppedFile({relative});
            break;
        case Naming::SaveAs:
            s.pane.setText(QStringLiteral("old text"));
            s.prompts.saveAnswers = {relative};
            QVERIFY(s.files.SaveDocumentAs());
            break;
        }
        // The path is stored absolute while the title keeps the name as given.
        QCOMPARE(s.files.filePath, inA);
        QCOMPARE(s.files.fileTitle, relative);
        QCOMPARE(s.prompts.title, QStringLiteral("entry.txt - クモリアル"));
        s.type(QStringLiteral("、追記"));
        s.wait(3000);
        QCOMPARE(s.copyOnDisk()->name, inA);
    }

    // The second start runs from B, where a relative name would resolve to the unrelated file.
    QVERIFY(QDir::setCurrent(inDir("B")));
    Session s(dir->path());
    s.prompts.answers = {Answer::Yes};
    const std::optional<RecoveryCopy> copy = s.store.takeLeftCopy(s.prompts);
    QVERIFY(copy);
    QCOMPARE(s.prompts.shown.size(), 1);
    // The question tells the two files of the same name apart.
    QVERIFY2(s.prompts.shown[0].contains(QDir::toNativeSeparators(inDir("A"))),
             qPrintable(s.prompts.shown[0]));
    // Restores into the new session with no startup file, so the copy's own absolute name decides
    // where the document goes.
    s.recovery.restore(*copy, FileCommands::startupFile({}), s.prompts);
    QCOMPARE(s.prompts.title, QStringLiteral("entry.txt - クモリアル"));
    // Saving writes the restored text through the code page into A's file and leaves B's file as
    // it was.
    QVERIFY(s.files.SaveDocument());
    QCOMPARE(readBytes(inA), CodePage::fromUnicode(QStringLiteral("old text、追記")));
    QCOMPARE(readBytes(inB), QByteArray("an unrelated file"));
}

// The copy records the document's encoding as a string, and restoring applies it when it is known.
void TestRecovery::encodingTravelsWithTheCopy()
{
    const QString utf8 = QStringLiteral("UTF-8;BOM;LF");
    {
        Session s(dir->path());
        s.files.encoding = *DocumentEncoding::fromString(utf8);
        s.type(QStringLiteral("♥"));
        s.wait(3000);
        QCOMPARE(s.copyOnDisk()->encoding, utf8);
    }
    Session s(dir->path());
    RecoveryCopy copy = sampleCopy();
    copy.encoding = utf8;
    s.recovery.restore(copy);
    QCOMPARE(s.files.encoding.toString(), utf8);
    // An encoding this program does not know leaves the document's as it was.
    copy.encoding = QStringLiteral("KOI8-R");
    // An unknown encoding string leaves the encoding from the previous restore in place.
    s.recovery.restore(copy);
    QCOMPARE(s.files.encoding.toString(), utf8);
}

namespace {
// A document's companion that holds a line of text and records what it was given.
struct TextCompanion : DocumentCompanion {
    // Returned as the untitled document's state whenever a copy is made.
    QString state;
    // Every text handed back on restore, in order, so the test can count and compare them.
    QStringList restored;
    void documentSaved(quint64, quint64, const QString&) override {}
    void documentReplaced(quint64) override {}
    QString untitledState() const override { return state; }
    void restoreUntitledState(const QString& text) override { restored.append(text); }
};
} // namespace

// An untitled document's companion state travels in the copy's post field; a named document leaves
// it empty.
void TestRecovery::untitledPostLinkTravelsWithTheCopy()
{
    {
        Session s(dir->path());
        TextCompanion companion;
        companion.state = QStringLiteral("Post=5");
        s.files.setCompanion(&companion);
        s.type(QStringLiteral("記事"));
        s.wait(3000);
        QCOMPARE(s.copyOnDisk()->post, companion.state);
        // Asked again for each copy.
        companion.state = QStringLiteral("Post=6");
        s.type(QStringLiteral("。"));
        s.wait(3000);
        QCOMPARE(s.copyOnDisk()->post, companion.state);
        // A named document's post is kept by its path, not in the copy.
        s.prompts.saveAnswers = {inDir("entry.txt")};
        QVERIFY(s.files.SaveDocumentAs());
        s.type(QStringLiteral("追記"));
        s.wait(3000);
        QCOMPARE(s.copyOnDisk()->name, inDir("entry.txt"));
        QCOMPARE(s.copyOnDisk()->post, QString());
        s.files.setCompanion(nullptr);
    }

    // Restoring hands the link back for an untitled copy only, an empty one included.
    Session s(dir->path());
    TextCompanion companion;
    s.files.setCompanion(&companion);
    RecoveryCopy copy = sampleCopy(QString());
    copy.post = QStringLiteral("Post=7");
    // Four restores give three hand-backs: the untitled link, the same link for a relative name
    // that comes back untitled, nothing for the absolute name, and an empty string for an untitled
    // copy with no link.
    s.recovery.restore(copy);
    copy.name = QStringLiteral("relative.txt"); // comes back untitled
    s.recovery.restore(copy);
    copy.name = inDir("a.txt");
    s.recovery.restore(copy);
    s.recovery.restore(sampleCopy(QString()));
    QCOMPARE(companion.restored,
             (QStringList{QStringLiteral("Post=7"), QStringLiteral("Post=7"), QString()}));
    s.files.setCompanion(nullptr);

    // With no companion yet, the restored link waits in the document and its next copy
    // carries it; the companion takes it when it comes, and a new document drops it.
    Session waiting(dir->path());
    copy = sampleCopy(QString());
    copy.post = QStringLiteral("Post=8");
    waiting.recovery.restore(copy);
    QVERIFY(waiting.files.hasWaitingCompanionState());
    waiting.type(QStringLiteral("続き"));
    waiting.wait(3000);
    QCOMPARE(waiting.copyOnDisk()->post, copy.post);
    TextCompanion late;
    waiting.files.setCompanion(&late);
    QCOMPARE(late.restored, QStringList{copy.post});
    QVERIFY(!waiting.files.hasWaitingCompanionState());
    waiting.files.setCompanion(nullptr);
    // Restores the link again without a companion, then clears modified so NewDocument asks
    // nothing before dropping the waiting state.
    waiting.recovery.restore(copy);
    waiting.files.modified = 0;
    waiting.files.NewDocument();
    QVERIFY(!waiting.files.hasWaitingCompanionState());
}

// Columns: the copy's name, the path the document gets, and the window title expected.
void TestRecovery::restoreGivesBackAModifiedDocument_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("untitled") << ""
                              << ""
                              << "無題 - クモリアル";
    QTest::newRow("named") << "/home/me/日記.txt"
                           << "/home/me/日記.txt"
                           << "日記.txt - クモリアル";
    // Kept as typed by an older run: saving it would write into this start's working folder.
    QTest::newRow("a relative name comes back untitled") << "日記.txt"
                                                         << ""
                                                         << "無題 - クモリアル";
}

// The pane starts with other text to show that restore replaces it instead of appending.
void TestRecovery::restoreGivesBackAModifiedDocument()
{
    QFETCH(QString, name);
    QFETCH(QString, path);
    QFETCH(QString, title);
    Session s(dir->path());
    s.pane.setText(QStringLiteral("the template"));
    s.recovery.restore(sampleCopy(name));
    QCOMPARE(s.pane.text(), sampleCopy().text);
    QCOMPARE(s.files.filePath, path);
    QCOMPARE(s.prompts.title, title);
    // Restore marks the document modified through the change handler, so closing it would ask
    // before losing the text.
    QCOMPARE(s.modified, 1);
    // No answer scripted: the question is Cancel, the text stays.
    QVERIFY(!s.files.QuerySaveChanges());
    QCOMPARE(s.prompts.shown.size(), 1);
}

// Links the copy path to /dev/full, where every write fails for lack of space, to show that
// failures only postpone the copy.
void TestRecovery::failedWritesAreRetriedSilently()
{
    if (!QFileInfo::exists("/dev/full"))
        QSKIP("no /dev/full here");
    Session s(dir->path());
    // Every write to the copy fails as on a full disk.
    QVERIFY(QFile::link("/dev/full", s.store.copyPath()));
    s.files.filePath = inDir("a.txt");
    s.type(QStringLiteral("大事な文"));
    s.wait(3000);
    s.type(QStringLiteral("。"));
    s.wait(3000);
    // With both writes failed the copy is still pending, and no message was shown.
    QVERIFY(s.recovery.isPending());
    QVERIFY2(s.prompts.shown.isEmpty(), "a failed copy interrupted the typing");

    QVERIFY(QFile::remove(s.store.copyPath()));
    // The retry waits 10000 ms after the failure, so removing the link and moving 3000 ms writes
    // nothing yet; by 7000 ms more the retry has run.
    s.wait(3000);
    QVERIFY2(!s.hasCopy(), "retried before the retry delay");
    s.wait(7000);
    QVERIFY2(s.hasCopy(), "not retried");
    QCOMPARE(s.copyOnDisk()->text, QStringLiteral("大事な文。"));

    // The save is not touched by the copy's trouble.
    QVERIFY(s.files.SaveDocument());
    QCOMPARE(readBytes(inDir("a.txt")), CodePage::fromUnicode(QStringLiteral("大事な文。")));
    QVERIFY(!s.hasCopy());
}

void TestRecovery::unwritableFolderLeavesEditingAlone()
{
    // A settings "folder" that is a file: nothing can ever be created in it, not even by
    // the superuser.
    writeBytes(inDir("settings"), "not a folder");
    // The store cannot open inside a regular file, and the session must still edit and save
    // normally.
    Session s(inDir("settings"));
    QVERIFY(!s.store.isOpen());
    s.files.filePath = inDir("a.txt");
    s.type(QStringLiteral("本文"));
    // Both waits pass points where a copy would have fallen due, yet no message appears and the
    // text is unchanged.
    s.wait(3000);
    s.wait(60000);
    QVERIFY(s.prompts.shown.isEmpty());
    QCOMPARE(s.pane.text(), QStringLiteral("本文"));
    QVERIFY(s.files.SaveDocument());
    QCOMPARE(readBytes(inDir("a.txt")), CodePage::fromUnicode(QStringLiteral("本文")));
    // Saving clears the modified flag even with no recovery store.
    QCOMPARE(s.modified, 0);
}

namespace {
// Fills the pane to EditPane::TextLimit and ends with `mark`, so copies are large and still tell
// apart at their last characters.
RecoveryCopy fullPaneCopy(const QString& mark)
{
    RecoveryCopy copy = sampleCopy();
    copy.text = QString(EditPane::TextLimit - mark.size(), u'あ') + mark;
    // As the program hands it over: with its offset fixed.
    copy.time = copy.time.toOffsetFromUtc(copy.time.offsetFromUtc());
    return copy;
}
} // namespace

namespace {
// Reads a FIFO until `size` bytes came or the deadline passed.
QByteArray drain(int fd, qsizetype size)
{
    QByteArray drained;
    QDeadlineTimer deadline(WriterDeadlineMs);
    char buffer[65536];
    while (drained.size() < size && !deadline.hasExpired()) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
            drained.append(buffer, got);
        else
            QThread::msleep(1);
    }
    return drained;
}

// A FIFO in place of the copy, open for reading: a write to it stays stuck until drained.
int stuckPath(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::mkfifo(name.constData(), 0600) != 0)
        return -1;
    return ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}
} // namespace

// While the first write is blocked, three more are handed over; each replaces the waiting one, so
// only the first and the last ever reach the FIFO.
void TestRecovery::newerCopyReplacesAWaitingOne()
{
    const QString path = inDir("Kumorial.recovery");
    const int reader = stuckPath(path);
    QVERIFY(reader >= 0);
    std::vector<RecoveryCopy> copies;
    for (int i = 0; i < 4; ++i)
        copies.push_back(fullPaneCopy(QString::number(i)));
    RecoveryWriter writer(path);
    const quint64 first = writer.write(copies[0]);
    // The first is stuck in the FIFO; the others wait behind it, each replacing the last.
    QVERIFY(!writer.waitIdle(100));
    quint64 last = 0;
    for (int i = 1; i < 4; ++i)
        last = writer.write(copies[i]);

    // The reader must see the first copy followed by the last one, with nothing from the two
    // replaced between them.
    const QByteArray expected = copies[0].encode() + copies[3].encode();
    const QByteArray drained = drain(reader, expected.size());
    ::close(reader);
    QVERIFY2(drained == expected, "not the first copy, then the last");
    QVERIFY2(writer.waitIdle(WriterDeadlineMs), "the writer did not finish");
    // Results come only for the two copies written, in order and matched by ticket; taking them
    // empties the list.
    const std::vector<RecoveryWriter::Result> results = writer.takeResults();
    QCOMPARE(results.size(), size_t(2));
    QCOMPARE(results[0].ticket, first);
    QCOMPARE(results[1].ticket, last);
    QVERIFY(results[0].written && results[1].written);
    QVERIFY(writer.takeResults().empty());
}

void TestRecovery::removalIsNeverOvertakenByAWrite()
{
    const QString path = inDir("Kumorial.recovery");
    RecoveryWriter writer(path);
    // The removal is given while the write runs or still waits, at every point of it.
    for (int round = 0; round < 20; ++round) {
        writer.write(fullPaneCopy(QString::number(round)));
        if (round % 2)
            QThread::usleep(round * 500);
        QVERIFY2(writer.remove(WriterDeadlineMs), "the removal did not finish");
        // Whatever was still running has ended too.
        QVERIFY(writer.waitIdle(WriterDeadlineMs));
        // After each round the file must be gone, whether the removal came before, during or after
        // the write.
        QVERIFY2(!QFileInfo::exists(path), qPrintable(QStringLiteral("a copy outlived round %1").arg(round)));
    }
    // A write given after the removal is not lost.
    writer.write(sampleCopy());
    QVERIFY(writer.waitIdle(WriterDeadlineMs));
    QCOMPARE(RecoveryCopy::decode(readBytes(path)).copy, std::optional(sampleCopy()));
}

void TestRecovery::settlingDuringAWriteLeavesNoCopy()
{
    Session s(dir->path());
    s.files.filePath = inDir("a.txt");
    // A long text makes the write take long enough for the save to come while it is in flight.
    s.type(QString(16000, u'字'));
    // Moves the clock past the pause and ticks without waiting for the writer, so the copy is
    // submitted but may not be written yet.
    s.now += 3000;
    s.recovery.tick();
    // Saved while the copy is still on its way to the disk.
    QVERIFY(s.files.SaveDocument());
    QVERIFY(!s.hasCopy());
    // After the writer ends, the write from before the save must neither leave a file nor count
    // toward a pending copy.
    QVERIFY(s.recovery.waitForWriter(WriterDeadlineMs));
    QVERIFY2(!s.hasCopy(), "a copy came back after the save");
    QVERIFY2(!s.recovery.isPending(), "the result of a write from before the save counted");
    // No later tick writes a copy, since nothing changed after the save.
    s.wait(60000);
    QVERIFY(!s.hasCopy());
}

void TestRecovery::exitIsNotHeldByAStuckWrite()
{
    // A FIFO whose reader never reads stands for a disk that stopped answering.
    const int reader = stuckPath(inDir("stuck"));
    QVERIFY(reader >= 0);
    auto writer = std::make_unique<RecoveryWriter>(inDir("stuck"));
    const RecoveryCopy copy = fullPaneCopy("x");
    writer->write(copy);
    QVERIFY(!writer->waitIdle(100));

    std::atomic<bool> gone = false;
    // Destroying the writer runs on another thread so the test can time it; if it exceeds
    // ExitWaitMs plus the deadline, the thread is detached so the failure does not hang on join.
    std::thread exiting([&] {
        writer.reset();
        gone = true;
    });
    if (!QTest::qWaitFor([&] { return gone.load(); }, RecoveryWriter::ExitWaitMs + WriterDeadlineMs)) {
        exiting.detach();
        QFAIL("the exit waited on the stuck write beyond its bound");
    }
    exiting.join();

    // Unstuck, the write left behind still ends whole.
    const QByteArray expected = copy.encode();
    const QByteArray drained = drain(reader, expected.size());
    ::close(reader);
    QVERIFY2(drained == expected, "the write left behind did not end whole");
}

// Runs the tests with a core application object only, since nothing here needs a GUI.
QTEST_GUILESS_MAIN(TestRecovery)
#include "tst_recovery.moc"
