/*
 * Starts the whole program once through AppFixture, with no module available. Each command that
 * needs a module is dispatched through the frame's router while an Ok answer is queued for the
 * next QMessageBox, and the box's text is captured. The test then checks that text, that the frame
 * stays visible, and that no publisher was made. cleanup fails any row that left a queued answer
 * unused. The analyser is checked separately, through Proofread::openAnalyser.
 */
#include "core/proofread/Analyser.h"
#include "core/res/CommandIds.h"
#include "shell/frame/CMainFrame.h"
#include "support/AppFixture.h"
#include "support/DialogAnswers.h"

#include <QTest>

using namespace TestSupport;

// The program with none of its modules' code linked in and no module beside it: a command
// that needs one tells the writer, in a message box, what to install.
class TestModulesAbsent : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void commandTellsWhatToInstall_data();
    void commandTellsWhatToInstall();
    void analyserTellsWhatToInstall();

private:
    AppFixture fixture;
};

void TestModulesAbsent::initTestCase()
{
    QVERIFY(fixture.start());
}

void TestModulesAbsent::cleanup()
{
    // A leftover answer means the expected message box never opened.
    QCOMPARE(takePendingAnswers(), 0);
}

void TestModulesAbsent::commandTellsWhatToInstall_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("told");
    // %1 is the feature's name and %2 the module file it needs.
    const QString missing =
        u"%1のモジュール %2 が見つかりません。Debian では、パッケージ kumorial を入れてください。"_qs;
    QTest::newRow("print") << int(Cmd::FilePrint) << missing.arg(u"印刷機能", u"kumorial-print.so");
    QTest::newRow("print at once") << int(Cmd::FilePrintDirect)
                                   << missing.arg(u"印刷機能", u"kumorial-print.so");
    QTest::newRow("print preview") << int(Cmd::FilePrintPreview)
                                   << missing.arg(u"印刷機能", u"kumorial-print.so");
    QTest::newRow("publish") << int(Cmd::Publish) << missing.arg(u"ブログ機能", u"kumorial-publish.so");
    QTest::newRow("recent posts") << int(Cmd::RecentPosts)
                                  << missing.arg(u"ブログ機能", u"kumorial-publish.so");
    QTest::newRow("blog accounts") << int(Cmd::BlogAccountsDialog)
                                   << missing.arg(u"ブログ機能", u"kumorial-publish.so");
}

void TestModulesAbsent::commandTellsWhatToInstall()
{
    QFETCH(int, command);
    QFETCH(QString, told);
    QString shown;
    // The answer is queued before the dispatch, so it is already waiting when the box opens during
    // the command.
    answerNext<QMessageBox>(QMessageBox::Ok, &shown);
    QVERIFY(fixture.frame()->router().dispatch(Cmd::Id(command)));
    QCOMPARE(shown, told);
    QVERIFY(fixture.frame()->isVisible());
    // A publishing command must not leave a publisher behind when its module is missing.
    QVERIFY(!fixture.frame()->publisher());
}

void TestModulesAbsent::analyserTellsWhatToInstall()
{
#ifndef KUMORIAL_ANALYSER_MODULE
    // Without this macro the build has no analyser module to miss, so the test is skipped.
    QSKIP("built without the analyser's module");
#endif
    QString problem;
    // Opening must fail and leave the install message in problem.
    QVERIFY(!Proofread::openAnalyser(&problem));
    QCOMPARE(
        problem,
        u"形態素解析のモジュール kumorial-mecab.so が見つかりません。Debian では、パッケージ kumorial を入れてください。"_qs);
}

QTEST_MAIN(TestModulesAbsent)
#include "tst_modules_absent.moc"
