/*
 * Checks how the shell handles encodings and line breaks. It covers saving text the encoding
 * cannot hold, how an opened file's encoding and breaks show in the status bar and File submenus,
 * reopening in another encoding, choosing the save encoding, and files that could not be read
 * whole. init builds a fresh AppFixture per case, and startOn copies a fixture into its docs
 * folder and starts the app on it. Every box or file dialog is answered with answerNext before the
 * call that shows it, and cleanup fails a case that leaves an answer unused. Saved files are
 * compared byte for byte with fixtures.
 */
#include "core/document/FileCommands.h"
#include "core/res/CommandIds.h"
#include "shell/app/CKumorialApp.h"
#include "shell/frame/CMainFrame.h"
#include "shell/framework/ActionSet.h"
#include "shell/framework/QtEditPane.h"
#include "shell/view/CKumorialView.h"
#include "support/AppFixture.h"
#include "support/DialogAnswers.h"
#include "support/Files.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTest>

using TestSupport::answerNext;
using TestSupport::readBytes;
using TestSupport::writeBytes;

namespace {
// All fixtures for these cases are read from the encoding/ folder of the test data.
QByteArray encodingFixture(const QString& name)
{
    return TestSupport::fixture(QStringLiteral("encoding/") + name);
}

// 😀 on line 2, ♥ twice on line 3, 𠮷 on line 5, lines ending in CR LF.
QString guardedText()
{
    // Decoded as UTF-8 with its CR LF kept, so this is the exact pane text lossDialogChoices
    // expects back.
    return QString::fromUtf8(encodingFixture(QStringLiteral("guarded_utf8.txt")));
}

QString prose()
{
    // Every variant opened in openedFileShowsItsEncoding must decode to this same text.
    return QString::fromUtf8(encodingFixture(QStringLiteral("prose_utf8.txt")));
}

// These texts must match the buttons and menu items letter for letter, because answerLossDialog
// and submenuLabels find them by text. encodingLabels is in command order: item i is
// SaveEncodingFirst + i or ReopenEncodingFirst + i, so 1 is UTF-8 and 3 is EUC-JP.
const QString saveAsUtf8Label = QStringLiteral("UTF-8 で保存(&U)");
const QString questionMarksLabel = QStringLiteral("「?」に置き換えて保存(&Q)");
const QString cancelLabel = QStringLiteral("キャンセル");
const QStringList encodingLabels{"Shift_JIS(&S)", "UTF-8(&U)", "UTF-8 BOM 付き(&B)", "EUC-JP(&E)",
                                 "UTF-16(&W)"};

// What the loss dialog showed, and the button pressed on it.
struct LossDialog {
    QString text;
    QString informative;
    QStringList buttons;
};

// Queues a handler for the next QMessageBox. It records the box's text, its informative text and
// every button label, then clicks the button labelled press. A label no button has ends the whole
// run through qFatal. seen must outlive the command that shows the box.
TestSupport::AnswerHandle answerLossDialog(const QString& press, LossDialog* seen)
{
    return answerNext<QMessageBox>([press, seen](QMessageBox* box) {
        seen->text = box->text();
        seen->informative = box->informativeText();
        QAbstractButton* pressed = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            seen->buttons << b->text();
            if (b->text() == press)
                pressed = b;
        }
        if (!pressed)
            qFatal("the loss dialog has no button %s", qPrintable(press));
        pressed->click();
    });
}
} // namespace

class TestEncodingShell : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void lossDialogChoices_data();
    void lossDialogChoices();
    void lossDialogListsTwentyAndCountsTheRest();
    void cancelledLossKeepsTheDocument_data();
    void cancelledLossKeepsTheDocument();
    void savingAsUtf8KeepsBareLineFeeds();
    void openedFileShowsItsEncoding_data();
    void openedFileShowsItsEncoding();
    void reopenAsksTheSaveQuestionFirst_data();
    void reopenAsksTheSaveQuestionFirst();
    void chosenSaveEncodingIsWritten_data();
    void chosenSaveEncodingIsWritten();
    void lossAtLoadIsToldAndTheFirstSaveAsks();

