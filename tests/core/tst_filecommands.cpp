/*
 * Tests FileCommands, the document's new, open, save, drop, command-line, startup and template
 * commands. Each test runs against an in-memory pane and a prompt object whose answers, chosen
 * names and clock are scripted. Each test builds a Document in a fresh temporary folder and
 * presets the path, title, change flag and queued answers. It then calls one command and checks
 * the pane text, the title recorded by the prompts, the change flag, the messages shown and the
 * bytes on disk. The flag is an int that FileCommands reads and clears, and the pane's change
 * handler sets it to 1, so any text replacement marks the document changed until a command resets
 * it.
 */
#include "core/document/FileCommands.h"
#include "support/Files.h"
#include "support/MemoryPane.h"
#include "support/StandInPrompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using Answer = Prompts::Answer;
using Path = std::optional<QString>;

using TestSupport::readBytes;
using TestSupport::writeBytes;

namespace {
// Builds the text the save question is expected to show: the document's display name, a space,
// then the question's resource string; for example a.txt gives "a.txt " followed by that string.
QString question(const QString& name)
{
    return name + u' ' + resString(Str::SaveQuestion);
}
} // namespace

// One document on an in-memory pane, with scripted answers and the clock at 2026-12-08 09:05.
struct Document {
    // The folder passed here is where FileCommands looks for its template file, as
    // templatePlaceholders shows by comparing GetTemplatePath with a name in the temporary folder.
    explicit Document(const QString& folder) : files(pane, prompts, modified, folder)
    {
        // Any text change through the pane raises the flag, which is how loading text marks a
        // document changed unless a command resets it afterwards.
        pane.setChangeHandler([this] { modified = 1; });
        // Set so that tests compare titles of the form "name - suffix"; startupDocument clears it
        // to prove ChooseStartupDocument sets it again.
        files.titleSuffix = QStringLiteral("- クモリアル");
    }
    MemoryPane pane;
    // Holds the queued answers and dialog results, and records shown messages, proposed names,
    // dialog counts, the title and clock readings for the checks.
    ScriptedPrompts prompts;
    // The change flag shared with files: 0 unchanged, 1 changed, as the tests set and compare it.
    int modified = 0;
    // Declared last, so pane, prompts and modified are already constructed when files receives
    // them, since members initialise in declaration order.
    FileCommands files;
};

class TestFileCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void saveQuestion_data();
    void saveQuestion();
    void newDocument_data();
    void newDocument();
    void openDocument_data();
    void openDocument();
    void nameAcceptedByCreatePromptIsCreatedBySave();
    void saveAndSaveAs_data();
    void saveAndSaveAs();
    void dropOpensTheFirstFileAfterTheQuestion();
    void commandLineFiles_data();
    void commandLineFiles();
    void startupDocument_data();
    void startupDocument();
    void templatePlaceholders_data();
    void templatePlaceholders();
    void saveAsTemplate_data();
    void saveAsTemplate();

private:
    // Recreated by init before each test function, so every test starts from the same three files
    // and folder; resetting the pointer removes the previous folder.
    std::unique_ptr<QTemporaryDir> dir;
    QString inDir(const QString& name) const { return dir->filePath(name); }
};

void TestFileCommands::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    writeBytes(inDir("a.txt"), "file a");
    writeBytes(inDir("b.txt"), "file b");
    writeBytes(inDir("c.txt"), "file c");
    // A folder named like a text file: the name exists but cannot be read as a file, which the
    // open, command-line and startup rows rely on.
    QVERIFY(QDir(dir->path()).mkdir("folder.txt"));
}

