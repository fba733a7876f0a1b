/*
 * Drives the application's template dialogs from Qt Test, mostly through the real main frame. init
 * builds a new CKumorialApp over a fresh temporary folder for every case, and cleanup tears both
 * down, so no case sees another's edits. runDialog dispatches a command through the frame's router
 * and hands the dialog it opens to a callback queued with answerNext; that callback must run for
 * the case to pass. The cases check when edited values are copied back into the view's FormatTable
 * and the frame, how DialogBuilder places controls from font metrics, how single-line edits take
 * pasted line breaks, and that binding a missing control ends the program.
 */
#include "core/res/CommandIds.h"
#include "core/res/ControlIds.h"
#include "shell/app/CKumorialApp.h"
#include "shell/dialogs/DialogBuilder.h"
#include "shell/frame/CMainFrame.h"
#include "shell/framework/QtEditPane.h"
#include "shell/view/CKumorialView.h"
#include "support/DialogAnswers.h"

#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// Every private slot is a Qt Test case. init and cleanup run around each one, and a case with a
// _data partner runs once for each row that partner adds.
class TestDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void okCopiesBackOthersDoNot_data();
    void okCopiesBackOthersDoNot();
    void baseAndUserRowsStaySeparate();
    void tooltipsFollowOkOnly();
    void optionsLevel_data();
    void optionsLevel();
    void builderPlacesControlsByTheFont_data();
    void builderPlacesControlsByTheFont();
    void singleLineEditsKeepTheFirstPastedLine_data();
    void singleLineEditsKeepTheFirstPastedLine();
    void bindingAnIdWithoutTextControlStops();

private:
    // Valid only between init and cleanup, while app exists. table() returns the view's live
    // FormatTable by reference, so writes through it change what the next dialog shows.
    CMainFrame* frame() const { return app->mainFrame(); }
    FormatTable& table() const { return frame()->view()->formats(); }
    // Runs `command`; `act` works the dialog while it is open.
    void runDialog(Cmd::Id command, std::function<void(TemplateDialog*)> act);

    // Declared before app, so even without cleanup the app is destroyed first and the folder it
    // was given outlives it.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<CKumorialApp> app;
};

void TestDialogs::init()
{
    dir = std::make_unique<QTemporaryDir>();
    app = std::make_unique<CKumorialApp>();
    // Passes no arguments and the temporary folder's path, then waits for the frame to be on
    // screen so later clicks and key presses reach real windows.
    app->InitInstance({}, dir->path());
    QVERIFY(QTest::qWaitForWindowExposed(frame()));
}

void TestDialogs::cleanup()
{
    // Clears the changed mark before the app is destroyed so shutdown does not treat the document
    // as unsaved. The app is released before the folder it was started on.
    if (frame())
        frame()->view()->modified = 0;
    app.reset();
    dir.reset();
}

void TestDialogs::runDialog(Cmd::Id command, std::function<void(TemplateDialog*)> act)
{
    // The answer is queued before dispatch because the dialog opens inside the dispatch call. The
    // lambda may capture act by reference because it only runs during that call.
    const TestSupport::AnswerHandle answer =
        TestSupport::answerNext<TemplateDialog>([&](TemplateDialog* dialog) {
            act(dialog);
            // If act left the dialog open, rejecting it lets the command finish. Cases that must
            // close the dialog themselves check isVisible on their own.
            if (dialog->isVisible())
                dialog->reject();
        });
    // A failing QVERIFY here only returns from runDialog. done stays false when the command opened
    // no TemplateDialog.
    QVERIFY(frame()->router().dispatch(command));
    QVERIFY(answer->done);
}