private:
    CMainFrame* frame() { return fx->frame(); }
    CKumorialView* view() { return fx->view(); }
    QtEditPane& pane() { return fx->pane(); }
    QString docs(const QString& name) const
    {
        // mkpath does nothing when the folder already exists, so every call may create docs and
        // then return a path inside it.
        QDir(fx->folder()).mkpath(QStringLiteral("docs"));
        return fx->inFolder(QStringLiteral("docs/") + name);
    }
    // Runs the command only if it is enabled; false means it was not run.
    bool dispatch(Cmd::Id id) { return frame()->router().dispatchIfEnabled(id); }
    QString paneText(const char* name)
    {
        auto* label = frame()->statusBar()->findChild<QLabel*>(QString::fromLatin1(name));
        // A missing label gives "<no Name>" instead of a null dereference, so the failed QCOMPARE
        // names the absent pane.
        return label ? label->text() : QStringLiteral("<no %1>").arg(QString::fromLatin1(name));
    }
    // The labels of a File submenu and the one checked after the menu's update pass.
    QStringList submenuLabels(const QString& title, QString* checked = nullptr)
    {
        QMenu* menu = frame()->actionSet()->menuOf(title);
        if (!menu)
            return {QStringLiteral("<no menu %1>").arg(title)};
        // A missing menu likewise yields one "<no menu …>" entry. updateMenu refreshes the check
        // marks before they are read.
        frame()->actionSet()->updateMenu(menu);
        QStringList labels;
        for (QAction* a : menu->actions()) {
            labels << a->text();
            if (checked && a->isChecked())
                *checked += a->text();
        }
        return labels;
    }
    // Starts the program on a copy of an encoding fixture.
    bool startOn(const QString& fixtureName, const QString& copyName)
    {
        // The copy is written before start so the app opens it as its first document.
        writeBytes(docs(copyName), encodingFixture(fixtureName));
        return fx->start({docs(copyName)});
    }

    std::unique_ptr<TestSupport::AppFixture> fx;
};

void TestEncodingShell::init()
{
    fx = std::make_unique<TestSupport::AppFixture>();
}

void TestEncodingShell::cleanup()
{
    fx.reset();
    // After the app is gone, no queued answer may be left: each answerNext must have met its
    // dialog.
    QCOMPARE(TestSupport::takePendingAnswers(), 0);
}

void TestEncodingShell::lossDialogChoices_data()
{
    QTest::addColumn<QString>("press");
    // Each row presses one loss-dialog button. expectedFile names the fixture the saved file must
    // equal; an empty name means the original bytes must stay.
    QTest::addColumn<QString>("expectedFile"); // empty: the old file stays
    QTest::addColumn<QString>("encodingPane");
    QTest::addColumn<QString>("checkedSaveEncoding");

    QTest::newRow("save as UTF-8: UTF-8 bytes, a UTF-8 document") << saveAsUtf8Label << "guarded_utf8.txt"
                                                                  << "UTF-8"
                                                                  << "UTF-8(&U)";
    QTest::newRow("save with ?: ? where they stood") << questionMarksLabel << "guarded_question_cp932.txt"
                                                     << "Shift_JIS"
                                                     << "Shift_JIS(&S)";
    QTest::newRow("cancel: nothing written, caret on the first") << cancelLabel << ""
                                                                 << "Shift_JIS"
                                                                 << "Shift_JIS(&S)";
}

