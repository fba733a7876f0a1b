/*
 * Starts the application against its own temporary settings folder and checks that start-up always
 * gets through. It runs once for each settings-file case: missing, replaced by a folder, random
 * bytes, foreign encodings or duplicated keys. It also runs once for each kind of file named on
 * the command line: huge, not a regular file, badly named, or several names at once. init gives
 * each row a fresh folder, and start builds the application and waits for its window. The test
 * then reads the view's state, exit closes the application, and the last checks look at what exit
 * left on disk. cleanup drops the application before the folder, so no row sees another's files.
 */
#include "core/document/FileCommands.h"
#include "core/res/Strings.h"
#include "core/settings/ProfileStore.h"
#include "core/settings/SettingsKeys.h"
#include "shell/app/CKumorialApp.h"
#include "shell/frame/CMainFrame.h"
#include "shell/framework/QtEditPane.h"
#include "shell/view/CKumorialView.h"
#include "support/DialogAnswers.h"
#include "support/Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Start-up always succeeds, whatever stands in Kumorial.ini and whatever the command line
// names; exit then leaves a complete settings file or the old one untouched.
class TestStartupRobustness : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void startsWithAnySettingsFile_data();
    void startsWithAnySettingsFile();
    void startsWithAnyDocumentArgument_data();
    void startsWithAnyDocumentArgument();

private:
    // The settings file the rows plant and read back sits in the temporary folder that start hands
    // to InitInstance.
    QString iniPath() const { return dir->filePath(QStringLiteral("Kumorial.ini")); }
    CKumorialView* view() const { return app->mainFrame()->view(); }
    void start(const QStringList& arguments)
    {
        app = std::make_unique<CKumorialApp>();
        // The temporary folder is passed as the settings location, so each row reads only the file
        // it planted.
        app->InitInstance(arguments, dir->path());
        // Waiting for the main frame to be exposed means start-up has finished before the view's
        // words or text are read.
        QVERIFY(QTest::qWaitForWindowExposed(app->mainFrame()));
    }
    void exit()
    {
        // Clearing the modified flag first means the close is not held up by an unsaved document,
        // for example the text read from the sparse file.
        view()->modified = 0;
        app->mainFrame()->close();
        // ExitInstance runs after the frame is closed; the settings file checked afterwards is the
        // one it leaves.
        app->ExitInstance();
    }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<CKumorialApp> app;
};

namespace {
QByteArray fixture(const char* name)
{
    // Settings fixtures live under a settings subfolder of the shared fixture folder.
    return TestSupport::fixture(QStringLiteral("settings/") + QString::fromUtf8(name));
}

long peakMemoryKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is the peak resident size in kilobytes on Linux; it never falls, so a difference
    // of two readings is how far the peak rose in between.
    return usage.ru_maxrss;
}
} // namespace

void TestStartupRobustness::init()
{
    // A fresh folder per row: no settings file exists unless the row writes one.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestStartupRobustness::cleanup()
{
    // The application goes before the folder that holds its settings file.
    app.reset();
    dir.reset();
}

void TestStartupRobustness::startsWithAnySettingsFile_data()
{
    // The literal content "folder" is a marker, not file content: the test makes a folder at the
    // settings path instead.
    QTest::addColumn<QByteArray>("content"); // "folder": a folder in its place
    QTest::addColumn<QString>("word0");      // Word00 at start and after exit

    // With no file, or a folder in its place, Word00 takes its built-in value.
    QTest::newRow("no file") << QByteArray() << QStringLiteral("(*^^*)");
    QTest::newRow("a folder in its place") << QByteArray("folder") << QStringLiteral("(*^^*)");
    // A null expected word means the value is not compared; only its length limit is checked,
    // since random bytes may yield any text.
    QTest::newRow("10 MB of binary junk") << TestSupport::randomBytes(10 << 20) << QString();
    QTest::newRow("UTF-16 with BOM") << fixture("utf16le_bom.ini") << QStringLiteral("ユニコード");
    QTest::newRow("code page 932") << fixture("cp932.ini") << QStringLiteral("あいう");
    // Duplicates resolve to the first value seen: Word00 reads "first", not "second" or "third".
    QTest::newRow("every key and section twice")
        << QByteArray("[UserWord]\nWord00=first\nWord00=second\n[UserWord]\nWord00=third\n"
                      "[Settings]\nLeft=abc\nLeft=-99999999999\nMostTopWindow=7\n")
        << QStringLiteral("first");
}

void TestStartupRobustness::startsWithAnySettingsFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, word0);
    const bool folder = content == "folder";
    if (folder) {
        // mkpath makes a folder named like the settings file, so it can be neither read nor
        // replaced.
        QVERIFY(QDir().mkpath(iniPath()));
    } else if (!content.isEmpty()) {
        QFile f(iniPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    start({});
    if (!word0.isNull())
        QCOMPARE(view()->formats().words[0], word0);
    // Whatever was read, no value is longer than ProfileStore::MaxValueLength.
    QVERIFY(view()->formats().words[0].size() <= ProfileStore::MaxValueLength);
    exit();

    if (folder) {
        // The folder stays a folder; there is no file to check after exit.
        QVERIFY(QFileInfo(iniPath()).isDir());
        return;
    }
    // A complete file: the next start reads what this run held.
    ProfileStore after(iniPath());
    const QString words = Keys::section(Str::SectionUserWord), format = Keys::section(Str::SectionFormat);
    if (!word0.isNull())
        QCOMPARE(after.readString(words, Keys::word(0), QString()), word0);
    // No row sets Word09 or the format entry, so their built-in values read back here show that
    // exit wrote the whole file and not just what was read.
    QCOMPARE(after.readString(words, Keys::word(9), QString()), QStringLiteral("(^^)/~ bye"));
    QCOMPARE(after.readString(format, Keys::user(10, u'e'), QString()), QStringLiteral(")]]"));
    // Only the settings file is left in the folder: no temporary or backup file from writing it.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Kumorial.ini")});
}

void TestStartupRobustness::startsWithAnyDocumentArgument_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text"); // the pane's text after start-up
    QTest::addColumn<bool>("opened");  // the named file became the document

    QTest::newRow("sparse 1 GB file: the first 32 KB, up to the first zero byte")
        << "sparse" << QString(100, u'x') << true;
    QTest::newRow("/dev/zero: no regular file, a new document") << "/dev/zero" << QString() << false;
    QTest::newRow("a FIFO with no writer: a new document") << "fifo" << QString() << false;
    QTest::newRow("a folder: a new document") << "folder" << QString() << false;
    QTest::newRow("a name that is not valid UTF-8") << "bad name" << QString() << false;
    QTest::newRow("the first readable of several") << "several" << QStringLiteral("second") << true;
}