namespace {
// Maps a row name from the test data to a reference into the given table, so one name edits both
// the live table and the expected copy. Names count rows from 1 while indexes count from 0, so
// "base11.begin" is base[10].begin. The exception is "word3", which is words[3]. Any other name,
// such as "webPage", falls through to webPage.
QString& field(FormatTable& t, const QString& name)
{
    if (name == "base11.begin")
        return t.base[10].begin;
    if (name == "base6.begin")
        return t.base[5].begin;
    if (name == "user1.end")
        return t.user[0].end;
    if (name == "user10.name")
        return t.user[9].name;
    if (name == "word3")
        return t.words[3];
    return t.webPage;
}

// Ends the dialog as a user would: "ok" button, "enter" in the edit, "cancel" button, "esc",
// "box" (close box).
void finish(TemplateDialog* d, QLineEdit* edit, const QString& how)
{
    // OK and Cancel are clicked through their template IDs. Enter and Esc go to the edit, so the
    // dialog's own default-button and escape handling decides the outcome. Any other string, such
    // as "box", calls close().
    if (how == "ok")
        QTest::mouseClick(d->controlAs<QPushButton>(DialogTemplates::IdOk), Qt::LeftButton);
    else if (how == "enter")
        QTest::keyClick(edit, Qt::Key_Return);
    else if (how == "cancel")
        QTest::mouseClick(d->controlAs<QPushButton>(DialogTemplates::IdCancel), Qt::LeftButton);
    else if (how == "esc")
        QTest::keyClick(edit, Qt::Key_Escape);
    else
        d->close();
}
} // namespace

// Crosses 6 dialogs with 5 endings for 30 rows, named like "word 3, esc". Only "ok" and "enter"
// expect the typed value to be taken.
void TestDialogs::okCopiesBackOthersDoNot_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("editId");
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("taken");

    // Each entry pairs the command that opens a dialog with the control ID of one edit in it and
    // the field() name of the table slot that edit shows.
    const struct {
        const char* name;
        Cmd::Id command;
        int editId;
        const char* field;
    } dialogs[] = {
        {"base 右寄せ begin", Cmd::BaseFormatDialog, ControlIds::BaseFormatEdits[10].begin, "base11.begin"},
        {"base 文字色 begin (backslashes)", Cmd::BaseFormatDialog, ControlIds::BaseFormatEdits[5].begin,
         "base6.begin"},
        {"user ① end", Cmd::UserFormatDialog, ControlIds::UserFormatEdits[0].end, "user1.end"},
        {"user ⑩ name", Cmd::UserFormatDialog, ControlIds::UserFormatEdits[9].name, "user10.name"},
        {"word 3", Cmd::WordDialog, ControlIds::WordEdits[3], "word3"},
        {"blog page", Cmd::OptionDialog, ControlIds::WebPageEdit, "webPage"},
    };
    const struct {
        const char* how;
        bool taken;
    } endings[] = {{"ok", true}, {"enter", true}, {"cancel", false}, {"esc", false}, {"box", false}};
    for (const auto& d : dialogs)
        for (const auto& e : endings)
            QTest::addRow("%s, %s", d.name, e.how) << int(d.command) << d.editId << QString::fromUtf8(d.field)
                                                   << QString::fromUtf8(e.how) << e.taken;
}

void TestDialogs::okCopiesBackOthersDoNot()
{
    QFETCH(int, command);
    QFETCH(int, editId);
    QFETCH(QString, fieldName);
    QFETCH(QString, how);
    QFETCH(bool, taken);

    // The literal holds backslash-quote pairs and a trailing blank, so the check below proves the
    // edit shows the stored characters with no unescaping or trimming.
    field(table(), fieldName) = QStringLiteral("<A HREF=\\\"x\\\"> ");
    // The snapshot is taken after the seeded write, so the expected table differs from it in at
    // most the one edited field.
    const FormatTable before = table();
    QString shown;
    runDialog(Cmd::Id(command), [&](TemplateDialog* d) {
        auto* edit = d->controlAs<QLineEdit>(editId);
        QVERIFY(edit);
        shown = edit->text();
        // Shown from its beginning, as a text put into an edit is.
        QCOMPARE(edit->cursorPosition(), 0);
        // The new text is typed in every row, including the cancelling ones, so a copy-back on a
        // wrong ending shows up in the comparisons.
        edit->setText(QStringLiteral("新しい値"));
        finish(d, edit, how);
        // Each ending must close the dialog by itself; runDialog's fallback reject may not be what
        // ends it.
        QVERIFY(!d->isVisible());
    });
    // Shown in stored form, backslashes and edge blank included.
    QCOMPARE(shown, QStringLiteral("<A HREF=\\\"x\\\"> "));

    FormatTable expected = before;
    if (taken)
        field(expected, fieldName) = QStringLiteral("新しい値");
    // Every field of every row is compared, along with words, webPage and transparency. A write
    // into a wrong row or a change elsewhere fails here, as does a missing copy-back.
    for (int i = 0; i < FormatTable::BaseCount; ++i) {
        QCOMPARE(table().base[i].begin, expected.base[i].begin);
        QCOMPARE(table().base[i].end, expected.base[i].end);
    }
    for (int i = 0; i < FormatTable::UserCount; ++i) {
        QCOMPARE(table().user[i].name, expected.user[i].name);
        QCOMPARE(table().user[i].begin, expected.user[i].begin);
        QCOMPARE(table().user[i].end, expected.user[i].end);
    }
    QCOMPARE(table().words, expected.words);
    QCOMPARE(table().webPage, expected.webPage);
    QCOMPARE(table().transparency, expected.transparency);
}