void TestFileCommands::saveQuestion_data()
{
    QTest::addColumn<int>("modified");
    QTest::addColumn<QString>("name"); // empty: untitled
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<Path>("saveAs");
    QTest::addColumn<bool>("goOn");
    QTest::addColumn<int>("modifiedAfter");
    QTest::addColumn<bool>("written");

    // With no Save As answer queued, a Save As dialog comes back cancelled.
    const Path none;
    QTest::newRow("unchanged: no question") << 0 << "a.txt" << QList<Answer>{} << none << true << 0 << false;
    QTest::newRow("Cancel stops") << 1 << "a.txt" << QList<Answer>{Answer::Cancel} << none << false << 1
                                  << false;
    QTest::newRow("No goes on unsaved")
        << 1 << "a.txt" << QList<Answer>{Answer::No} << none << true << 1 << false;
    QTest::newRow("Yes saves under the name")
        << 1 << "a.txt" << QList<Answer>{Answer::Yes} << none << true << 0 << true;
    QTest::newRow("Yes, untitled, Save As cancelled: stops")
        << 1 << "" << QList<Answer>{Answer::Yes} << none << false << 1 << false;
    QTest::newRow("Yes, untitled, Save As to a name")
        << 1 << "" << QList<Answer>{Answer::Yes} << Path("new.txt") << true << 0 << true;
    // Large text with two answers: Yes starts the save, and the second answer cancels a further
    // prompt raised while saving, which stops the whole question.
    QTest::newRow("Yes, Cancel at 105: stops")
        << 1 << "big" << QList<Answer>{Answer::Yes, Answer::Cancel} << none << false << 1 << false;
    // The named file lies in a folder that does not exist, so the save fails and the question
    // reports that the caller must not go on.
    QTest::newRow("Yes, 103 in a missing folder: stops")
        << 1 << "no/such/x.txt" << QList<Answer>{Answer::Yes} << none << false << 1 << false;
}

void TestFileCommands::saveQuestion()
{
    QFETCH(int, modified);
    QFETCH(QString, name);
    QFETCH(QList<Answer>, answers);
    QFETCH(Path, saveAs);
    QFETCH(bool, goOn);
    QFETCH(int, modifiedAfter);
    QFETCH(bool, written);

    Document doc(dir->path());
    // The name "big" selects 40000 characters instead of the short text, for the row that expects
    // an extra prompt.
    doc.pane.setText(name == "big" ? QString(40000, u'x') : QStringLiteral("text"));
    doc.modified = modified;
    if (!name.isEmpty()) {
        doc.files.filePath = inDir(name);
        doc.files.fileTitle = QFileInfo(name).fileName();
    }
    doc.prompts.answers = answers;
    if (saveAs)
        doc.prompts.saveAnswers = {inDir(*saveAs)};
    // The file a successful save would write: the Save As answer when one is given, else the
    // preset name; comparing its bytes before and after shows whether anything was written.
    const QString target = saveAs ? inDir(*saveAs) : inDir(name);
    const QByteArray before = readBytes(target);

    QCOMPARE(doc.files.QuerySaveChanges(), goOn);
    QCOMPARE(doc.modified, modifiedAfter);
    QCOMPARE(readBytes(target) != before, written);
    // A changed document asks first, naming the untitled placeholder when no name is set; an
    // unchanged one shows nothing.
    if (modified == 1)
        QCOMPARE(doc.prompts.shown.value(0),
                 question(name.isEmpty() ? QStringLiteral("無題") : doc.files.fileTitle));
    else
        QVERIFY(doc.prompts.shown.isEmpty());
}

void TestFileCommands::newDocument_data()
{
    QTest::addColumn<int>("modified");
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<bool>("replaced");

    QTest::newRow("unchanged: no question") << 0 << QList<Answer>{} << true;
    QTest::newRow("changed, No") << 1 << QList<Answer>{Answer::No} << true;
    QTest::newRow("changed, Yes and saved") << 1 << QList<Answer>{Answer::Yes} << true;
    QTest::newRow("changed, Cancel: nothing changes") << 1 << QList<Answer>{Answer::Cancel} << false;
}

