#include "core/base/CodePage.h"
#include "core/document/Recovery.h"
#include "core/res/CommandIds.h"
#include "core/res/Strings.h"
#include "shell/frame/CMainFrame.h"
#include "shell/framework/QtEditPane.h"
#include "shell/view/CKumorialView.h"
#include "shell/view/LiveCounts.h"
#include "shell/view/PreviewDock.h"
#include "support/AppFixture.h"
#include "support/DialogAnswers.h"
#include "support/Files.h"

#include <QApplication>
#include <QClipboard>
#include <QDirIterator>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

using TestSupport::answerNext;
using TestSupport::readBytes;
using TestSupport::writeBytes;

// What an input method sends the pane: the events as ibus hands them to Qt (the composition
// with its underline and caret, the commit, and an empty event after every focus change).
// Only a change of the characters is an edit; the composition is never part of the text.
class TestInputMethod : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void onlyAChangedCharacterIsAnEdit_data();
    void onlyAChangedCharacterIsAnEdit();
    void noRecoveryCopyWithoutAnEdit();
    void aCompositionIsNotText();

private:
    PaneWidget* widget() { return app->view()->paneWidget(); }
    void send(QInputMethodEvent& e) { QApplication::sendEvent(widget(), &e); }
    // Runs a script of events: "preedit:TEXT", "commit:TEXT", "empty", "focusout",
    // "focusin", "select:START,END".
    void play(const QString& script);
    QString composition() { return widget()->textCursor().block().layout()->preeditAreaText(); }
    // Any copy the recovery left in the settings folder.
    QStringList recoveryCopies() const;

    std::unique_ptr<TestSupport::AppFixture> app;
};

void TestInputMethod::init()
{
    app = std::make_unique<TestSupport::AppFixture>();
    // Copies follow the first change after a pause of one second.
    writeBytes(app->iniPath(), "[Recovery]\r\nPause=1\r\nInterval=1\r\n");
}

void TestInputMethod::cleanup()
{
    app.reset();
    QCOMPARE(TestSupport::takePendingAnswers(), 0);
}