void TestDialogs::baseAndUserRowsStaySeparate()
{
    // Taken before either dialog runs. The user dialog reuses the control IDs of base[10].begin
    // and base[14].end, so a copy-back keyed only by ID would overwrite those base rows.
    const QString quoteEnd = table().base[14].end;
    runDialog(Cmd::BaseFormatDialog, [](TemplateDialog* d) {
        d->controlAs<QLineEdit>(ControlIds::BaseFormatEdits[10].begin)->setText(QStringLiteral("right"));
        // Accepting directly skips the OK button, yet the copy-back must still happen.
        d->accept();
    });
    runDialog(Cmd::UserFormatDialog, [](TemplateDialog* d) {
        // The same numbers as the base dialog's 右寄せ begin and 引用 end.
        static_assert(ControlIds::UserFormatEdits[0].begin == ControlIds::BaseFormatEdits[10].begin);
        static_assert(ControlIds::UserFormatEdits[0].end == ControlIds::BaseFormatEdits[14].end);
        d->controlAs<QLineEdit>(ControlIds::UserFormatEdits[0].begin)->setText(QStringLiteral("u1b"));
        d->controlAs<QLineEdit>(ControlIds::UserFormatEdits[0].end)->setText(QStringLiteral("u1e"));
        d->accept();
    });
    QCOMPARE(table().base[10].begin, QStringLiteral("right"));
    QCOMPARE(table().base[14].end, quoteEnd);
    QCOMPARE(table().user[0].begin, QStringLiteral("u1b"));
    QCOMPARE(table().user[0].end, QStringLiteral("u1e"));
}

void TestDialogs::tooltipsFollowOkOnly()
{
    // The first pass rejects after renaming row 1 and clearing row 10, so neither name may change,
    // and row 10's name must still be non-empty. The second pass accepts, and both changes must
    // show at once, with the cleared name read back as empty.
    const QString before = frame()->formatNames()[0];
    runDialog(Cmd::UserFormatDialog, [](TemplateDialog* d) {
        d->controlAs<QLineEdit>(ControlIds::UserFormatEdits[0].name)->setText(QStringLiteral("見出し大"));
        d->controlAs<QLineEdit>(ControlIds::UserFormatEdits[9].name)->clear();
        d->reject();
    });
    QCOMPARE(frame()->formatNames()[0], before);
    QVERIFY(!frame()->formatNames()[9].isEmpty());

    runDialog(Cmd::UserFormatDialog, [](TemplateDialog* d) {
        d->controlAs<QLineEdit>(ControlIds::UserFormatEdits[0].name)->setText(QStringLiteral("見出し大"));
        d->controlAs<QLineEdit>(ControlIds::UserFormatEdits[9].name)->clear();
        d->accept();
    });
    QCOMPARE(frame()->formatNames()[0], QStringLiteral("見出し大"));
    QCOMPARE(frame()->formatNames()[9], QString());
}

void TestDialogs::optionsLevel_data()
{
    // The rows fit list item i standing for (i + 1) × 10 percent: index 4 is 50, 8 is 90, 0 is 10
    // and 1 is 20.
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("choose"); // list item, or -1 for no change
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("shownIndex");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("passedToFrame"); // -1: nothing passed

    QTest::newRow("50 shows 50%, OK keeps 50") << 50 << -1 << true << 4 << 50 << 50;
    QTest::newRow("choose 90%, OK: 90") << 50 << 8 << true << 4 << 90 << 90;
    QTest::newRow("10 shows 10%, choose 20%") << 10 << 1 << true << 0 << 20 << 20;
    QTest::newRow("choose 90%, Cancel: 50 stays") << 50 << 8 << false << 4 << 50 << -1;
}

