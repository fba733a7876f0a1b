/*
 * Drives the main window through its file commands: start-up arguments, files dropped on the edit
 * pane, Save As, Open and New, and the Qt file dialog's name field and filter box. Every test gets
 * a fresh AppFixture in init, and cleanup destroys it before checking the queued dialog answers.
 * An answer is queued with answerNext before the command that raises its dialog. It is either a
 * fixed result or a callback that drives the live QFileDialog. Results are read back from the pane
 * text, the window title, the view's modified counter and the bytes on disk.
 */
#include "core/document/FileCommands.h"
#include "core/res/CommandIds.h"
#include "shell/app/CKumorialApp.h"
#include "shell/frame/CMainFrame.h"
#include "shell/framework/QtEditPane.h"
#include "shell/view/CKumorialView.h"
#include "support/AppFixture.h"
#include "support/DialogAnswers.h"
#include "support/Files.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

using TestSupport::answerNext;
using TestSupport::readBytes;
using TestSupport::writeBytes;

namespace {
// The names the file dialog's list shows, sorted.
QStringList listedNames(QFileDialog* dialog)
{
    // The list is found by its object name inside the dialog; without it a one-entry marker list
    // is returned, so the comparison fails and shows why instead of crashing.
    auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    QStringList names;
    if (!list)
        return {QStringLiteral("<no list>")};
    // Rows are counted under the list's root index, which is the folder the dialog shows, not the
    // model's top level.
    const QModelIndex root = list->rootIndex();
    for (int row = 0; row < list->model()->rowCount(root); ++row)
        names << list->model()->index(row, 0, root).data().toString();
    // Sorting keeps the comparisons independent of the order the model lists the entries in.
    names.sort();
    return names;
}
} // namespace

class TestFileCommandsShell : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void startupDocumentFromArguments_data();
    void startupDocumentFromArguments();
    void dropOfThreeFilesOpensTheFirst();
    void droppedPictureGoesInAsTheImageFormat_data();
    void droppedPictureGoesInAsTheImageFormat();
    void titleThroughSaveAsAndOpenWithHyphens();
    void openAsksBeforeCreatingAName();
    void aPatternInTheNameFieldFiltersTheList();
    void everyFileFilterShowsNamesWithoutADot();
    void everyFileFilterKeepsTheTypedExtension();

private:
    CMainFrame* frame() { return fx->frame(); }
    CKumorialView* view() { return fx->view(); }
    QtEditPane& pane() { return fx->pane(); }
    QString inDir(const QString& name) const { return fx->inFolder(name); }
    // A folder for documents alone: the settings folder holds files of the program's own.
    QString docs(const QString& name) const
    {
        // mkpath also succeeds when the folder already exists, so every call to docs can make it.
        QDir(fx->folder()).mkpath(QStringLiteral("docs"));
        return fx->inFolder(QStringLiteral("docs/") + name);
    }
    // The router's result is returned so each test can require the command to have run, which it
    // does only while the command is enabled.
    bool dispatch(Cmd::Id id) { return frame()->router().dispatchIfEnabled(id); }

    std::unique_ptr<TestSupport::AppFixture> fx;
};

void TestFileCommandsShell::init()
{
    fx = std::make_unique<TestSupport::AppFixture>();
}

void TestFileCommandsShell::cleanup()
{
    fx.reset();
    // The fixture is torn down first; a nonzero count then means a queued answer was never used by
    // a dialog.
    QCOMPARE(TestSupport::takePendingAnswers(), 0);
}

