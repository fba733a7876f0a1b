/*
 * Drives a whole application instance through its main window and checks what the user would see.
 * Each test starts a fresh app on a new temporary settings folder. It then types or clicks into
 * the edit pane and checks the pane text, the modified flag, the menus and actions, the clipboard,
 * or the settings file written on exit. init and cleanup bracket every test function, so no test
 * sees the text, settings or window of another. The pane and its widget are always reached through
 * the running app's main frame, so they belong to the app under test.
 */
#include "core/res/CommandIds.h"
#include "shell/app/CKumorialApp.h"
#include "shell/frame/CMainFrame.h"
#include "shell/framework/ActionSet.h"
#include "shell/framework/Fonts.h"
#include "shell/framework/QtEditPane.h"
#include "shell/view/CKumorialView.h"
#include "support/DialogAnswers.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

class TestMainWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void menuBarIsComplete();
    void ctrlDigitInsertsRegisteredWords();
    void ctrlKeypadDigitInsertsNothing();
    void formatCommandsFollowTheirTexts();
    void copyAllUsesTheCodePage();
    void lineBreaksCountTwoAndLoneCrSurvives();
    void pasteStopsAtTheLimit();
    void exitWritesEverySettingOnce();
    void storedFacesMapOntoInstalledFonts();

private:
    QtEditPane& pane() { return app->mainFrame()->view()->paneWidget()->pane(); }
    PaneWidget* widget() { return app->mainFrame()->view()->paneWidget(); }

    // Declared before app, so the folder is destroyed after the app started on it; cleanup resets
    // them in the same order.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<CKumorialApp> app;
};

void TestMainWindow::init()
{
    // A new temporary folder per test means InitInstance never finds a settings file left by an
    // earlier test.
    dir = std::make_unique<QTemporaryDir>();
    app = std::make_unique<CKumorialApp>();
    app->InitInstance({}, dir->path());
    // The frame must be on screen before focus is moved; every key click of the tests goes to the
    // focused pane widget.
    QVERIFY(QTest::qWaitForWindowExposed(app->mainFrame()));
    widget()->activateWindow();
    widget()->setFocus();
}

void TestMainWindow::cleanup()
{
    // mainFrame() is checked before use; clearing the modified flag lets the app be torn down with
    // no unsaved edit pending.
    if (app->mainFrame())
        app->mainFrame()->view()->modified = 0;
    app.reset();
    dir.reset();
}

void TestMainWindow::menuBarIsComplete()
{
    QStringList titles;
    for (QAction* a : app->mainFrame()->menuBar()->actions())
        titles << a->text();
    // The top-level titles must appear in exactly this order; the &-letters are the keyboard
    // mnemonics.
    QCOMPARE(titles, (QStringList{"ファイル(&F)", "編集(&E)", "表示(&V)", "書式", "ブログ(&B)", "校正(&K)",
                                  "ヘルプ(&H)"}));
    ActionSet* actions = app->mainFrame()->actionSet();
    // The action text carries its shortcut after a tab, with the mnemonic at the very end.
    QCOMPARE(actions->action(Cmd::FileNew)->text(), QStringLiteral("新規作成\tCtrl+N(&N)"));
    QCOMPARE(actions->action(Cmd::BaseImage)->text(), QStringLiteral("画像(G)"));
    QCOMPARE(actions->action(Cmd::Find)->statusTip(), QStringLiteral("文字列の検索"));
}