void TestDialogs::optionsLevel()
{
    QFETCH(int, stored);
    QFETCH(int, choose);
    QFETCH(bool, ok);
    QFETCH(int, shownIndex);
    QFETCH(int, result);
    QFETCH(int, passedToFrame);

    // frame()->transparency starts at -1 so that a value handed to the frame is visible and a
    // cancelled dialog must leave -1. shown starts at -2 so a handler that never ran cannot match
    // any row.
    table().transparency = stored;
    frame()->transparency = -1;
    int shown = -2;
    QString shownText;
    runDialog(Cmd::OptionDialog, [&](TemplateDialog* d) {
        auto* list = d->controlAs<QComboBox>(ControlIds::TransparencyList);
        QVERIFY(list);
        QCOMPARE(list->count(), 9);
        shown = list->currentIndex();
        // Read before any change, so shownText is the stored value's label, such as "50%", in
        // every row.
        shownText = list->currentText();
        if (choose >= 0)
            list->setCurrentIndex(choose);
        if (ok)
            d->accept();
        else
            d->reject();
    });
    QCOMPARE(shown, shownIndex);
    QCOMPARE(shownText, QStringLiteral("%1%").arg(stored));
    QCOMPARE(table().transparency, result);
    QCOMPARE(frame()->transparency, passedToFrame);
}

void TestDialogs::builderPlacesControlsByTheFont_data()
{
    QTest::addColumn<int>("pixelSize");
    QTest::newRow("12-pixel font") << 12;
    QTest::newRow("24-pixel font") << 24;
}

void TestDialogs::builderPlacesControlsByTheFont()
{
    QFETCH(int, pixelSize);
    // A named font with a fixed pixel size, passed as the dialog's third argument, lets the
    // expected metrics be computed here rather than follow the desktop font.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    TemplateDialog dialog(DialogTemplates::BaseFormats, nullptr, &font);

    const QFontMetrics metrics(font);
    // The horizontal base unit is the average advance of the 52 Latin letters, rounded. The
    // vertical unit is the font height. One dialog unit is a quarter of bx across and an eighth of
    // by down.
    const double avgWidth =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
        52.0;
    const int bx = qRound(avgWidth), by = metrics.height();
    QCOMPARE(dialog.baseUnits(), QSize(bx, by));
    // Begin edit of "太字": (52, 18), 56 × 14; OK: (119, 291), 59 × 14; dialog 190 × 318.
    const auto px = [&](int x, int y, int w, int h) {
        // Each edge is rounded on its own, and width and height come from the rounded edges, so
        // neighbouring controls meet without gaps. With bx = 6 and by = 14, px(52, 18, 56, 14)
        // gives left 78, top qRound(31.5) = 32, right 162 and bottom 56, that is QRect(78, 32, 84,
        // 24).
        const int l = qRound(x * bx / 4.0), t = qRound(y * by / 8.0);
        return QRect(l, t, qRound((x + w) * bx / 4.0) - l, qRound((y + h) * by / 8.0) - t);
    };
    const int boldBegin = ControlIds::BaseFormatEdits[0].begin;
    QCOMPARE(dialog.control(boldBegin)->geometry(), px(52, 18, 56, 14));
    QCOMPARE(dialog.control(DialogTemplates::IdOk)->geometry(), px(119, 291, 59, 14));
    QCOMPARE(dialog.size(), px(0, 0, 190, 318).size());

    // OK is the default and first tab stop, then Cancel and the edits row by row.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.controlAs<QPushButton>(DialogTemplates::IdOk)->isDefault());
    QCOMPARE(QApplication::focusWidget(), dialog.control(DialogTemplates::IdOk));
    for (int id : {DialogTemplates::IdCancel, boldBegin, ControlIds::BaseFormatEdits[0].end,
                   ControlIds::BaseFormatEdits[1].begin}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), dialog.control(id));
    }
}