void TestFileCommands::newDocument()
{
    QFETCH(int, modified);
    QFETCH(QList<Answer>, answers);
    QFETCH(bool, replaced);

    // The template's %Y-%M-%D is filled from the scripted clock, so a replaced document shows the
    // filled line and exactly one clock reading.
    writeBytes(inDir("Kumorial.tmp"), "Date %Y-%M-%D\r\n");
    Document doc(dir->path());
    doc.pane.setText(QStringLiteral("old text"));
    doc.modified = modified;
    doc.files.filePath = inDir("a.txt");
    doc.files.fileTitle = QStringLiteral("a.txt");
    doc.prompts.title = QStringLiteral("a.txt - クモリアル");
    doc.prompts.answers = answers;

    doc.files.NewDocument();
    // The size equals modified because only a changed document is asked, and only once.
    QCOMPARE(doc.prompts.shown.size(), modified);
    if (replaced) {
        QCOMPARE(doc.pane.text(), QStringLiteral("Date 2026-12-08\r\n"));
        QCOMPARE(doc.files.filePath, QString());
        QCOMPARE(doc.files.fileTitle, QString());
        QCOMPARE(doc.prompts.title, QStringLiteral("無題 - クモリアル"));
        QCOMPARE(doc.modified, 0);
        QCOMPARE(doc.prompts.clockReadings, 1);
    } else {
        QCOMPARE(doc.pane.text(), QStringLiteral("old text"));
        QCOMPARE(doc.files.filePath, inDir("a.txt"));
        QCOMPARE(doc.prompts.title, QStringLiteral("a.txt - クモリアル"));
        QCOMPARE(doc.modified, 1);
    }
}

void TestFileCommands::openDocument_data()
{
    QTest::addColumn<int>("modified");
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<Path>("chosen");
    QTest::addColumn<int>("dialogs");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("modifiedAfter");
    QTest::addColumn<QStringList>("messages");

    const QString old = QStringLiteral("old text");
    const QString oldTitle = QStringLiteral("old - name.txt - クモリアル");
    // The question names the old document, whose own name contains " - ".
    const QString q = question(QStringLiteral("old - name.txt"));
    // A successful open leaves the flag at 1, while the cancelled and failed rows leave the preset
    // 0.
    QTest::newRow("unchanged, OK: named and changed")
        << 0 << QList<Answer>{} << Path("a.txt") << 1 << "file a"
        << "a.txt - クモリアル" << 1 << QStringList();
    QTest::newRow("dialog cancelled: nothing changes")
        << 0 << QList<Answer>{} << Path() << 1 << old << oldTitle << 0 << QStringList();
    QTest::newRow("changed, Cancel at the question: no dialog")
        << 1 << QList<Answer>{Answer::Cancel} << Path("a.txt") << 0 << old << oldTitle << 1 << QStringList{q};
    QTest::newRow("changed, No: opens") << 1 << QList<Answer>{Answer::No} << Path("a.txt") << 1 << "file a"
                                        << "a.txt - クモリアル" << 1 << QStringList{q};
    // A chosen name that does not exist becomes the document's name after the load message, but
    // the old text stays in the pane.
    QTest::newRow("name that does not exist: 104, old text under the new name")
        << 0 << QList<Answer>{} << Path("new - file.txt") << 1 << old << "new - file.txt - クモリアル" << 0
        << QStringList{resString(Str::CannotLoad)};
    // folder.txt exists but is a folder, so the load fails and, unlike a missing name, the old
    // name is kept.
    QTest::newRow("existing file that cannot be read: 104, old name kept")
        << 0 << QList<Answer>{} << Path("folder.txt") << 1 << old << oldTitle << 0
        << QStringList{resString(Str::CannotLoad)};
}