void TestFileCommandsShell::startupDocumentFromArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("modified");

    // Columns are the arguments, the expected pane text, the title and the modified counter; with
    // no arguments the document comes from the Kumorial.tmp template written by the test.
    QTest::newRow("no arguments: the template, untitled") << QStringList() << "12月 %d"
                                                          << "無題 - クモリアル" << 0;
    QTest::newRow("a name with blanks and hyphens") << QStringList{"日記 - 12-08.txt"} << "一行目\r\n二行目"
                                                    << "日記 - 12-08.txt - クモリアル" << 1;
    // The missing first name is passed over and the second, readable one is opened.
    QTest::newRow("a missing name, then a readable one")
        << QStringList{"none.txt", "日記 - 12-08.txt"} << "一行目\r\n二行目"
        << "日記 - 12-08.txt - クモリアル" << 1;
    // An argument starting with '-' is not made into a path below, and start-up falls back to the
    // template.
    QTest::newRow("leading -: the template") << QStringList{"-x"} << "12月 %d"
                                             << "無題 - クモリアル" << 0;
}

void TestFileCommandsShell::startupDocumentFromArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(int, modified);

    writeBytes(inDir("Kumorial.tmp"), "%M\x8c\x8e %d");
    // The file has a bare LF while the expected text has CRLF, so loading turns the line ends into
    // CRLF.
    writeBytes(inDir("日記 - 12-08.txt"), "\x88\xea\x8d\x73\x96\xda\n\x93\xf1\x8d\x73\x96\xda");
    // Only non-option arguments become paths in the fixture folder; "-x" passes through as
    // written.
    for (QString& a : arguments)
        if (!a.startsWith(u'-'))
            a = inDir(a);
    QVERIFY(fx->start(arguments));
    QCOMPARE(pane().text(), text);
    QCOMPARE(frame()->windowTitle(), title);
    QCOMPARE(view()->modified, modified);
    // A freshly opened file counts as changed: closing asks, and Cancel keeps the window.
    if (modified == 1) {
        QString asked;
        // Cancel answers the save prompt, and asked receives the prompt's text for the check
        // below.
        answerNext<QMessageBox>(QMessageBox::Cancel, &asked);
        QVERIFY(!frame()->close());
        QCOMPARE(asked, QStringLiteral("日記 - 12-08.txt への変更を保存しますか？"));
        QVERIFY(frame()->isVisible());
    }
}

void TestFileCommandsShell::dropOfThreeFilesOpensTheFirst()
{
    QVERIFY(fx->start());
    QStringList names{"one.txt", "two.txt", "three.txt"};
    QList<QUrl> urls;
    for (const QString& name : names) {
        writeBytes(inDir(name), name.toLatin1());
        urls << QUrl::fromLocalFile(inDir(name));
    }
    // One heap QMimeData is shared by the enter and drop events and deleted at the end of the
    // test.
    auto* data = new QMimeData;
    data->setUrls(urls);
    // The events go to the viewport, the widget inside the pane that takes drags and drops.
    QWidget* target = view()->paneWidget()->viewport();
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
    // QTRY_COMPARE polls, because the open need not finish inside the drop event; of the three
    // files, only the first is opened.
    QTRY_COMPARE(pane().text(), QStringLiteral("one.txt"));
    QCOMPARE(frame()->windowTitle(), QStringLiteral("one.txt - クモリアル"));
    QCOMPARE(view()->files().filePath, inDir("one.txt"));
    delete data;
}

void TestFileCommandsShell::droppedPictureGoesInAsTheImageFormat_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("png in capitals") << QStringLiteral("写真 1.PNG");
    QTest::newRow("webp") << QStringLiteral("a.webp");
    QTest::newRow("jpeg") << QStringLiteral("b.jpeg");
}

void TestFileCommandsShell::droppedPictureGoesInAsTheImageFormat()
{
    QFETCH(QString, name);
    QVERIFY(fx->start());
    pane().setText(QStringLiteral("前後"));
    // An empty selection at 1 puts the caret between the two characters, so the tag must land
    // between them.
    pane().setSelection(1, 1);
    // Every row writes the same eight-byte PNG signature, whatever the name's extension or case.
    writeBytes(inDir(name), QByteArray("\x89PNG\r\n\x1a\n", 8));
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(inDir(name))});
    QWidget* target = view()->paneWidget()->viewport();
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(drop.isAccepted());
    // The inserted tag carries the file's full path.
    QTRY_COMPARE(pane().text(), QStringLiteral("前<img src=\"%1\">後").arg(inDir(name)));
    // The document is the same one, changed; the picture was not opened as text.
    QVERIFY(view()->files().filePath.isEmpty());
    QCOMPARE(view()->modified, 1);
    delete data;
}