void TestEncodingShell::lossDialogChoices()
{
    QFETCH(QString, press);
    QFETCH(QString, expectedFile);
    QFETCH(QString, encodingPane);
    QFETCH(QString, checkedSaveEncoding);

    QVERIFY(startOn("prose_cp932.txt", "blog.txt"));
    QCOMPARE(paneText("EncodingPane"), QStringLiteral("Shift_JIS"));
    // The guarded text has characters Shift_JIS lacks. The selection is set to the end so that a
    // caret move on cancel can be seen.
    pane().setText(guardedText());
    pane().setSelection(pane().length(), pane().length());

    LossDialog seen;
    answerLossDialog(press, &seen);
    // FileSave must open the loss dialog whose answer was queued just before.
    QVERIFY(dispatch(Cmd::FileSave));

    QCOMPARE(seen.text,
             QStringLiteral("次の文字は Shift_JIS で保存できません。\n保存のしかたを選んでください。"));
    // There is one line per distinct character, giving its code point, its count, and the line and
    // column of its first place, both counted from 1. The second ♥ is counted, not listed again.
    QCOMPARE(seen.informative, QStringLiteral("😀 (U+1F600)　1 個　2 行 9 文字目\n"
                                              "♥ (U+2665)　2 個　3 行 1 文字目\n"
                                              "𠮷 (U+20BB7)　1 個　5 行 1 文字目"));
    QCOMPARE(seen.buttons.size(), 3);
    for (const QString& label : {saveAsUtf8Label, questionMarksLabel, cancelLabel})
        QVERIFY2(seen.buttons.contains(label), qPrintable(label));

    const QString path = docs("blog.txt");
    QCOMPARE(paneText("EncodingPane"), encodingPane);
    QCOMPARE(paneText("LineBreakPane"), QStringLiteral("CRLF"));
    QString checked;
    submenuLabels(QStringLiteral("保存する文字コード(&E)"), &checked);
    QCOMPARE(checked, checkedSaveEncoding);
    // In every row the pane keeps the original characters, even when the file got question marks.
    QCOMPARE(pane().text(), guardedText());
    QCOMPARE(frame()->windowTitle(), QStringLiteral("blog.txt - クモリアル"));
    if (expectedFile.isEmpty()) {
        QCOMPARE(readBytes(path), encodingFixture("prose_cp932.txt"));
        QCOMPARE(view()->modified, 1);
        const QTextCursor caret = view()->paneWidget()->textCursor();
        QVERIFY(!caret.hasSelection());
        QCOMPARE(caret.blockNumber(), 1);
        QCOMPARE(caret.positionInBlock(), 8);
        QCOMPARE(pane().selection().start, guardedText().indexOf(QStringLiteral("😀")));
    } else {
        // Otherwise the written bytes must equal the fixture and the changed mark is cleared.
        // Saving as UTF-8 also switches the encoding pane; saving with question marks keeps
        // Shift_JIS.
        QCOMPARE(readBytes(path), encodingFixture(expectedFile));
        QCOMPARE(view()->modified, 0);
    }
}

void TestEncodingShell::lossDialogListsTwentyAndCountsTheRest()
{
    // Started with no file, so FileSave first asks for a name through a file dialog.
    QVERIFY(fx->start());
    // 25 emoji, U+1F600 to U+1F618, one per line.
    QStringList lines;
    // 25 code points from U+1F600, joined by CR LF, so the character at offset n from 0 sits on
    // line n + 1.
    for (char32_t c = 0x1F600; c < 0x1F600 + 25; ++c)
        lines << QString::fromUcs4(&c, 1);
    pane().setText(lines.join(QStringLiteral("\r\n")));
    LossDialog seen;
    answerNext<QFileDialog>(docs("many.txt"));
    answerLossDialog(cancelLabel, &seen);
    QVERIFY(dispatch(Cmd::FileSave));
    const QStringList listed = seen.informative.split(u'\n');
    QCOMPARE(listed.size(), 21);
    QCOMPARE(listed.at(19), QStringLiteral("😓 (U+1F613)　1 個　20 行 1 文字目"));
    QCOMPARE(listed.at(20), QStringLiteral("ほかに 5 種類の文字があります。"));
    QVERIFY(!QFileInfo::exists(docs("many.txt")));
}

void TestEncodingShell::cancelledLossKeepsTheDocument_data()
{
    QTest::addColumn<QString>("command");

    QTest::newRow("closing the window") << "close";
    QTest::newRow("New") << "new";
    QTest::newRow("Open") << "open";
}

void TestEncodingShell::cancelledLossKeepsTheDocument()
{
    QFETCH(QString, command);

    // Each row starts an action that first asks whether to save the changes, answered Yes, then
    // meets the loss dialog, answered Cancel. The whole action must stop with the document intact.
    QVERIFY(startOn("prose_cp932.txt", "blog.txt"));
    pane().setText(guardedText());
    QString question;
    LossDialog seen;
    answerNext<QMessageBox>(QMessageBox::Yes, &question);
    answerLossDialog(cancelLabel, &seen);
    // Open would ask for a file next; none is answered, so a file dialog would stop the run.
    if (command == u"close")
        QVERIFY(!frame()->close());
    else
        QVERIFY(dispatch(command == u"new" ? Cmd::FileNew : Cmd::FileOpen));

    QCOMPARE(question, QStringLiteral("blog.txt への変更を保存しますか？"));
    QVERIFY(seen.text.startsWith(QStringLiteral("次の文字は Shift_JIS で")));
    QVERIFY(frame()->isVisible());
    QCOMPARE(pane().text(), guardedText());
    QCOMPARE(view()->modified, 1);
    QCOMPARE(view()->files().filePath, docs("blog.txt"));
    QCOMPARE(frame()->windowTitle(), QStringLiteral("blog.txt - クモリアル"));
    QCOMPARE(readBytes(docs("blog.txt")), encodingFixture("prose_cp932.txt"));
    QCOMPARE(view()->paneWidget()->textCursor().blockNumber(), 1);
}