void TestFileCommands::openDocument()
{
    QFETCH(int, modified);
    QFETCH(QList<Answer>, answers);
    QFETCH(Path, chosen);
    QFETCH(int, dialogs);
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(int, modifiedAfter);
    QFETCH(QStringList, messages);

    Document doc(dir->path());
    doc.pane.setText(QStringLiteral("old text"));
    doc.modified = modified;
    doc.files.filePath = inDir("old - name.txt");
    doc.files.fileTitle = QStringLiteral("old - name.txt");
    doc.prompts.title = QStringLiteral("old - name.txt - クモリアル");
    doc.prompts.answers = answers;
    // Without a chosen name the queued answer is empty, so the open dialog is cancelled.
    doc.prompts.openAnswers = {chosen ? Path(inDir(*chosen)) : Path()};

    doc.files.OpenDocument();
    QCOMPARE(doc.prompts.openDialogs, dialogs);
    QCOMPARE(doc.pane.text(), text);
    QCOMPARE(doc.prompts.title, title);
    QCOMPARE(doc.modified, modifiedAfter);
    QCOMPARE(doc.prompts.shown, messages);
    // The expected name is cut from the end of the expected title, so names containing " - "
    // survive; "old - name.txt - suffix" gives "old - name.txt", which must also be the file name
    // in the temporary folder.
    const QString name = title.chopped(QStringLiteral(" - クモリアル").size());
    QCOMPARE(doc.files.fileTitle, name);
    QCOMPARE(doc.files.filePath, inDir(name));
}

// Opens a name that does not yet exist, then saves: the file is created with the text still in the
// pane, and the flag is cleared.
void TestFileCommands::nameAcceptedByCreatePromptIsCreatedBySave()
{
    Document doc(dir->path());
    doc.pane.setText(QStringLiteral("old text"));
    doc.prompts.openAnswers = {inDir("created.txt")};
    doc.files.OpenDocument();
    doc.files.SaveDocument();
    QCOMPARE(readBytes(inDir("created.txt")), QByteArray("old text"));
    QCOMPARE(doc.modified, 0);
}

void TestFileCommands::saveAndSaveAs_data()
{
    QTest::addColumn<QString>("name"); // empty: untitled
    QTest::addColumn<bool>("saveAs");
    QTest::addColumn<Path>("chosen");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("modifiedAfter");
    QTest::addColumn<QStringList>("proposed");

    // Each proposed name costs one clock reading, which saveAndSaveAs checks by comparing
    // clockReadings with the number of proposals.
    const QStringList proposal{QStringLiteral("ブログ_202612080905")};
    QTest::newRow("Save on a named document")
        << "x - y.txt" << false << Path() << "x - y.txt - クモリアル" << 0 << QStringList();
    QTest::newRow("Save on untitled opens Save As with the proposed name")
        << "" << false << Path("blog-1.txt") << "blog-1.txt - クモリアル" << 0 << proposal;
    // A cancelled dialog leaves the title at the preset "before" and the flag at 1.
    QTest::newRow("Save As cancelled: nothing changes")
        << "x - y.txt" << true << Path() << "before" << 1 << proposal;
    // The chosen name is kept as the document's name and title even though writing into the
    // missing folder fails.
    QTest::newRow("Save As into a missing folder: 103, the new name stays")
        << "x - y.txt" << true << Path("none/z - w.txt") << "z - w.txt - クモリアル" << 1 << proposal;
    QTest::newRow("Save As with hyphens")
        << "" << true << Path("--a-b--.txt") << "--a-b--.txt - クモリアル" << 0 << proposal;
}

void TestFileCommands::saveAndSaveAs()
{
    QFETCH(QString, name);
    QFETCH(bool, saveAs);
    QFETCH(Path, chosen);
    QFETCH(QString, title);
    QFETCH(int, modifiedAfter);
    QFETCH(QStringList, proposed);

    Document doc(dir->path());
    doc.pane.setText(QStringLiteral("text"));
    doc.modified = 1;
    if (!name.isEmpty()) {
        doc.files.filePath = inDir(name);
        doc.files.fileTitle = name;
    }
    doc.prompts.title = QStringLiteral("before");
    doc.prompts.saveAnswers = {chosen ? Path(inDir(*chosen)) : Path()};

    const bool saved = saveAs ? doc.files.SaveDocumentAs() : doc.files.SaveDocument();
    // A save reports success exactly when it has cleared the change flag.
    QCOMPARE(saved, modifiedAfter == 0);
    QCOMPARE(doc.prompts.title, title);
    QCOMPARE(doc.modified, modifiedAfter);
    QCOMPARE(doc.prompts.proposedNames, proposed);
    QCOMPARE(doc.prompts.clockReadings, proposed.size());
    if (saved)
        QCOMPARE(readBytes(doc.files.filePath), QByteArray("text"));
    // Checked only when a name was chosen and the title moved off "before"; the title is the base
    // name, so none/z - w.txt gives z - w.txt.
    if (chosen && title != "before")
        QCOMPARE(doc.files.fileTitle, QFileInfo(*chosen).fileName());
    // The cannot-save message is expected only when a name was chosen yet the flag stayed set,
    // that is when the write itself failed.
    QCOMPARE(doc.prompts.shown,
             modifiedAfter == 1 && chosen ? QStringList{resString(Str::CannotSave)} : QStringList());
}