void TestFileCommandsShell::titleThroughSaveAsAndOpenWithHyphens()
{
    QVERIFY(fx->start());
    pane().setText(QStringLiteral("本文"));
    QString proposed;
    // The answer has no extension; proposed receives the name the dialog suggested.
    answerNext<QFileDialog>(inDir("my-blog - 2"), &proposed);
    QVERIFY(dispatch(Cmd::FileSaveAs));
    QVERIFY(QFileInfo(proposed).fileName().startsWith(QStringLiteral("ブログ_")));
    // The suggested name is ブログ_ followed by twelve digits and .txt.
    QVERIFY(QRegularExpression(QStringLiteral("^ブログ_\\d{12}\\.txt$"))
                .match(QFileInfo(proposed).fileName())
                .hasMatch());
    // The dialog's default extension completes the name.
    QCOMPARE(frame()->windowTitle(), QStringLiteral("my-blog - 2.txt - クモリアル"));
    // The saved bytes are compared raw, which also pins down the encoding the save writes.
    QCOMPARE(readBytes(inDir("my-blog - 2.txt")), QByteArray("\x96\x7b\x95\xb6"));
    QCOMPARE(view()->modified, 0);

    // Leading, trailing and inner hyphens must all survive into the title.
    writeBytes(inDir("-a-b-.txt"), "x");
    answerNext<QFileDialog>(inDir("-a-b-.txt"));
    QVERIFY(dispatch(Cmd::FileOpen));
    QCOMPARE(frame()->windowTitle(), QStringLiteral("-a-b-.txt - クモリアル"));
    QCOMPARE(pane().text(), QStringLiteral("x"));

    // The opened file counts as changed, so New asks to save it, and No discards it.
    answerNext<QMessageBox>(QMessageBox::No);
    QVERIFY(dispatch(Cmd::FileNew));
    QCOMPARE(frame()->windowTitle(), QStringLiteral("無題 - クモリアル"));
    QCOMPARE(pane().text(), QString());
}

void TestFileCommandsShell::openAsksBeforeCreatingAName()
{
    QVERIFY(fx->start());
    pane().setText(QStringLiteral("kept"));
    QString createQuestion, loadMessage;
    // The chosen name does not exist. The first box asks whether to create it, Yes agrees, and the
    // second box reports the failed load.
    answerNext<QFileDialog>(inDir("new-file.txt"));
    answerNext<QMessageBox>(QMessageBox::Yes, &createQuestion);
    answerNext<QMessageBox>(QMessageBox::Ok, &loadMessage);
    QVERIFY(dispatch(Cmd::FileOpen));
    QVERIFY(createQuestion.startsWith(QStringLiteral("new-file.txt\n")));
    QCOMPARE(loadMessage, QStringLiteral("ファイルの読み込みができません"));
    // The failed load leaves the old text in place, while the title already shows the new name.
    QCOMPARE(pane().text(), QStringLiteral("kept"));
    QCOMPARE(frame()->windowTitle(), QStringLiteral("new-file.txt - クモリアル"));
}

