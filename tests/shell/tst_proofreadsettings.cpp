#include "core/proofread/Rules.h"
#include "core/res/CommandIds.h"
#include "core/res/ControlIds.h"
#include "core/settings/ProfileStore.h"
#include "shell/app/CKumorialApp.h"
#include "shell/dialogs/CProofreadDlg.h"
#include "shell/frame/CMainFrame.h"
#include "shell/framework/ActionSet.h"
#include "shell/view/CKumorialView.h"
#include "shell/view/Proofreader.h"
#include "support/DialogAnswers.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// The rule settings dialog as the writer works it: through the menu command, on a settings
// file that holds the seed's sections.
class TestProofreadSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void menuItemOpensTheDialog();
    void choicesReachTheirOwnSection_data();
    void choicesReachTheirOwnSection();
    void anotherCopysKeysSurvive();
    void withoutAnalyserTheWordRulesAreUnavailable_data();
    void withoutAnalyserTheWordRulesAreUnavailable();

private:
    CMainFrame* frame() const { return app->mainFrame(); }
    QString iniPath() const { return dir->filePath(QStringLiteral("Kumorial.ini")); }
    QByteArray iniBytes() const;
    // Runs the settings command; `act` works the dialog and ends it.
    void runDialog(std::function<void(CProofreadDlg*)> act);

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<CKumorialApp> app;
};

namespace {
// The seed's sections as the program writes them (UTF-8), plus a rule switched on by hand.
const QByteArray seedBytes =
    "[Option]\r\nTransparency=30\r\n[Settings]\r\nLeft=120\r\nTop=80\r\n"
    "[Proofread]\r\nexclamation=1\r\n[UserWord]\r\nWord00=\xe3\x81\x82\xe3\x81\x84\r\n";

QListWidgetItem* itemOf(QListWidget* list, const QString& id)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toString() == id)
            return list->item(i);
    return nullptr;
}

// The file without its [Proofread] section.
QByteArray withoutProofread(const QByteArray& bytes)
{
    const qsizetype start = bytes.indexOf("[Proofread]\r\n");
    if (start < 0)
        return bytes;
    const qsizetype end = bytes.indexOf("\r\n[", start);
    return bytes.left(start) + (end < 0 ? QByteArray() : bytes.mid(end + 2));
}

QByteArray proofreadSection(const QByteArray& bytes)
{
    const qsizetype start = bytes.indexOf("[Proofread]\r\n");
    if (start < 0)
        return {};
    const qsizetype end = bytes.indexOf("\r\n[", start);
    return end < 0 ? bytes.mid(start) : bytes.mid(start, end + 2 - start);
}
} // namespace

void TestProofreadSettings::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QFile seed(iniPath());
    QVERIFY(seed.open(QIODevice::WriteOnly));
    seed.write(seedBytes);
    seed.close();
    app = std::make_unique<CKumorialApp>();
    app->InitInstance({}, dir->path());
    QVERIFY(QTest::qWaitForWindowExposed(frame()));
    QVERIFY(frame()->proofreadSettings());
    frame()->proofreadSettings()->analyserProblem = [] { return QString(); };
}

void TestProofreadSettings::cleanup()
{
    if (frame())
        frame()->view()->modified = 0;
    app.reset();
    dir.reset();
}