void TestFileCommands::dropOpensTheFirstFileAfterTheQuestion()
{
    Document doc(dir->path());
    doc.pane.setText(QStringLiteral("typed"));
    doc.modified = 1;
    const QStringList three{inDir("a.txt"), inDir("b.txt"), inDir("c.txt")};

    // Cancel at the question stops before anything is opened.
    doc.prompts.answers = {Answer::Cancel};
    doc.files.OpenDroppedFile(three);
    QCOMPARE(doc.pane.text(), QStringLiteral("typed"));
    QCOMPARE(doc.files.filePath, QString());

    // An empty drop asks nothing: the count stays at the one question from the cancelled drop.
    doc.files.OpenDroppedFile({});
    QCOMPARE(doc.prompts.shown.size(), 1);

    // No skips saving; only the first of the three files is opened, and the flag ends at 1, as
    // after OpenDocument.
    doc.prompts.answers = {Answer::No};
    doc.files.OpenDroppedFile(three);
    QCOMPARE(doc.pane.text(), QStringLiteral("file a"));
    QCOMPARE(doc.files.filePath, inDir("a.txt"));
    QCOMPARE(doc.prompts.title, QStringLiteral("a.txt - クモリアル"));
    QCOMPARE(doc.modified, 1);
}

void TestFileCommands::commandLineFiles_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("files");

    // commandLineText quotes each argument and joins them unless the first starts with '-'; then
    // they are joined bare and GetCommandLineFiles reports no file.
    QTest::newRow("none") << QStringList() << "" << false << QStringList();
    QTest::newRow("leading -") << QStringList{"-x", "a.txt"} << "-x a.txt" << false << QStringList();
    QTest::newRow("two names: both, in order")
        << QStringList{"b.txt", "a.txt"} << "\"b.txt\" \"a.txt\"" << true << QStringList{"b.txt", "a.txt"};
    // The missing name and the folder are dropped, leaving only c.txt, a readable file.
    QTest::newRow("unreadable pieces are left out")
        << QStringList{"missing.txt", "folder.txt", "c.txt"} << "\"missing.txt\" \"folder.txt\" \"c.txt\""
        << true << QStringList{"c.txt"};
    QTest::newRow("name with blanks stays one piece")
        << QStringList{"with blank - x.txt"} << "\"with blank - x.txt\"" << true
        << QStringList{"with blank - x.txt"};
}

void TestFileCommands::commandLineFiles()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, text);
    QFETCH(bool, result);
    QFETCH(QStringList, files);

    writeBytes(inDir("with blank - x.txt"), "blank");
    // The names are relative, so the working folder must be the temporary one for the readability
    // checks.
    QVERIFY(QDir::setCurrent(dir->path()));
    QCOMPARE(FileCommands::commandLineText(arguments), text);
    // Seeded with a stale entry, to show that the list is replaced rather than appended to, and
    // emptied when the result is false.
    QStringList list{"stale"};
    QCOMPARE(FileCommands::GetCommandLineFiles(text, list), result);
    QCOMPARE(list, files);
    // Unquoted text splits only at quotes: the blank between two names is a piece of its own.
    QVERIFY(FileCommands::GetCommandLineFiles(QStringLiteral("a.txt\"b.txt\" \"c.txt"), list));
    QCOMPARE(list, (QStringList{"a.txt", "b.txt", "c.txt"}));
}