void TestMainWindow::ctrlDigitInsertsRegisteredWords()
{
    QTest::keyClicks(widget(), QStringLiteral("ab"));
    // The first character is selected, yet the expected text still holds that a, so the Ctrl+digit
    // words go in after it and before b instead of replacing it.
    pane().setSelection(0, 1);
    QTest::keyClick(widget(), Qt::Key_0, Qt::ControlModifier);
    QTest::keyClick(widget(), Qt::Key_3, Qt::ControlModifier);
    QTest::keyClick(widget(), Qt::Key_9, Qt::ControlModifier);
    QCOMPARE(pane().text(), QStringLiteral("a(*^^*)(-_-;)(^^)/~ byeb"));
    QCOMPARE(app->mainFrame()->view()->modified, 1);
    // One undo step per word.
    QTest::keyClick(widget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(pane().text(), QStringLiteral("a(*^^*)(-_-;)b"));
}

void TestMainWindow::ctrlKeypadDigitInsertsNothing()
{
    QTest::keyClicks(widget(), QStringLiteral("ab"));
    app->mainFrame()->view()->modified = 0;
    // Every keypad digit, Key_0 to Key_9, is pressed with Ctrl; neither the text nor the modified
    // flag may change.
    for (int key = Qt::Key_0; key <= Qt::Key_9; ++key)
        QTest::keyClick(widget(), Qt::Key(key), Qt::ControlModifier | Qt::KeypadModifier);
    QCOMPARE(pane().text(), QStringLiteral("ab"));
    QCOMPARE(app->mainFrame()->view()->modified, 0);
    // The keypad still types digits, and the main keyboard's keys still insert words.
    QTest::keyClick(widget(), Qt::Key_5, Qt::KeypadModifier);
    QTest::keyClick(widget(), Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(pane().text(), QStringLiteral("ab5(o^^o)"));
}

void TestMainWindow::formatCommandsFollowTheirTexts()
{
    ActionSet* actions = app->mainFrame()->actionSet();
    QMenu* format = nullptr;
    for (QAction* a : app->mainFrame()->menuBar()->actions())
        if (a->text() == QStringLiteral("書式"))
            format = a->menu();
    QVERIFY(format);
    // updateMenu recomputes the enabled state of the actions in the menu; with the formats a fresh
    // app starts with, only the link command is enabled of these three.
    actions->updateMenu(format);
    QVERIFY(actions->action(Cmd::BaseLink)->isEnabled());
    QVERIFY(!actions->action(Cmd::BaseHeading)->isEnabled());
    QVERIFY(!actions->action(Cmd::BaseQuote)->isEnabled());

    // Giving this format a begin text is enough for the heading command to be enabled on the next
    // updateMenu.
    app->mainFrame()->view()->formats().base[13] = {QStringLiteral("<h3>"), QString()};
    actions->updateMenu(format);
    QVERIFY(actions->action(Cmd::BaseHeading)->isEnabled());

    pane().setText(QStringLiteral("abc"));
    pane().setSelection(1, 2);
    // Worked case: on "abc" with b selected, the heading puts "<h3>" before b and nothing after,
    // then bold adds "<B></B>" at the caret after b; the caret ends at 13 = 1 + 4 + 1 + 3 + 4,
    // just past "</B>".
    actions->action(Cmd::BaseHeading)->trigger();
    actions->action(Cmd::BaseBold)->trigger();
    QCOMPARE(pane().text(), QStringLiteral("a<h3>b<B></B>c"));
    QCOMPARE(pane().selection(), (EditPane::Selection{13, 13}));
}

void TestMainWindow::copyAllUsesTheCodePage()
{
    pane().setText(QStringLiteral("日本語 € ①\r\n2行目"));
    QString message;
    // The next message box is answered with Ok, and its text is captured into message.
    TestSupport::answerNext<QMessageBox>(QMessageBox::Ok, &message);
    QVERIFY(app->mainFrame()->router().dispatchIfEnabled(Cmd::CopyAll));
    // The € the code page lacks is counted in the message.
    QCOMPARE(message, QStringLiteral("全文をクリップボードにコピーしました\n1 文字は「?」に置き換えました"));
    // The clipboard keeps the CR LF and the ①, but the € is replaced by ?.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("日本語 ? ①\r\n2行目"));

    // With no text, the router reports all three commands disabled.
    pane().setText(QString());
    QVERIFY(!app->mainFrame()->router().query(Cmd::CopyAll).enabled);
    QVERIFY(!app->mainFrame()->router().query(Cmd::EditSelectAll).enabled);
    QVERIFY(!app->mainFrame()->router().query(Cmd::OpenBlogPage).enabled);
}

void TestMainWindow::lineBreaksCountTwoAndLoneCrSurvives()
{
    // Worked case: the text is 13 characters, and length() equals text.size(), so each CR LF
    // counts as two positions and a lone CR as one.
    const QString text = QStringLiteral("ab\r\ncd\re\r\n\r\nf");
    pane().setText(text);
    QCOMPARE(pane().text(), text);
    QCOMPARE(pane().length(), text.size());
    QCOMPARE(app->mainFrame()->view()->modified, 0); // setting the whole text is no edit
    pane().setSelection(4, 7);                       // "cd\r"
    QCOMPARE(pane().selection(), (EditPane::Selection{4, 7}));
    // The lone LF of the replacement becomes CR LF while the lone CR stays; the caret at 10 is 4
    // for "ab\r\n" plus 6 for "X\rY\r\nZ".
    pane().replaceSelection(QStringLiteral("X\rY\nZ"));
    QCOMPARE(pane().text(), QStringLiteral("ab\r\nX\rY\r\nZe\r\n\r\nf"));
    QCOMPARE(pane().selection(), (EditPane::Selection{10, 10}));
    QCOMPARE(app->mainFrame()->view()->modified, 1);
    // Typing after a lone CR makes ordinary text, not more CRs.
    pane().setSelection(6, 6);
    QTest::keyClicks(widget(), QStringLiteral("q"));
    QCOMPARE(pane().text(), QStringLiteral("ab\r\nX\rqY\r\nZe\r\n\r\nf"));
    // Two undo steps are needed, one for the typed q and one for the replacement, to get back to
    // the text that was set without an edit.
    widget()->undo();
    widget()->undo();
    QCOMPARE(pane().text(), text);
}

void TestMainWindow::pasteStopsAtTheLimit()
{
    // A full pane of 80-character lines, three characters short of the limit.
    QString full = QString(78, u'a').append(u"\r\n").repeated(EditPane::TextLimit / 80);
    // The repeated lines fill a multiple of 80 positions; the tail of a's then leaves exactly
    // three free positions below TextLimit.
    full.append(QString(EditPane::TextLimit - 3 - full.size(), u'a'));
    pane().setText(full);
    QApplication::clipboard()->setText(QStringLiteral("12\r\n45"));
    pane().setSelection(pane().length(), pane().length());
    // Of "12\r\n45", "12" takes two of the three free positions; the CR LF needs two with one
    // left, so the paste stops there and "45" is dropped as well.
    QTest::keyClick(widget(), Qt::Key_V, Qt::ControlModifier);
    // "12" fits, the line break would not.
    QCOMPARE(pane().length(), EditPane::TextLimit - 1);
    QVERIFY(pane().text().endsWith(u"a12"));
    // Only the x of "xyz" fits into the last free position.
    QTest::keyClicks(widget(), QStringLiteral("xyz"));
    QCOMPARE(pane().length(), EditPane::TextLimit);
    QVERIFY(pane().text().endsWith(u"a12x"));
}

void TestMainWindow::exitWritesEverySettingOnce()
{
    // The stored face is not a family of this desktop; the pane draws it with the installed
    // substitute (the test set-up installs IPA Gothic), and the face goes back to the file as
    // it was stored.
    QCOMPARE(widget()->font().family(), QStringLiteral("IPAGothic"));
    // A changed word makes the written value distinguishable from the one read at start.
    app->mainFrame()->view()->formats().words[3] = QStringLiteral("新しい単語");
    // Closing the frame and calling ExitInstance writes Kumorial.ini into the test folder.
    app->mainFrame()->close();
    app->ExitInstance();
    QFile ini(dir->filePath(QStringLiteral("Kumorial.ini")));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    // Each section's text runs from its header to the next line starting with [; its non-empty
    // lines minus the header are its keys, summed over the four sections.
    int keys = 0;
    for (const QString& section : {QStringLiteral("[Option]"), QStringLiteral("[Font]"),
                                   QStringLiteral("[UserWord]"), QStringLiteral("[Format]")}) {
        const qsizetype at = text.indexOf(section);
        QVERIFY2(at >= 0, qPrintable(section));
        const qsizetype next = text.indexOf(QStringLiteral("\n["), at);
        const QStringList lines = text.mid(at, next < 0 ? -1 : next - at).split(u'\n', Qt::SkipEmptyParts);
        keys += lines.size() - 1;
    }
    QCOMPARE(keys, 74);
    QVERIFY(text.contains(QStringLiteral("Word03=新しい単語")));
    // The face goes back to the file as stored, not as the substitute the pane draws with.
    QVERIFY(text.contains(QStringLiteral("Face=ＭＳ ゴシック")));
    QVERIFY(text.contains(QStringLiteral("Size=14")));

    // The next start reads them back.
    app = std::make_unique<CKumorialApp>();
    app->InitInstance({}, dir->path());
    QCOMPARE(app->mainFrame()->view()->formats().words[3], QStringLiteral("新しい単語"));
}

// A stored Windows face is drawn by its installed substitute, named directly; a face the
// desktop has under any of its names (IPA Gothic's Japanese one here) is kept.
void TestMainWindow::storedFacesMapOntoInstalledFonts()
{
    // These first checks are preconditions on the fonts installed on the machine running the test.
    QVERIFY(fontInstalled(QStringLiteral("IPAGothic")));
    QVERIFY(fontInstalled(QStringLiteral("IPAゴシック")));
    QVERIFY(!fontInstalled(QStringLiteral("ＭＳ ゴシック")));
    // Windows face names map to installed IPA families, while a face installed under another name
    // and an unknown face come back unchanged.
    QCOMPARE(installedFamily(QStringLiteral("ＭＳ ゴシック")), QStringLiteral("IPAGothic"));
    QCOMPARE(installedFamily(QStringLiteral("MS PGothic")), QStringLiteral("IPAPGothic"));
    QCOMPARE(installedFamily(QStringLiteral("IPAゴシック")), QStringLiteral("IPAゴシック"));
    QCOMPARE(installedFamily(QStringLiteral("No Such Face")), QStringLiteral("No Such Face"));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
