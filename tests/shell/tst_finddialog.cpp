/*
 * Drives the find and replace dialog through the main frame's actions: Find, Replace and the
 * find-next keys. init makes a temporary folder and a new CKumorialApp and waits for the main
 * window to be shown. cleanup clears the modified counter so closing raises no save prompt, then
 * destroys the app before the folder. Dialogs are found as FindDialog children of the frame and
 * controls by object name. The tests check which settings carry over to the next dialog after a
 * search, a cancel or a plain close.
 */
#include "core/res/CommandIds.h"
#include "shell/app/CKumorialApp.h"
#include "shell/frame/CMainFrame.h"
#include "shell/framework/ActionSet.h"
#include "shell/framework/QtEditPane.h"
#include "shell/view/CKumorialView.h"
#include "shell/view/FindDialog.h"
#include "support/DialogAnswers.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

class TestFindDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void findThenReplaceAllThenReopenPreset();
    void repeatKeysOpenTheDialogUntilSomethingWasSearched();
    void fieldsKeepPastedTextOnOneLine();
    void replaceAllShowsNotFoundWithoutTheWaitCursor();

private:
    QtEditPane& pane() { return app->mainFrame()->view()->paneWidget()->pane(); }
    // Commands are run by triggering their QAction, the way a menu item or shortcut would.
    void run(Cmd::Id id) { app->mainFrame()->actionSet()->action(id)->trigger(); }
    QList<FindDialog*> dialogs() { return app->mainFrame()->findChildren<FindDialog*>(); }
    FindDialog* dialog()
    {
        const auto all = dialogs();
        // Null unless exactly one dialog exists, so a second dialog makes the next check fail.
        return all.size() == 1 ? all.front() : nullptr;
    }
    template <typename T> T* control(const char* name)
    {
        return dialog()->findChild<T*>(QString::fromLatin1(name));
    }
    void closeAndWait()
    {
        // The QPointer turns null once the dialog object is deleted, so this returns only after
        // the closed dialog is gone and the next command starts with none.
        QPointer<FindDialog> closing = dialog();
        closing->close();
        QTRY_VERIFY(closing.isNull());
    }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<CKumorialApp> app;
};

void TestFindDialog::init()
{
    dir = std::make_unique<QTemporaryDir>();
    app = std::make_unique<CKumorialApp>();
    app->InitInstance({}, dir->path());
    QVERIFY(QTest::qWaitForWindowExposed(app->mainFrame()));
}

void TestFindDialog::cleanup()
{
    // The frame may already be gone, hence the check.
    if (app->mainFrame())
        app->mainFrame()->view()->modified = 0;
    app.reset();
    dir.reset();
}

void TestFindDialog::findThenReplaceAllThenReopenPreset()
{
    pane().setText(QStringLiteral("ab AB ab"));
    run(Cmd::Find);
    QVERIFY(dialog());
    QCOMPARE(dialog()->kind(), FindDialog::Kind::Find);
    QVERIFY(!dialog()->isModal());
    QCOMPARE(dialog()->parentWidget(), app->mainFrame());
    QCOMPARE(dialog()->windowTitle(), QStringLiteral("検索"));
    QVERIFY(control<QRadioButton>("down")->isChecked());
    QVERIFY(!control<QCheckBox>("matchCase")->isChecked());
    // Find Next stays disabled while the search field is empty.
    QVERIFY(!control<QPushButton>("findNext")->isEnabled());

    QTest::keyClicks(control<QLineEdit>("findWhat"), QStringLiteral("ab"));
    QVERIFY(control<QPushButton>("findNext")->isEnabled());
    control<QPushButton>("findNext")->click();
    QCOMPARE(pane().selection(), (EditPane::Selection{0, 2}));
    control<QPushButton>("findNext")->click();
    // Without match case the second search finds "AB" at 3.
    QCOMPARE(pane().selection(), (EditPane::Selection{3, 5}));
    control<QCheckBox>("matchCase")->setChecked(true);
    control<QPushButton>("findNext")->click();
    // With match case on, the search goes on from 5 to the next lowercase "ab" at 6.
    QCOMPARE(pane().selection(), (EditPane::Selection{6, 8}));
    QString message;
    TestSupport::answerNext<QMessageBox>(QMessageBox::Ok, &message);
    control<QPushButton>("findNext")->click();
    QCOMPARE(message, QStringLiteral("\"ab\"が見つかりません"));
    // Past the last hit a message names the text, and the selection stays where it was.
    QCOMPARE(pane().selection(), (EditPane::Selection{6, 8}));

    // One dialog at a time, whichever kind is asked for.
    run(Cmd::Replace);
    // Replace and then Find still leave a single dialog, now of the Find kind.
    run(Cmd::Find);
    QCOMPARE(dialogs().size(), 1);
    QCOMPARE(dialog()->kind(), FindDialog::Kind::Find);
    control<QPushButton>("cancel")->click();
    QTRY_VERIFY(dialogs().isEmpty());

    run(Cmd::Replace);
    QVERIFY(dialog());
    QCOMPARE(dialog()->kind(), FindDialog::Kind::Replace);
    QCOMPARE(control<QLineEdit>("findWhat")->text(), QStringLiteral("ab"));
    QVERIFY(control<QCheckBox>("matchCase")->isChecked());
    // The Replace dialog has no direction buttons.
    QVERIFY(!control<QRadioButton>("up"));
    QTest::keyClicks(control<QLineEdit>("replaceWith"), QStringLiteral("X"));
    pane().setSelection(0, 0);
    control<QPushButton>("replaceAll")->click();
    QCOMPARE(pane().text(), QStringLiteral("X AB X"));
    // With match case kept from the last search, only the two lowercase "ab" become X, and the
    // caret ends after the last replacement.
    QCOMPARE(pane().selection(), (EditPane::Selection{6, 6}));
    app->mainFrame()->view()->paneWidget()->undo();
    // One undo restores the whole text, so Replace All makes a single undo step.
    QCOMPARE(pane().text(), QStringLiteral("ab AB ab"));

    control<QLineEdit>("findWhat")->clear();
    QVERIFY(!control<QPushButton>("replace")->isEnabled());
    QVERIFY(!control<QPushButton>("replaceAll")->isEnabled());
    QTest::keyClicks(control<QLineEdit>("findWhat"), QStringLiteral("AB"));
    // "AB" was typed but never searched, so closing does not store it.
    closeAndWait();

    // The last request presets the next dialog; closing sent nothing to search for.
    run(Cmd::Replace);
    QCOMPARE(control<QLineEdit>("findWhat")->text(), QStringLiteral("ab"));
    QCOMPARE(control<QLineEdit>("replaceWith")->text(), QStringLiteral("X"));
    closeAndWait();
    run(Cmd::Find);
    QCOMPARE(control<QLineEdit>("findWhat")->text(), QStringLiteral("ab"));
    QVERIFY(control<QCheckBox>("matchCase")->isChecked());
    QVERIFY(control<QRadioButton>("down")->isChecked());
    closeAndWait();
}