QByteArray TestProofreadSettings::iniBytes() const
{
    QFile file(iniPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestProofreadSettings::runDialog(std::function<void(CProofreadDlg*)> act)
{
    const TestSupport::AnswerHandle answer =
        TestSupport::answerNext<CProofreadDlg>([&](CProofreadDlg* dialog) {
            act(dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
    QVERIFY(frame()->router().dispatch(Cmd::ProofreadSettings));
    QVERIFY(answer->done);
}

void TestProofreadSettings::menuItemOpensTheDialog()
{
    QAction* item = frame()->actionSet()->action(Cmd::ProofreadSettings);
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("校正の設定..."));
    bool shown = false;
    const TestSupport::AnswerHandle answer = TestSupport::answerNext<CProofreadDlg>([&](CProofreadDlg* d) {
        shown = d->windowTitle() == QStringLiteral("校正の設定");
        d->reject();
    });
    item->trigger();
    QVERIFY(answer->done);
    QVERIFY(shown);
}

void TestProofreadSettings::choicesReachTheirOwnSection_data()
{
    QTest::addColumn<QString>("kanjiRun"); // typed into the kanji-run threshold
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("section"); // the [Proofread] section afterwards

    QTest::newRow("ok") << "6" << true
                        << QByteArray(
                               "[Proofread]\r\nexclamation=0\r\nra-nuki=0\r\nkanji-runThreshold=6\r\n");
    QTest::newRow("emptied threshold keeps its value")
        << "" << true << QByteArray("[Proofread]\r\nexclamation=0\r\nra-nuki=0\r\n");
    QTest::newRow("zero keeps its value")
        << "0" << true << QByteArray("[Proofread]\r\nexclamation=0\r\nra-nuki=0\r\n");
    QTest::newRow("cancel") << "6" << false << QByteArray("[Proofread]\r\nexclamation=1\r\n");
}

void TestProofreadSettings::choicesReachTheirOwnSection()
{
    QFETCH(QString, kanjiRun);
    QFETCH(bool, ok);
    QFETCH(QByteArray, section);

    const QByteArray before = iniBytes();
    QCOMPARE(before, seedBytes);
    QSignalSpy changed(frame()->proofreadSettings(), &ProofreadSettingsController::ruleChoiceChanged);
    runDialog([&](CProofreadDlg* d) {
        QListWidget* list = d->ruleList();
        QCOMPARE(list->count(), Proofread::ruleTable().size());
        QListWidgetItem* exclamation = itemOf(list, QStringLiteral("exclamation"));
        QListWidgetItem* raNuki = itemOf(list, QStringLiteral("ra-nuki"));
        QVERIFY(exclamation && raNuki);
        QVERIFY(exclamation->text().contains(QStringLiteral("(exclamation)")));
        // The file's choice and the defaults show.
        QCOMPARE(exclamation->checkState(), Qt::Checked);
        QCOMPARE(raNuki->checkState(), Qt::Checked);
        QCOMPARE(itemOf(list, QStringLiteral("weak-phrase"))->checkState(), Qt::Unchecked);
        QCOMPARE(d->thresholdEdit(u"long-sentence")->text(), QStringLiteral("100"));
        QCOMPARE(d->thresholdEdit(u"too-many-commas")->text(), QStringLiteral("3"));
        QVERIFY(!d->controlAs<QLabel>(ControlIds::ProofreadAnalyserNote)->isVisible());

        // The writer switches with the keyboard, as with the mouse.
        list->setFocus();
        list->setCurrentItem(exclamation);
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(exclamation->checkState(), Qt::Unchecked);
        raNuki->setCheckState(Qt::Unchecked);
        QLineEdit* edit = d->thresholdEdit(u"kanji-run");
        edit->clear();
        QTest::keyClicks(edit, kanjiRun);
        QTest::mouseClick(d->controlAs<QPushButton>(ok ? DialogTemplates::IdOk : DialogTemplates::IdCancel),
                          Qt::LeftButton);
    });
    const QByteArray after = iniBytes();
    QCOMPARE(withoutProofread(after), withoutProofread(seedBytes));
    QCOMPARE(proofreadSection(after), section);
    QCOMPARE(changed.count(), ok ? 1 : 0);
    // The pane's checker follows what was saved.
    QCOMPARE(frame()->view()->proofreader()->rules().isOn(u"ra-nuki"), !ok);
}

void TestProofreadSettings::anotherCopysKeysSurvive()
{
    runDialog([&](CProofreadDlg* d) {
        // Another running copy switches a rule off and sets a threshold while this dialog is open.
        ProfileStore other(iniPath());
        other.writeInt(QStringLiteral("Proofread"), QStringLiteral("misuse"), 0);
        other.writeInt(QStringLiteral("Proofread"), QStringLiteral("long-sentenceThreshold"), 80);
        itemOf(d->ruleList(), QStringLiteral("weak-phrase"))->setCheckState(Qt::Checked);
        QTest::mouseClick(d->controlAs<QPushButton>(DialogTemplates::IdOk), Qt::LeftButton);
    });
    ProfileStore store(iniPath());
    const QString section = QStringLiteral("Proofread");
    QCOMPARE(store.readInt(section, QStringLiteral("misuse"), -1), 0);
    QCOMPARE(store.readInt(section, QStringLiteral("long-sentenceThreshold"), -1), 80);
    QCOMPARE(store.readInt(section, QStringLiteral("weak-phrase"), -1), 1);
    QCOMPARE(store.readInt(section, QStringLiteral("exclamation"), -1), 1);
}

void TestProofreadSettings::withoutAnalyserTheWordRulesAreUnavailable_data()
{
    QTest::addColumn<QString>("missing");
    QTest::newRow("no dictionary") << "mecab-ipadic-utf8";
    QTest::newRow("no library") << "libmecab2";
}

void TestProofreadSettings::withoutAnalyserTheWordRulesAreUnavailable()
{
    QFETCH(QString, missing);
    frame()->proofreadSettings()->analyserProblem = [missing] { return missing; };
    runDialog([&](CProofreadDlg* d) {
        auto* note = d->controlAs<QLabel>(ControlIds::ProofreadAnalyserNote);
        QVERIFY(note->isVisible());
        QVERIFY2(note->text().contains(QStringLiteral("mecab-ipadic-utf8")) &&
                     note->text().contains(QStringLiteral("libmecab2")) && note->text().contains(missing),
                 qPrintable(note->text()));
        QVERIFY(note->text().contains(QStringLiteral("パッケージ")));
        for (const Proofread::RuleInfo& rule : Proofread::ruleTable()) {
            const QString id = QString::fromUtf16(rule.id);
            QListWidgetItem* item = itemOf(d->ruleList(), id);
            QVERIFY(item);
            QCOMPARE(bool(item->flags() & Qt::ItemIsEnabled), !rule.needsAnalyser());
            QCOMPARE(item->text().contains(QStringLiteral("使えません")), rule.needsAnalyser());
            if (QLineEdit* edit = d->thresholdEdit(id))
                QCOMPARE(edit->isEnabled(), !rule.needsAnalyser());
        }
        // A greyed rule keeps its choice: OK after a change elsewhere writes nothing for it.
        itemOf(d->ruleList(), QStringLiteral("ra-nuki"))->setCheckState(Qt::Unchecked);
        itemOf(d->ruleList(), QStringLiteral("kanji-run"))->setCheckState(Qt::Unchecked);
        QTest::mouseClick(d->controlAs<QPushButton>(DialogTemplates::IdOk), Qt::LeftButton);
    });
    ProfileStore store(iniPath());
    QCOMPARE(store.readInt(QStringLiteral("Proofread"), QStringLiteral("kanji-run"), -1), 0);
    QVERIFY(!store.contains(QStringLiteral("Proofread"), QStringLiteral("ra-nuki")));
}

QTEST_MAIN(TestProofreadSettings)
#include "tst_proofreadsettings.moc"