void TestFileCommands::startupDocument_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("modified");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("shown");

    // The stored template is %%Y-%Y; rows write %Y where the test substitutes % and the year, so
    // "%Y-2026" stands for the filled template.
    QTest::newRow("no arguments: template") << QStringList() << "%Y-2026"
                                            << "無題 - クモリアル" << 0 << QString() << QStringList();
    // The missing name is skipped and the first readable one opens; b.txt comes before a.txt in
    // the arguments, so it wins.
    QTest::newRow("first readable of two") << QStringList{"missing.txt", "b.txt", "a.txt"} << "file b"
                                           << "b.txt - クモリアル" << 1 << "b.txt" << QStringList();
    QTest::newRow("leading -: template") << QStringList{"-a.txt"} << "%Y-2026"
                                         << "無題 - クモリアル" << 0 << QString() << QStringList();
    // A folder cannot be read as a file, so the template is used.
    QTest::newRow("nothing readable: template") << QStringList{"folder.txt"} << "%Y-2026"
                                                << "無題 - クモリアル" << 0 << QString() << QStringList();
    // A regular file that opens but whose first read fails.
    QTest::newRow("readable but the load fails: 104, named, empty")
        << QStringList{"/proc/self/mem"} << ""
        << "mem - クモリアル" << 0 << "/proc/self/mem" << QStringList{resString(Str::CannotLoad)};
}

void TestFileCommands::startupDocument()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(int, modified);
    QFETCH(QString, path);
    QFETCH(QStringList, shown);

    writeBytes(inDir("Kumorial.tmp"), "%%Y-%Y");
    QVERIFY(QDir::setCurrent(dir->path()));
    Document doc(dir->path());
    // Cleared so that the comparison below proves ChooseStartupDocument sets the suffix itself.
    doc.files.titleSuffix.clear();
    doc.files.ChooseStartupDocument(arguments);
    QCOMPARE(doc.files.titleSuffix, QStringLiteral("- クモリアル"));
    // Turns a row's shorthand into the filled template and leaves file contents that contain no %Y
    // unchanged.
    QCOMPARE(doc.pane.text(), QString(text).replace("%Y", "%2026"));
    QCOMPARE(doc.prompts.title, title);
    QCOMPARE(doc.modified, modified);
    QCOMPARE(doc.prompts.shown, shown);
    // Made absolute as it is named: the working folder may be another at the next use.
    QCOMPARE(doc.files.filePath, path.isEmpty() ? path : QFileInfo(dir->path(), path).absoluteFilePath());
    QCOMPARE(doc.files.fileTitle, path.isEmpty() ? QString() : QFileInfo(path).fileName());
}

void TestFileCommands::templatePlaceholders_data()
{
    QTest::addColumn<QByteArray>("stored"); // empty: no template
    QTest::addColumn<QString>("filled");
    QTest::addColumn<qsizetype>("caret");

    // Caret 16 is the length of the whole filled line, since the last placeholder ends it.
    QTest::newRow("[%Y/%M/%D %h:%m]") << QByteArray("%Y/%M/%D %h:%m") << "2026/12/08 09:05" << qsizetype(16);
    // Lower-case %y and %d and upper-case %H and %s are not recognised and stay literal, so the
    // caret stays at 0.
    QTest::newRow("[%y %d %H %s] are no placeholders")
        << QByteArray("%y %d %H %s") << "%y %d %H %s" << qsizetype(0);
    QTest::newRow("[%%Y] keeps its first percent") << QByteArray("%%Y") << "%2026" << qsizetype(0);
    // Every occurrence is filled; the caret lands after the second 05, at 7, before the line
    // break.
    QTest::newRow("[%m a %m] everywhere, the caret after the last")
        << QByteArray("%m a %m\r\n") << "05 a 05\r\n"
        << qsizetype(7);
    // Adjacent placeholders are filled left to right: %M gives 12 and %m gives 05, four
    // characters, so the caret is at 4.
    QTest::newRow("[%M%m] month, then minute") << QByteArray("%M%m") << "1205" << qsizetype(4);
    QTest::newRow("no placeholders: unchanged, caret at the start")
        << QByteArray("\x96\x7b\x95\xb6\r\n") << "本文\r\n"
        << qsizetype(0);
    // With no template file the pane is emptied rather than left with its previous text.
    QTest::newRow("no template: empty") << QByteArray() << "" << qsizetype(0);
}