void TestFindDialog::repeatKeysOpenTheDialogUntilSomethingWasSearched()
{
    pane().setText(QStringLiteral("abc abc"));
    // With nothing searched yet, the key opens the dialog with Up preset.
    run(Cmd::FindNextUp);
    QVERIFY(dialog());
    QVERIFY(control<QRadioButton>("up")->isChecked());
    QTest::keyClicks(control<QLineEdit>("findWhat"), QStringLiteral("abc"));
    control<QRadioButton>("down")->setChecked(true);
    control<QPushButton>("findNext")->click();
    QCOMPARE(pane().selection(), (EditPane::Selection{0, 3}));
    // The keys search while the dialog is open and leave the stored direction alone.
    run(Cmd::FindNextDown);
    QCOMPARE(pane().selection(), (EditPane::Selection{4, 7}));
    run(Cmd::FindNextUp);
    // Each key searches in its own direction: down finds 4 to 7, up goes back to 0 to 3.
    QCOMPARE(pane().selection(), (EditPane::Selection{0, 3}));
    QCOMPARE(dialogs().size(), 1);
    closeAndWait();
    run(Cmd::Find);
    // The dialog's stored direction is still Down after the key searches.
    QVERIFY(control<QRadioButton>("down")->isChecked());
    closeAndWait();
}

void TestFindDialog::fieldsKeepPastedTextOnOneLine()
{
    pane().setText(QStringLiteral("ab\r\ncd abcd"));
    run(Cmd::Replace);
    QVERIFY(dialog());
    // The clipboard holds two lines joined by CRLF.
    QApplication::clipboard()->setText(QStringLiteral("ab\r\ncd"));
    for (const char* name : {"findWhat", "replaceWith"}) {
        auto* edit = control<QLineEdit>(name);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        // Only the text before the line break is kept.
        QCOMPARE(edit->text(), QStringLiteral("ab"));
    }
    control<QPushButton>("findNext")->click();
    QCOMPARE(pane().selection(), (EditPane::Selection{0, 2}));
    closeAndWait();
}

void TestFindDialog::replaceAllShowsNotFoundWithoutTheWaitCursor()
{
    pane().setText(QStringLiteral("abc"));
    run(Cmd::Replace);
    QVERIFY(dialog());
    QTest::keyClicks(control<QLineEdit>("findWhat"), QStringLiteral("zz"));
    bool shown = false;
    const QCursor* cursorUnderBox = nullptr;
    TestSupport::answerNext<QMessageBox>([&](QMessageBox* box) {
        shown = true;
        // The override cursor is read while the box is up; a wait cursor set for Replace All would
        // show here.
        cursorUnderBox = QApplication::overrideCursor();
        box->button(QMessageBox::Ok)->click();
    });
    control<QPushButton>("replaceAll")->click();
    QVERIFY2(shown, "Replace All without a hit showed no message");
    QVERIFY2(!cursorUnderBox, "the not-found box came up under the wait cursor");
    // No override cursor is left once the box has closed.
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(pane().text(), QStringLiteral("abc"));
    closeAndWait();
}

QTEST_MAIN(TestFindDialog)
#include "tst_finddialog.moc"