void TestFileCommandsShell::aPatternInTheNameFieldFiltersTheList()
{
    writeBytes(docs("a.txt"), "a");
    writeBytes(docs("b.md"), "b");
    writeBytes(docs("c.txt"), "c");
    QVERIFY(fx->start());
    pane().setText(QStringLiteral("kept"));
    QStringList preset, afterMd;
    bool openOnPreset = false, openOnTyped = false;
    answerNext<QFileDialog>([&](QFileDialog* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // The folder is set from inside the callback, so the list shows only the three files
        // written above.
        dialog->setDirectory(docs(""));
        preset << name->text();
        // Open with the preset pattern, and with one typed, then Enter: the list follows.
        static_cast<QDialog*>(dialog)->accept();
        openOnPreset = dialog->isVisible();
        name->setText(QStringLiteral("*.md"));
        QTest::keyClick(name, Qt::Key_Return);
        // The list refills after Enter, so it is polled for up to five seconds.
        QTRY_COMPARE_WITH_TIMEOUT(listedNames(dialog), QStringList{"b.md"}, 5000);
        afterMd = listedNames(dialog);
        openOnTyped = dialog->isVisible();
        name->setText(QStringLiteral("b.md"));
        // A real name in the field closes the dialog and opens that file.
        static_cast<QDialog*>(dialog)->accept();
    });
    QVERIFY(dispatch(Cmd::FileOpen));
    QCOMPARE(preset, QStringList{"*.txt"});
    QCOMPARE(afterMd, QStringList{"b.md"});
    QVERIFY(openOnPreset);
    QVERIFY(openOnTyped);
    // Only the real name was taken: no create prompt came up, and the document is b.md.
    QCOMPARE(pane().text(), QStringLiteral("b"));
    QCOMPARE(frame()->windowTitle(), QStringLiteral("b.md - クモリアル"));
}

void TestFileCommandsShell::everyFileFilterShowsNamesWithoutADot()
{
    writeBytes(docs("README"), "no dot");
    writeBytes(docs("a.txt"), "a");
    QVERIFY(fx->start());
    QStringList shown, names;
    answerNext<QFileDialog>([&](QFileDialog* dialog) {
        dialog->setDirectory(docs(""));
        auto* filters = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        for (int i = 0; i < filters->count(); ++i)
            shown << filters->itemText(i);
        // The first filter is the default, so the name without a dot is hidden until the filter
        // changes.
        QTRY_COMPARE_WITH_TIMEOUT(listedNames(dialog), QStringList{"a.txt"}, 5000);
        filters->setFocus();
        // The Down key in the combo box selects the second filter, the one for all files.
        QTest::keyClick(filters, Qt::Key_Down);
        QTRY_COMPARE_WITH_TIMEOUT(listedNames(dialog), (QStringList{"README", "a.txt"}), 5000);
        names = listedNames(dialog);
        // The name is typed without an extension.
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("README"));
        static_cast<QDialog*>(dialog)->accept();
    });
    QVERIFY(dispatch(Cmd::FileOpen));
    QCOMPARE(shown, (QStringList{"テキスト文書 (*.txt)", "すべてのファイル (*.*)"}));
    QCOMPARE(names, (QStringList{"README", "a.txt"}));
    // An existing name is taken as it stands, without the default extension.
    QCOMPARE(view()->files().filePath, docs("README"));
    QCOMPARE(pane().text(), QStringLiteral("no dot"));
}

void TestFileCommandsShell::everyFileFilterKeepsTheTypedExtension()
{
    QVERIFY(fx->start());
    pane().setText(QStringLiteral("memo"));
    QString typedAfterSwitch;
    answerNext<QFileDialog>([&](QFileDialog* dialog) {
        dialog->setDirectory(docs(""));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->setText(QStringLiteral("memo.txt"));
        auto* filters = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        filters->setFocus();
        QTest::keyClick(filters, Qt::Key_Down);
        // The field is read after the filter switch, to show that switching leaves the typed name
        // as it was.
        typedAfterSwitch = name->text();
        static_cast<QDialog*>(dialog)->accept();
    });
    QVERIFY(dispatch(Cmd::FileSaveAs));
    QCOMPARE(typedAfterSwitch, QStringLiteral("memo.txt"));
    QCOMPARE(readBytes(docs("memo.txt")), QByteArray("memo"));
    // QFileInfo::exists takes the name literally, so this checks that no file called memo.* was
    // written.
    QVERIFY(!QFileInfo::exists(docs("memo.*")));
}

QTEST_MAIN(TestFileCommandsShell)
#include "tst_filecommands_shell.moc"