// Each row pastes over [from, to) of before. Only the text up to the first CR, LF or U+2028 is
// inserted, and the cursor lands after it. In "paste repeats the text before it", pasting "b\ncd"
// at 1 in "ab" inserts "b", giving "abb" with the cursor at 2. In "break first" nothing is
// inserted and the cursor stays at 1.
void TestDialogs::singleLineEditsKeepTheFirstPastedLine_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("from"); // the selection pasted over; the cursor when both are equal
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("cursor");

    QTest::newRow("CR LF") << "[]" << 1 << 1 << "ab\r\ncd"
                           << "[ab]" << 3;
    QTest::newRow("several breaks") << "[]" << 1 << 1 << "a\r\nb\nc\rd"
                                    << "[a]" << 2;
    QTest::newRow("LF") << "[]" << 1 << 1 << "ab\ncd"
                        << "[ab]" << 3;
    QTest::newRow("lone CR") << "[]" << 1 << 1 << "ab\rcd"
                             << "[ab]" << 3;
    QTest::newRow("line separator") << "[]" << 1 << 1 << u"ab\u2028cd"_qs << "[ab]" << 3;
    QTest::newRow("break first") << "[]" << 1 << 1 << "\r\nab"
                                 << "[]" << 1;
    QTest::newRow("over a selection") << "[xyz]" << 1 << 4 << "ab\r\ncd"
                                      << "[ab]" << 3;
    QTest::newRow("paste repeats the text before it") << "ab" << 1 << 1 << "b\ncd"
                                                      << "abb" << 2;
    QTest::newRow("at the end") << "ab" << 2 << 2 << "cd\r\n"
                                << "abcd" << 4;
}

void TestDialogs::singleLineEditsKeepTheFirstPastedLine()
{
    QFETCH(QString, before);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, pasted);
    QFETCH(QString, after);
    QFETCH(int, cursor);
    // Built straight from the Words template without a command; its first word edit is the one
    // under test.
    TemplateDialog dialog(DialogTemplates::Words);
    auto* edit = dialog.controlAs<QLineEdit>(ControlIds::WordEdits[0]);
    QVERIFY(edit);
    edit->setText(before);
    // setSelection takes a start and a length, so equal from and to put the cursor at from with
    // nothing selected.
    edit->setSelection(from, to - from);
    // The text goes through the system clipboard so that the edit's own paste path is exercised.
    QApplication::clipboard()->setText(pasted);
    edit->paste();
    QCOMPARE(edit->text(), after);
    QCOMPARE(edit->cursorPosition(), cursor);
    // Typing goes on from there.
    QTest::keyClicks(edit, QStringLiteral("z"));
    // Typing at the reported cursor must insert there, which shows the position is the edit's real
    // cursor.
    QCOMPARE(edit->text(), QString(after).insert(cursor, u'z'));
    // A text set whole keeps its first line too.
    edit->setText(QStringLiteral("x\r\ny"));
    QCOMPARE(edit->text(), QStringLiteral("x"));
}

namespace {
// Binds the blog-page edit's ID in the word dialog, which has no such control.
class MisboundDialog : public TemplateDialog {
public:
    // Binds WebPageEdit's ID in the Words template, which has no such control, so constructing
    // this object must stop the program.
    MisboundDialog() : TemplateDialog(DialogTemplates::Words) { bindText(ControlIds::WebPageEdit, text); }
    QString text;
};
} // namespace

void TestDialogs::bindingAnIdWithoutTextControlStops()
{
    // Set only in the child run. There the constructor is expected to end the process, so reaching
    // QFAIL means the binding was accepted.
    if (qEnvironmentVariableIsSet("KUMORIAL_BIND_MISSING")) {
        MisboundDialog dialog;
        QFAIL("binding an ID without a control went through");
    }
    // The fault stops the program, so it is shown in a child run of this very test.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KUMORIAL_BIND_MISSING"), QStringLiteral("1"));
    // QTEST_DISABLE_STACK_DUMP stops Qt Test from printing a stack trace when the child dies.
    // MergedChannels puts stderr into the same read as stdout.
    env.insert(QStringLiteral("QTEST_DISABLE_STACK_DUMP"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Starts this same binary with only this case's name, so the child runs just this function and
    // takes the branch above.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("bindingAnIdWithoutTextControlStops")});
    QVERIFY2(child.waitForFinished(60000), "the child run did not end within a minute");
    const QString output = QString::fromLocal8Bit(child.readAll());
    // The message must name both the template and the control ID. On failure, the child's whole
    // output is shown.
    QVERIFY2(output.contains(QStringLiteral("dialog %1 has no text control %2")
                                 .arg(DialogTemplates::Words)
                                 .arg(ControlIds::WebPageEdit)),
             qPrintable(output));
    // The child must end abnormally, not by a normal exit after QFAIL.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