void TestFileCommands::templatePlaceholders()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, filled);
    QFETCH(qsizetype, caret);

    // An empty row writes nothing, so the fresh folder holds no template file.
    if (!stored.isEmpty())
        writeBytes(inDir("Kumorial.tmp"), stored);
    Document doc(dir->path());
    doc.pane.setText(QStringLiteral("previous"));
    QCOMPARE(doc.files.GetTemplatePath(), inDir("Kumorial.tmp"));
    doc.files.ApplyTemplate();
    QCOMPARE(doc.pane.text(), filled);
    QCOMPARE(doc.pane.selection(), (EditPane::Selection{caret, caret}));
    // The clock is read once when a template is applied and not at all without one.
    QCOMPARE(doc.prompts.clockReadings, stored.isEmpty() ? 0 : 1);
    QVERIFY(doc.prompts.shown.isEmpty());
}

void TestFileCommands::saveAsTemplate_data()
{
    QTest::addColumn<QByteArray>("existing"); // empty: none
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<bool>("missingFolder");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QByteArray>("after");

    // The replace question is shown only when a template file already exists.
    const QString exists = resString(Str::TemplateExists);
    QTest::newRow("no template: no question")
        << QByteArray() << QList<Answer>{} << false << QStringList() << QByteArray("current");
    QTest::newRow("existing, OK: replaced") << QByteArray("old") << QList<Answer>{Answer::Ok} << false
                                            << QStringList{exists} << QByteArray("current");
    QTest::newRow("existing, Cancel: kept") << QByteArray("old") << QList<Answer>{Answer::Cancel} << false
                                            << QStringList{exists} << QByteArray("old");
    // The document's folder does not exist, so the template cannot be written; after holds what
    // readBytes is expected to return for the never-written file.
    QTest::newRow("folder missing: 103")
        << QByteArray() << QList<Answer>{} << true << QStringList{resString(Str::CannotSave)}
        << QByteArray("<unreadable>");
}

void TestFileCommands::saveAsTemplate()
{
    QFETCH(QByteArray, existing);
    QFETCH(QList<Answer>, answers);
    QFETCH(bool, missingFolder);
    QFETCH(QStringList, messages);
    QFETCH(QByteArray, after);

    if (!existing.isEmpty())
        writeBytes(inDir("Kumorial.tmp"), existing);
    // The folder handed to the document decides where the template lives; "gone" is never created.
    Document doc(missingFolder ? inDir("gone") : dir->path());
    doc.pane.setText(QStringLiteral("current"));
    doc.modified = 1;
    doc.files.filePath = inDir("a.txt");
    doc.files.fileTitle = QStringLiteral("a.txt");
    doc.prompts.title = QStringLiteral("a.txt - クモリアル");
    doc.prompts.answers = answers;

    doc.files.SaveAsTemplate();
    QCOMPARE(doc.prompts.shown, messages);
    QCOMPARE(readBytes(doc.files.GetTemplatePath()), after);
    // The document itself was not saved: it still counts as changed, under its own name.
    QCOMPARE(doc.modified, 1);
    QCOMPARE(doc.files.filePath, inDir("a.txt"));
    QCOMPARE(doc.prompts.title, QStringLiteral("a.txt - クモリアル"));
    // a.txt still holds the bytes init wrote, so the template was written from the pane without
    // saving the document.
    QCOMPARE(readBytes(inDir("a.txt")), QByteArray("file a"));
}

// Runs the tests under a non-GUI application object, which suffices because the pane and prompts
// are in-memory.
QTEST_GUILESS_MAIN(TestFileCommands)
#include "tst_filecommands.moc"