void TestEncodingShell::savingAsUtf8KeepsBareLineFeeds()
{
    // An EUC-JP file with bare LF lacks ♥ as Shift_JIS does; saved as UTF-8 it keeps its LF.
    QVERIFY(startOn("prose_eucjp_lf.txt", "lf.txt"));
    QCOMPARE(paneText("LineBreakPane"), QStringLiteral("LF"));
    // The pane text holds CR LF breaks even for an LF file. Saving writes each break, the appended
    // one included, as a bare LF.
    pane().setText(prose() + QStringLiteral("\r\n♥"));
    LossDialog seen;
    answerLossDialog(saveAsUtf8Label, &seen);
    QVERIFY(dispatch(Cmd::FileSave));
    QVERIFY(seen.text.startsWith(QStringLiteral("次の文字は EUC-JP で")));
    QCOMPARE(readBytes(docs("lf.txt")), encodingFixture("prose_utf8_lf.txt") + "\n\xe2\x99\xa5");
    QCOMPARE(paneText("EncodingPane"), QStringLiteral("UTF-8"));
    QCOMPARE(paneText("LineBreakPane"), QStringLiteral("LF"));
}

void TestEncodingShell::openedFileShowsItsEncoding_data()
{
    // Every fixture must decode to the same prose(), so the pane text holds CR LF whatever the
    // file used and only the line-break pane shows LF. UTF-16 LE and BE files both show as
    // "UTF-16".
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("encodingPane");
    QTest::addColumn<QString>("lineBreakPane");
    QTest::addColumn<QString>("checkedSaveEncoding");

    QTest::newRow("Shift_JIS") << "prose_cp932.txt"
                               << "Shift_JIS"
                               << "CRLF"
                               << "Shift_JIS(&S)";
    QTest::newRow("UTF-8") << "prose_utf8.txt"
                           << "UTF-8"
                           << "CRLF"
                           << "UTF-8(&U)";
    QTest::newRow("UTF-8 BOM") << "prose_utf8_bom.txt"
                               << "UTF-8 (BOM)"
                               << "CRLF"
                               << "UTF-8 BOM 付き(&B)";
    QTest::newRow("EUC-JP") << "prose_eucjp.txt"
                            << "EUC-JP"
                            << "CRLF"
                            << "EUC-JP(&E)";
    QTest::newRow("UTF-16 LE") << "prose_utf16le.txt"
                               << "UTF-16"
                               << "CRLF"
                               << "UTF-16(&W)";
    QTest::newRow("UTF-16 BE") << "prose_utf16be.txt"
                               << "UTF-16"
                               << "CRLF"
                               << "UTF-16(&W)";
    QTest::newRow("UTF-8 bare LF") << "prose_utf8_lf.txt"
                                   << "UTF-8"
                                   << "LF"
                                   << "UTF-8(&U)";
    QTest::newRow("EUC-JP bare LF") << "prose_eucjp_lf.txt"
                                    << "EUC-JP"
                                    << "LF"
                                    << "EUC-JP(&E)";
    QTest::newRow("UTF-16 LE bare LF") << "prose_utf16le_lf.txt"
                                       << "UTF-16"
                                       << "LF"
                                       << "UTF-16(&W)";
}

void TestEncodingShell::openedFileShowsItsEncoding()
{
    QFETCH(QString, file);
    QFETCH(QString, encodingPane);
    QFETCH(QString, lineBreakPane);
    QFETCH(QString, checkedSaveEncoding);

    QVERIFY(fx->start());
    // With no file open, the app shows Shift_JIS and CRLF, so the values checked after the open
    // come from the opened file.
    QCOMPARE(paneText("EncodingPane"), QStringLiteral("Shift_JIS"));
    QCOMPARE(paneText("LineBreakPane"), QStringLiteral("CRLF"));
    writeBytes(docs(file), encodingFixture(file));
    answerNext<QFileDialog>(docs(file));
    QVERIFY(dispatch(Cmd::FileOpen));
    QCOMPARE(view()->files().filePath, docs(file));
    QCOMPARE(pane().text(), prose());
    QCOMPARE(paneText("EncodingPane"), encodingPane);
    QCOMPARE(paneText("LineBreakPane"), lineBreakPane);

    // Both submenus list the same five encodings in encodingLabels order; only the save submenu's
    // check follows the file.
    QCOMPARE(submenuLabels(QStringLiteral("文字コードを指定して開き直す(&R)")), encodingLabels);
    QString checked;
    QCOMPARE(submenuLabels(QStringLiteral("保存する文字コード(&E)"), &checked), encodingLabels);
    QCOMPARE(checked, checkedSaveEncoding);
    // New documents stay Shift_JIS whatever was opened.
    checked.clear();
    QCOMPARE(submenuLabels(QStringLiteral("新規文書の文字コード(&W)"), &checked), encodingLabels);
    QCOMPARE(checked, QStringLiteral("Shift_JIS(&S)"));
}