void TestInputMethod::play(const QString& script)
{
    for (const QString& step : script.split(u' ', Qt::SkipEmptyParts)) {
        const QString arg = step.section(u':', 1);
        if (step.startsWith(u"preedit:")) {
            QTextCharFormat underline;
            underline.setUnderlineStyle(QTextCharFormat::SingleUnderline);
            QInputMethodEvent e(arg, {{QInputMethodEvent::TextFormat, 0, int(arg.size()), underline},
                                      {QInputMethodEvent::Cursor, int(arg.size()), 1, {}}});
            send(e);
        } else if (step.startsWith(u"commit:")) {
            QInputMethodEvent e;
            e.setCommitString(arg);
            send(e);
        } else if (step == u"empty") {
            QInputMethodEvent e;
            send(e);
        } else if (step == u"focusout" || step == u"focusin") {
            QFocusEvent e(step == u"focusin" ? QEvent::FocusIn : QEvent::FocusOut,
                          Qt::ActiveWindowFocusReason);
            QApplication::sendEvent(widget(), &e);
        } else if (step.startsWith(u"select:")) {
            app->pane().setSelection(arg.section(u',', 0, 0).toInt(), arg.section(u',', 1, 1).toInt());
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
}

QStringList TestInputMethod::recoveryCopies() const
{
    QStringList found;
    QDirIterator it(app->folder(), {QStringLiteral("*.recovery")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

void TestInputMethod::onlyAChangedCharacterIsAnEdit_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("edited");

    // The caret stands at the end of "abc".
    QTest::newRow("empty event") << "empty"
                                 << "abc" << false;
    QTest::newRow("focus out and back, as around a dialog or a window switch")
        << "focusout empty focusin empty"
        << "abc" << false;
    QTest::newRow("composition typed, converted, cancelled")
        << "preedit:ｎ preedit:に preedit:にほんご preedit:日本語 empty"
        << "abc" << false;
    QTest::newRow("composition left open over a focus change") << "preedit:かな focusout focusin preedit:かな"
                                                               << "abc" << false;
    QTest::newRow("the same character committed over itself") << "select:2,3 commit:c"
                                                              << "abc" << false;
    QTest::newRow("composition committed") << "preedit:にほんご preedit:日本語 commit:日本語"
                                           << "abc日本語" << true;
    QTest::newRow("empty event, then a composition committed") << "empty preedit:かな empty commit:かな"
                                                               << "abcかな" << true;
    // Qt's pane takes the selection away as the composition begins, whatever comes of it.
    QTest::newRow("composition over a selection, cancelled") << "select:1,3 preedit:に empty"
                                                             << "a" << true;
    QTest::newRow("composition over a selection, committed") << "select:0,2 preedit:か commit:かな"
                                                             << "かなc" << true;
}

void TestInputMethod::onlyAChangedCharacterIsAnEdit()
{
    QFETCH(QString, script);
    QFETCH(QString, text);
    QFETCH(bool, edited);

    QVERIFY(app->start());
    app->pane().setText(QStringLiteral("abc"));
    app->pane().setSelection(3, 3);
    app->frame()->router().dispatch(Cmd::ViewPreview);
    PreviewDock* preview = app->frame()->preview();
    QVERIFY(preview && preview->isVisible());
    QTRY_VERIFY(!preview->building());
    const QTextDocument* page = preview->browser()->document();
    QCOMPARE(app->view()->modified, 0);

    play(script);
    QCOMPARE(app->pane().text(), text);
    if (edited) {
        QTRY_VERIFY_WITH_TIMEOUT(preview->browser()->document() != page, 5000);
    } else {
        // Well past the pause after which an edit refreshes the preview.
        QTest::qWait(3 * PreviewDock::Delay);
        QVERIFY2(!preview->building() && preview->browser()->document() == page,
                 "the preview was built again for a text that did not change");
    }
    QCOMPARE(app->view()->modified, edited ? 1 : 0);
}

void TestInputMethod::noRecoveryCopyWithoutAnEdit()
{
    QVERIFY(app->start());
    play(QStringLiteral(
        "focusout empty focusin empty preedit:にほんご preedit:日本語 empty focusout focusin empty"));
    // Twice the pause after which an edit leaves a copy.
    QTest::qWait(2000);
    QVERIFY2(recoveryCopies().isEmpty(), qPrintable(recoveryCopies().join(u' ')));
    QCOMPARE(app->view()->modified, 0);

    // An edit does leave one, holding the committed text and not the open composition.
    play(QStringLiteral("commit:日本語 preedit:かな"));
    QTRY_VERIFY_WITH_TIMEOUT(!recoveryCopies().isEmpty(), 10000);
    const auto copyRead = [this] {
        return RecoveryCopy::decode(readBytes(recoveryCopies().constFirst())).status ==
               RecoveryCopy::Status::Read;
    };
    QTRY_VERIFY_WITH_TIMEOUT(copyRead(), 5000);
    const QString saved = RecoveryCopy::decode(readBytes(recoveryCopies().constFirst())).copy->text;
    QVERIFY2(saved.endsWith(QStringLiteral("日本語")), qPrintable(saved));
    QCOMPARE(composition(), QStringLiteral("かな"));
}

void TestInputMethod::aCompositionIsNotText()
{
    const QString path = app->inFolder(QStringLiteral("doc.txt"));
    writeBytes(path, CodePage::fromUnicode(u"abc\r\n"));
    QVERIFY(app->start({path}));
    app->pane().setSelection(5, 5);
    play(QStringLiteral("preedit:にほんご"));
    QCOMPARE(composition(), QStringLiteral("にほんご"));
    const QString committed = QStringLiteral("abc\r\n");
    QCOMPARE(app->pane().text(), committed);

    // Each command acts on the committed text. With no input method here to commit the
    // composition when a message box takes the focus, it stays open through them all.
    QString message;
    answerNext<QMessageBox>(QMessageBox::Ok, &message);
    app->frame()->router().dispatch(Cmd::CopyAll);
    QCOMPARE(message, resString(Str::CopiedAll));
    const QMimeData* clip = QApplication::clipboard()->mimeData();
    QVERIFY(clip);
    QCOMPARE(clip->data(QStringLiteral("text/plain;charset=Shift_JIS")), CodePage::fromUnicode(committed));
    QCOMPARE(composition(), QStringLiteral("にほんご"));

    app->frame()->router().dispatch(Cmd::FileSave);
    QCOMPARE(readBytes(path), CodePage::fromUnicode(committed));
    QCOMPARE(app->view()->modified, 0);
    QCOMPARE(composition(), QStringLiteral("にほんご"));

    app->frame()->counts()->update();
    QCOMPARE(app->frame()->counts()->whole().characters, 3);

    app->frame()->router().dispatch(Cmd::ViewPreview);
    QVERIFY(app->frame()->preview());
    app->frame()->preview()->refresh();
    QVERIFY2(!app->frame()->preview()->browser()->toPlainText().contains(u'に'),
             qPrintable(app->frame()->preview()->browser()->toPlainText()));

    // A format command inserts at the caret; the composition goes on after it.
    app->frame()->router().dispatch(Cmd::BaseBold);
    QCOMPARE(app->pane().text(), QStringLiteral("abc\r\n<B></B>"));
    QCOMPARE(app->view()->modified, 1);
    play(QStringLiteral("commit:日本語"));
    QCOMPARE(app->pane().text(), QStringLiteral("abc\r\n<B></B>日本語"));
    QCOMPARE(composition(), QString());
}

QTEST_MAIN(TestInputMethod)
#include "tst_inputmethod.moc"