void TestStartupRobustness::startsWithAnyDocumentArgument()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(bool, opened);

    QStringList arguments;
    QString opensAs;
    if (kind == u"sparse") {
        opensAs = dir->filePath(QStringLiteral("huge.txt"));
        QFile f(opensAs);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100, 'x'));
        // Resizing past the written data leaves a sparse file, so the test does not need a
        // gigabyte of disk.
        QVERIFY(f.resize(qint64(1) << 30)); // the rest is a hole of zero bytes
        arguments << opensAs;
    } else if (kind == u"fifo") {
        const QString fifo = dir->filePath(QStringLiteral("fifo"));
        // mkfifo with no writer: opening it for reading would wait for ever, yet start-up must end
        // in a new document.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        arguments << fifo;
    } else if (kind == u"folder") {
        arguments << dir->path();
    } else if (kind == u"bad name") {
        // Bytes that decode to no name: the argument the program receives cannot be opened.
        const QByteArray raw = QFile::encodeName(dir->path()) + "/\xff\xfe.txt";
        // The raw bytes go through POSIX open, since the name is not valid UTF-8 and Qt's file
        // classes take a QString.
        const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "kept", 4), 4);
        ::close(fd);
        // decodeName turns the bytes into a QString that does not lead back to the file, so the
        // program cannot open it.
        arguments << QFile::decodeName(raw);
    } else if (kind == u"several") {
        opensAs = dir->filePath(QStringLiteral("second.txt"));
        QFile f(opensAs);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("second");
        // A missing file and a folder come before the readable one; the third name becomes the
        // document.
        arguments << dir->filePath(QStringLiteral("missing.txt")) << dir->path() << opensAs;
    } else {
        arguments << kind;
    }

    QString message;
    QString lost;
    if (kind == u"sparse") {
        // The sparse file raises two message boxes, one saying the file is too large and one
        // naming the lost NUL. Their answers are queued before start, and their texts are
        // captured.
        TestSupport::answerNext<QMessageBox>(QMessageBox::Ok, &message);
        TestSupport::answerNext<QMessageBox>(QMessageBox::Ok, &lost);
    }
    const long memoryBefore = peakMemoryKb();
    start(arguments);
    // The peak may rise by less than 200 MB, so the gigabyte file is never read whole.
    QVERIFY(peakMemoryKb() - memoryBefore < 200 * 1024); // nowhere near the file's gigabyte
    if (kind == u"sparse") {
        QCOMPARE(message, resString(Str::LoadTooLarge));
        QVERIFY2(lost.contains(QStringLiteral("1 行 101 文字目にある NUL 文字 (0x00)")), qPrintable(lost));
    }
    QCOMPARE(view()->paneWidget()->pane().text(), text);
    // An argument that was not opened leaves the document without a path.
    QCOMPARE(view()->files().filePath, opened ? opensAs : QString());
    exit();

    if (kind == u"bad name") {
        // The badly named file still holds its four bytes after exit: start-up and exit did not
        // write to it.
        const int fd = ::open((QFile::encodeName(dir->path()) + "/\xff\xfe.txt").constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        char b[8] = {};
        QCOMPARE(::read(fd, b, sizeof b), 4);
        ::close(fd);
        QCOMPARE(QByteArray(b), QByteArray("kept"));
    }
}

QTEST_MAIN(TestStartupRobustness)
#include "tst_startup_robustness.moc"