void TestEncodingShell::reopenAsksTheSaveQuestionFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("reopened");

    QTest::newRow("No: read again as Shift_JIS") << int(QMessageBox::No) << true;
    QTest::newRow("Cancel: the document stays") << int(QMessageBox::Cancel) << false;
}

void TestEncodingShell::reopenAsksTheSaveQuestionFirst()
{
    QFETCH(int, answer);
    QFETCH(bool, reopened);

    QVERIFY(startOn("prose_eucjp.txt", "euc.txt"));
    QCOMPARE(paneText("EncodingPane"), QStringLiteral("EUC-JP"));
    // Typing x marks the document changed, so reopening must first ask whether to save.
    QTest::keyClicks(view()->paneWidget(), QStringLiteral("x"));
    const QString edited = pane().text();
    QVERIFY(edited != prose());

    QString question;
    QString told;
    // The save question gets the row's button: No discards the edit without writing, and Cancel
    // stops the reopen.
    answerNext<QMessageBox>(QMessageBox::StandardButton(answer), &question);
    // Read as Shift_JIS, the EUC-JP bytes the code page lacks are told.
    if (reopened)
        answerNext<QMessageBox>(QMessageBox::Ok, &told);
    // ReopenEncodingFirst + 0 reads the file again as Shift_JIS.
    frame()->actionSet()->action(Cmd::ReopenEncodingFirst)->trigger();
    QCOMPARE(question, QStringLiteral("euc.txt への変更を保存しますか？"));
    QCOMPARE(told.contains(QStringLiteral("Shift_JIS として読めないバイト列")), reopened);
    QCOMPARE(paneText("EncodingPane"), reopened ? QStringLiteral("Shift_JIS") : QStringLiteral("EUC-JP"));
    QCOMPARE(pane().text() == edited, !reopened);
    // In both rows the file is unchanged, because No never saves.
    QCOMPARE(readBytes(docs("euc.txt")), encodingFixture("prose_eucjp.txt"));
    if (!reopened)
        return;
    QVERIFY(pane().text() != prose());
    // And back: the file reads as the prose again.
    answerNext<QMessageBox>(QMessageBox::No);
    frame()->actionSet()->action(Cmd::Id(Cmd::ReopenEncodingFirst + 3))->trigger();
    QCOMPARE(pane().text(), prose());
    QCOMPARE(paneText("EncodingPane"), QStringLiteral("EUC-JP"));
}

void TestEncodingShell::chosenSaveEncodingIsWritten_data()
{
    // choice is both the offset from SaveEncodingFirst and the index into encodingLabels. The rows
    // expect UTF-16 to be written little-endian, LF to stay for EUC-JP, and CR LF to be written
    // for Shift_JIS.
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("encodingPane");
    QTest::addColumn<QString>("expectedFile");

    QTest::newRow("Shift_JIS to UTF-8") << "prose_cp932.txt" << 1 << "UTF-8"
                                        << "prose_utf8.txt";
    QTest::newRow("Shift_JIS to UTF-8 BOM") << "prose_cp932.txt" << 2 << "UTF-8 (BOM)"
                                            << "prose_utf8_bom.txt";
    QTest::newRow("Shift_JIS to EUC-JP") << "prose_cp932.txt" << 3 << "EUC-JP"
                                         << "prose_eucjp.txt";
    QTest::newRow("Shift_JIS to UTF-16") << "prose_cp932.txt" << 4 << "UTF-16"
                                         << "prose_utf16le.txt";
    QTest::newRow("UTF-8 bare LF to Shift_JIS: CR LF") << "prose_utf8_lf.txt" << 0 << "Shift_JIS"
                                                       << "prose_cp932.txt";
    QTest::newRow("UTF-8 bare LF to EUC-JP: still LF") << "prose_utf8_lf.txt" << 3 << "EUC-JP"
                                                       << "prose_eucjp_lf.txt";
}

void TestEncodingShell::chosenSaveEncodingIsWritten()
{
    QFETCH(QString, from);
    QFETCH(int, choice);
    QFETCH(QString, encodingPane);
    QFETCH(QString, expectedFile);

    QVERIFY(startOn(from, "doc.txt"));
    // Cleared so that picking an encoding can be seen to mark the document changed.
    view()->modified = 0;
    frame()->actionSet()->action(Cmd::Id(Cmd::SaveEncodingFirst + choice))->trigger();
    QCOMPARE(paneText("EncodingPane"), encodingPane);
    QCOMPARE(view()->modified, 1);
    QString checked;
    submenuLabels(QStringLiteral("保存する文字コード(&E)"), &checked);
    QCOMPARE(checked, encodingLabels.at(choice));
    // Choosing an encoding only changes the pane, the check mark and the changed mark; the file
    // keeps its old bytes until FileSave.
    QCOMPARE(readBytes(docs("doc.txt")), encodingFixture(from));

    QVERIFY(dispatch(Cmd::FileSave));
    QCOMPARE(readBytes(docs("doc.txt")), encodingFixture(expectedFile));
    QCOMPARE(view()->modified, 0);
    QCOMPARE(paneText("EncodingPane"), encodingPane);
}

void TestEncodingShell::lossAtLoadIsToldAndTheFirstSaveAsks()
{
    // A zero byte on line 2, and bytes the code page lacks on line 1.
    const QByteArray bytes("ab\x80\r\ncd\0ef\r\n", 11);
    writeBytes(docs("lossy.txt"), bytes);
    QString told;
    // The warning box appears while the app starts on the file, so its answer is queued before
    // start.
    answerNext<QMessageBox>(QMessageBox::Ok, &told);
    QVERIFY(fx->start({docs("lossy.txt")}));
    QCOMPARE(told,
             QStringLiteral(
                 "このファイルは、一部をそのまま読み込めませんでした。\n"
                 "2 行 3 文字目にある NUL 文字 (0x00) から後ろは読み込んでいません。\n"
                 "Shift_JIS として読めないバイト列 1 か所を「?」に置き換えました（最初は 1 行 3 文字目）。\n"
                 "このまま上書き保存すると、読み込めなかった部分はファイルから失われます。"));
    // Reading stopped at the NUL and the unreadable byte became "?", leaving "ab?", CR LF, "cd".
    QCOMPARE(pane().text(), QStringLiteral("ab?\r\ncd"));
    QCOMPARE(frame()->windowTitle(), QStringLiteral("lossy.txt - クモリアル"));

    // Cancel writes nothing and keeps the document changed; the next save asks again.
    const QString question = QStringLiteral("「lossy.txt」は一部を読み込めなかったファイルです。\n"
                                            "上書き保存すると、読み込めなかった部分は失われます。\n"
                                            "保存してよろしいですか？");
    QString asked;
    // The first save asks the lossy-file question; Cancel writes nothing and keeps the changed
    // mark.
    answerNext<QMessageBox>(QMessageBox::Cancel, &asked);
    QVERIFY(dispatch(Cmd::FileSave));
    QCOMPARE(asked, question);
    QCOMPARE(readBytes(docs("lossy.txt")), bytes);
    QCOMPARE(view()->modified, 1);

    asked.clear();
    answerNext<QMessageBox>(QMessageBox::Ok, &asked);
    // Ok writes the pane text as loaded, so "ef" and the final line break are gone from the file.
    QVERIFY(dispatch(Cmd::FileSave));
    QCOMPARE(asked, question);
    QCOMPARE(readBytes(docs("lossy.txt")), QByteArray("ab?\r\ncd"));
    QCOMPARE(view()->modified, 0);

    // Once allowed, saves go on without a question: a box would find no answer.
    QTest::keyClicks(view()->paneWidget(), QStringLiteral("x"));
    QVERIFY(dispatch(Cmd::FileSave));
    // The x goes in at the start, where the caret still stands after the saves.
    QCOMPARE(readBytes(docs("lossy.txt")), QByteArray("xab?\r\ncd"));
}

QTEST_MAIN(TestEncodingShell)
#include "tst_encoding_shell.moc"
