/*
 * Starts CKumorialApp in a temporary folder whose Kumorial.ini begins as seedBytes, then works the
 * proofreading settings dialog and the dictionary import through the menu commands. runDialog
 * registers a one-shot answer for CProofreadDlg, dispatches Cmd::ProofreadSettings and rejects the
 * dialog when the callback left it open, so every run ends with the dialog closed. Rule choices
 * and thresholds are checked in the raw INI bytes, section by section, so that other sections can
 * be shown to stay byte-identical; dictionary entries are read back from KumorialDictionary.yml.
 * File dialogs and message boxes are answered ahead of time with answerNext. init replaces
 * analyserProblem so the analyser counts as present unless a test installs its own.
 */
#include "core/proofread/Dictionary.h"
#include "core/proofread/Rules.h"
#include "core/res/CommandIds.h"
#include "core/res/ControlIds.h"
#include "core/settings/ProfileStore.h"
#include "shell/app/CKumorialApp.h"
#include "shell/dialogs/CProofreadDlg.h"
#include "shell/frame/CMainFrame.h"
#include "shell/framework/ActionSet.h"
#include "shell/framework/QtEditPane.h"
#include "shell/view/CKumorialView.h"
#include "shell/view/Proofreader.h"
#include "support/DialogAnswers.h"

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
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
    void prhDictionaryImportedThroughTheDialog();
    void faultyDictionaryFileChangesNothing();
    void dictionaryRowsAreCheckedOnOk();
    void anotherCopysDictionaryEntriesSurvive();
    void importMenuItemAddsToTheDictionary();

private:
    // Valid from init until cleanup resets the app.
    CMainFrame* frame() const { return app->mainFrame(); }
    QString iniPath() const { return dir->filePath(QStringLiteral("Kumorial.ini")); }
    // The dictionary lives in its own file next to the INI, not in a section of it.
    QString dictionaryPath() const { return dir->filePath(QStringLiteral("KumorialDictionary.yml")); }
    QList<Proofread::DictionaryEntry> storedDictionary() const;
    QByteArray iniBytes() const;
    // Runs the settings command; `act` works the dialog and ends it.
    void runDialog(std::function<void(CProofreadDlg*)> act);

    // Destroyed after the app in cleanup, so the program never outlives its folder.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<CKumorialApp> app;
};

namespace {
// The seed's sections as the program writes them (UTF-8), plus a rule switched on by hand.
const QByteArray seedBytes =
    "[Option]\r\nTransparency=30\r\n[Settings]\r\nLeft=120\r\nTop=80\r\n"
    "[Proofread]\r\nexclamation=1\r\n[UserWord]\r\nWord00=\xe3\x81\x82\xe3\x81\x84\r\n";

// Rules are matched by the id stored under Qt::UserRole, not by the visible label; null when no
// item carries the id.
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
    // Both helpers need CRLF line ends, as seedBytes and the program's writes use.
    const qsizetype start = bytes.indexOf("[Proofread]\r\n");
    if (start < 0)
        return bytes;
    // end is the CRLF before the next header, so mid(end + 2) resumes at its "["; with seedBytes
    // the result runs from [Option] to Top=80 and then [UserWord]. When [Proofread] is the last
    // section, everything from it to the end is dropped.
    const qsizetype end = bytes.indexOf("\r\n[", start);
    return bytes.left(start) + (end < 0 ? QByteArray() : bytes.mid(end + 2));
}

QByteArray proofreadSection(const QByteArray& bytes)
{
    const qsizetype start = bytes.indexOf("[Proofread]\r\n");
    if (start < 0)
        return {};
    const qsizetype end = bytes.indexOf("\r\n[", start);
    // The section keeps its final CRLF: seedBytes gives "[Proofread]\r\nexclamation=1\r\n". An
    // absent section gives empty bytes.
    return end < 0 ? bytes.mid(start) : bytes.mid(start, end + 2 - start);
}
} // namespace

void TestProofreadSettings::init()
{
    dir = std::make_unique<QTemporaryDir>();
    // The seed must be on disk before the app starts so the program reads it as an existing
    // settings file.
    QFile seed(iniPath());
    QVERIFY(seed.open(QIODevice::WriteOnly));
    seed.write(seedBytes);
    seed.close();
    app = std::make_unique<CKumorialApp>();
    app->InitInstance({}, dir->path());
    QVERIFY(QTest::qWaitForWindowExposed(frame()));
    QVERIFY(frame()->proofreadSettings());
    // An empty problem string stands for an analyser that opens, so the note stays hidden and the
    // word rules enabled.
    frame()->proofreadSettings()->analyserProblem = [] { return QString(); };
}

void TestProofreadSettings::cleanup()
{
    // Clearing the modified flag before the app is destroyed keeps teardown from treating the
    // document as changed.
    if (frame())
        frame()->view()->modified = 0;
    app.reset();
    dir.reset();
}

QList<Proofread::DictionaryEntry> TestProofreadSettings::storedDictionary() const
{
    const Proofread::DictionaryFile file = Proofread::readDictionaryFile(dictionaryPath());
    // A read error becomes a single "unreadable" entry with the error message, so a failed
    // comparison shows why.
    return file.error ? QList<Proofread::DictionaryEntry>{{u"unreadable"_qs, {}, file.error->message()}}
                      : file.entries;
}

QByteArray TestProofreadSettings::iniBytes() const
{
    QFile file(iniPath());
    // An empty array means the file could not be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestProofreadSettings::runDialog(std::function<void(CProofreadDlg*)> act)
{
    const TestSupport::AnswerHandle answer =
        TestSupport::answerNext<CProofreadDlg>([&](CProofreadDlg* dialog) {
            act(dialog);
            // A failed QVERIFY inside act returns early with the dialog still open; rejecting here
            // closes it so dispatch can return.
            if (dialog->isVisible())
                dialog->reject();
        });
    QVERIFY(frame()->router().dispatch(Cmd::ProofreadSettings));
    // done proves the dialog really was shown, not that the command just returned true.
    QVERIFY(answer->done);
}

void TestProofreadSettings::menuItemOpensTheDialog()
{
    QAction* item = frame()->actionSet()->action(Cmd::ProofreadSettings);
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("校正の設定..."));
    bool shown = false;
    // The title is recorded inside the answer, where the dialog exists, and checked after it
    // closes.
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
    // Each row turns off exclamation and ra-nuki, types kanjiRun into the kanji-run threshold and
    // ends with OK or Cancel.
    QTest::addColumn<QString>("kanjiRun"); // typed into the kanji-run threshold
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("section"); // the [Proofread] section afterwards

    // Keys already in the section keep their place, and new ones follow them in the order written.
    QTest::newRow("ok") << "6" << true
                        << QByteArray(
                               "[Proofread]\r\nexclamation=0\r\nra-nuki=0\r\nkanji-runThreshold=6\r\n");
    // An empty or zero threshold writes no threshold key, so the default stays in force.
    QTest::newRow("emptied threshold keeps its value")
        << "" << true << QByteArray("[Proofread]\r\nexclamation=0\r\nra-nuki=0\r\n");
    QTest::newRow("zero keeps its value")
        << "0" << true << QByteArray("[Proofread]\r\nexclamation=0\r\nra-nuki=0\r\n");
    // Cancel leaves the section exactly as seeded.
    QTest::newRow("cancel") << "6" << false << QByteArray("[Proofread]\r\nexclamation=1\r\n");
}

void TestProofreadSettings::choicesReachTheirOwnSection()
{
    QFETCH(QString, kanjiRun);
    QFETCH(bool, ok);
    QFETCH(QByteArray, section);

    const QByteArray before = iniBytes();
    // Guards against a left-over file: each row must start from the seed.
    QCOMPARE(before, seedBytes);
    QSignalSpy changed(frame()->proofreadSettings(), &ProofreadSettingsController::ruleChoiceChanged);
    runDialog([&](CProofreadDlg* d) {
        QListWidget* list = d->ruleList();
        // One list item per rule in the table.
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
        // Space on the current item toggles its check, as a click would.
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
    // Every section except [Proofread] must stay byte-identical to the seed.
    QCOMPARE(withoutProofread(after), withoutProofread(seedBytes));
    QCOMPARE(proofreadSection(after), section);
    // ruleChoiceChanged fires once on OK and never on Cancel.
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
    // misuse and long-sentenceThreshold keep the other copy's values though the dialog was showing
    // the old ones, so OK may write only what the writer changed.
    QCOMPARE(store.readInt(section, QStringLiteral("misuse"), -1), 0);
    QCOMPARE(store.readInt(section, QStringLiteral("long-sentenceThreshold"), -1), 80);
    QCOMPARE(store.readInt(section, QStringLiteral("weak-phrase"), -1), 1);
    // exclamation, untouched here, stays as seeded.
    QCOMPARE(store.readInt(section, QStringLiteral("exclamation"), -1), 1);
}

void TestProofreadSettings::withoutAnalyserTheWordRulesAreUnavailable_data()
{
    // Each row names the package reported missing.
    QTest::addColumn<QString>("missing");
    QTest::newRow("no dictionary") << "mecab-ipadic-utf8";
    QTest::newRow("no library") << "libmecab2";
}

void TestProofreadSettings::withoutAnalyserTheWordRulesAreUnavailable()
{
    QFETCH(QString, missing);
    // A non-empty problem string makes the dialog treat the analyser as unavailable.
    frame()->proofreadSettings()->analyserProblem = [missing] { return missing; };
    runDialog([&](CProofreadDlg* d) {
        auto* note = d->controlAs<QLabel>(ControlIds::ProofreadAnalyserNote);
        QVERIFY(note->isVisible());
        // The note names both packages, including the missing one, and the word パッケージ.
        QVERIFY2(note->text().contains(QStringLiteral("mecab-ipadic-utf8")) &&
                     note->text().contains(QStringLiteral("libmecab2")) && note->text().contains(missing),
                 qPrintable(note->text()));
        QVERIFY(note->text().contains(QStringLiteral("パッケージ")));
        // For every rule, the item and its threshold edit are disabled exactly when the rule needs
        // the analyser, and its label then contains 使えません.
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

namespace {
// KUMORIAL_FIXTURES is the fixtures folder the build passes in.
const QString teamFile = QStringLiteral(KUMORIAL_FIXTURES "/proofread/team.yml");

// Each row is joined with " | "; a cell without an item reads as empty, so new rows can be
// compared too.
QStringList rowsOf(const QTableWidget* table)
{
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            cells.append(table->item(row, column) ? table->item(row, column)->text() : QString());
        rows.append(cells.join(u" | "));
    }
    return rows;
}

// Cells past the end of `cells` are left as they were; the row's items must already exist.
void typeRow(QTableWidget* table, int row, const QStringList& cells)
{
    for (int column = 0; column < cells.size(); ++column)
        table->item(row, column)->setText(cells[column]);
}
} // namespace

// A team's prh file, read through the dialog's button and its file dialog: its rows show,
// OK keeps them in a file of their own, and the pane underlines what they name.
void TestProofreadSettings::prhDictionaryImportedThroughTheDialog()
{
    QSignalSpy changed(frame()->proofreadSettings(), &ProofreadSettingsController::ruleChoiceChanged);
    QString told;
    runDialog([&](CProofreadDlg* d) {
        QTableWidget* table = d->dictionaryTable();
        QCOMPARE(table->rowCount(), 0);
        // Both answers are registered before the click, because the file dialog and the message
        // box open inside it.
        const TestSupport::AnswerHandle file = TestSupport::answerNext<QFileDialog>(teamFile);
        const TestSupport::AnswerHandle box = TestSupport::answerNext<QMessageBox>(QMessageBox::Ok, &told);
        QTest::mouseClick(d->controlAs<QPushButton>(ControlIds::ProofreadImport), Qt::LeftButton);
        QVERIFY(file->done && box->done);
        // The first row is a slash-delimited pattern with its right form and an empty note.
        QCOMPARE(rowsOf(table).first(), u"/サーバ(?!ー)/ | サーバー | "_qs);
        QVERIFY(rowsOf(table).contains(u"Javascript | JavaScript | 製品名の表記"_qs));
        QCOMPARE(table->rowCount(), 8);
        QTest::mouseClick(d->controlAs<QPushButton>(DialogTemplates::IdOk), Qt::LeftButton);
    });
    // The message gives the number of rows read.
    QVERIFY2(told.contains(u"8 件"), qPrintable(told));
    QCOMPARE(storedDictionary(), Proofread::readDictionaryFile(teamFile).entries);
    // Importing and saving leaves the INI untouched.
    QCOMPARE(iniBytes(), seedBytes); // the dictionary keeps to its own file
    QCOMPARE(changed.count(), 1);

    Proofreader* proofreader = frame()->view()->proofreader();
    // setText and checkNow put the saved dictionary's entries to work on the pane at once.
    frame()->view()->paneWidget()->pane().setText(u"Javascriptで3ヶ月。"_qs);
    proofreader->checkNow();
    QStringList found;
    for (const Proofreader::Place& place : proofreader->findings())
        if (place.finding.rule == u"dictionary")
            found.append(place.span.selectedText() + u'=' + place.finding.suggestion.value_or(QString()));
    // Each dictionary finding is recorded as matched text = suggestion; a missing suggestion shows
    // as nothing after "=".
    QCOMPARE(found, (QStringList{u"Javascript=JavaScript"_qs, u"3ヶ月=3か月"_qs}));
}

// A malformed file is told with its place, and nothing of it is taken.
void TestProofreadSettings::faultyDictionaryFileChangesNothing()
{
    const QString bad = dir->filePath(QStringLiteral("bad.yml"));
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The second rule has a pattern but no expected value.
    file.write("rules:\n  - expected: A\n    pattern: a\n  - pattern: b\n");
    file.close();
    QString told;
    runDialog([&](CProofreadDlg* d) {
        const TestSupport::AnswerHandle chosen = TestSupport::answerNext<QFileDialog>(bad);
        const TestSupport::AnswerHandle box = TestSupport::answerNext<QMessageBox>(QMessageBox::Ok, &told);
        QTest::mouseClick(d->controlAs<QPushButton>(ControlIds::ProofreadImport), Qt::LeftButton);
        QVERIFY(chosen->done && box->done);
        QCOMPARE(d->dictionaryTable()->rowCount(), 0);
        QTest::mouseClick(d->controlAs<QPushButton>(DialogTemplates::IdOk), Qt::LeftButton);
    });
    QVERIFY2(told.contains(u"4 行 5 文字目") && told.contains(u"expected"), qPrintable(told));
    // Nothing of the faulty file reaches the dictionary, not even an empty file.
    QVERIFY(!QFile::exists(dictionaryPath()));
}

// Rows typed in the table: an empty one is dropped, one without its right form or with an
// expression that does not compile keeps the dialog open on it.
void TestProofreadSettings::dictionaryRowsAreCheckedOnOk()
{
    QStringList told;
    runDialog([&](CProofreadDlg* d) {
        QTableWidget* table = d->dictionaryTable();
        auto* add = d->controlAs<QPushButton>(ControlIds::ProofreadAddEntry);
        // Three empty rows; row 1 is left empty throughout.
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(add, Qt::LeftButton);
        // A regex with a capture group, used as $1 in the right form.
        typeRow(table, 0, {u"/(\\d+)ヶ月/"_qs, u"$1か月"_qs, u"「ヶ」は使わない"_qs});
        // "/a(/" has an unbalanced parenthesis and so cannot compile.
        typeRow(table, 2, {u"/a(/"_qs, u"x"_qs});
        const auto pressOk = [&] {
            QString text;
            const TestSupport::AnswerHandle box =
                TestSupport::answerNext<QMessageBox>(QMessageBox::Ok, &text);
            QTest::mouseClick(d->controlAs<QPushButton>(DialogTemplates::IdOk), Qt::LeftButton);
            QVERIFY(box->done);
            told.append(text);
        };
        // The first OK stops at row 2 and selects it, with the dialog still open.
        pressOk();
        QVERIFY(d->isVisible());
        QCOMPARE(table->currentRow(), 2);
        // The pattern is fixed but the right form is empty, so the next OK stops on column 1 of
        // that row.
        typeRow(table, 2, {u"出来る"_qs, QString()});
        pressOk();
        QCOMPARE(table->currentRow(), 2);
        QCOMPARE(table->currentColumn(), 1);
        typeRow(table, 2, {u"出来る"_qs, u"できる"_qs});
        // Removing the first row, then OK.
        table->setCurrentCell(0, 0);
        table->selectRow(0);
        QTest::mouseClick(d->controlAs<QPushButton>(ControlIds::ProofreadRemoveEntry), Qt::LeftButton);
        // OK drops the still empty row and closes the dialog.
        QTest::mouseClick(d->controlAs<QPushButton>(DialogTemplates::IdOk), Qt::LeftButton);
        QVERIFY(!d->isVisible());
    });
    // Two OK presses were refused, each with its own message.
    QCOMPARE(told.size(), 2);
    QVERIFY2(told[0].contains(u"/a(/"), qPrintable(told[0]));
    QVERIFY2(told[1].contains(u"出来る"), qPrintable(told[1]));
    QCOMPARE(storedDictionary(), (QList<Proofread::DictionaryEntry>{{u"出来る"_qs, u"できる"_qs, {}}}));
}

// Another running copy adds an entry while the dialog is open: both stay.
void TestProofreadSettings::anotherCopysDictionaryEntriesSurvive()
{
    // The dialog will open on these two entries.
    QVERIFY(Proofread::writeDictionaryFile(dictionaryPath(), {{u"Javascript"_qs, u"JavaScript"_qs, {}},
                                                              {u"ウィンドウ"_qs, u"ウインドウ"_qs, {}}}));
    runDialog([&](CProofreadDlg* d) {
        QTableWidget* table = d->dictionaryTable();
        QCOMPARE(table->rowCount(), 2);
        // While the dialog is open, another copy writes the file again with a third entry added.
        QVERIFY(Proofread::writeDictionaryFile(dictionaryPath(), {{u"Javascript"_qs, u"JavaScript"_qs, {}},
                                                                  {u"ウィンドウ"_qs, u"ウインドウ"_qs, {}},
                                                                  {u"github"_qs, u"GitHub"_qs, {}}}));
        // Removes ウィンドウ and then adds a new row, which lands at index 1.
        table->selectRow(1);
        QTest::mouseClick(d->controlAs<QPushButton>(ControlIds::ProofreadRemoveEntry), Qt::LeftButton);
        QTest::mouseClick(d->controlAs<QPushButton>(ControlIds::ProofreadAddEntry), Qt::LeftButton);
        typeRow(table, 1, {u"出来る"_qs, u"できる"_qs});
        QTest::mouseClick(d->controlAs<QPushButton>(DialogTemplates::IdOk), Qt::LeftButton);
    });
    // The other copy's github entry stays, the removed entry is gone and the new one follows, so
    // saving merges with the file rather than overwriting it.
    QCOMPARE(storedDictionary(), (QList<Proofread::DictionaryEntry>{{u"Javascript"_qs, u"JavaScript"_qs, {}},
                                                                    {u"github"_qs, u"GitHub"_qs, {}},
                                                                    {u"出来る"_qs, u"できる"_qs, {}}}));
}

// 校正 > 辞書を読み込む... adds a file's entries to the dictionary without the dialog, once each.
void TestProofreadSettings::importMenuItemAddsToTheDictionary()
{
    // The import command runs without the settings dialog.
    QAction* item = frame()->actionSet()->action(Cmd::ImportDictionary);
    QVERIFY(item);
    QCOMPARE(item->text(), QStringLiteral("辞書を読み込む..."));
    // This entry is also in the team file.
    QVERIFY(Proofread::writeDictionaryFile(dictionaryPath(),
                                           {{u"Javascript"_qs, u"JavaScript"_qs, u"製品名の表記"_qs}}));
    QSignalSpy changed(frame()->proofreadSettings(), &ProofreadSettingsController::ruleChoiceChanged);
    QString told;
    const TestSupport::AnswerHandle chosen = TestSupport::answerNext<QFileDialog>(teamFile);
    const TestSupport::AnswerHandle box = TestSupport::answerNext<QMessageBox>(QMessageBox::Ok, &told);
    item->trigger();
    QVERIFY(chosen->done && box->done);
    // The team file holds 8 entries, but one is already stored, so the message counts 7 added.
    QVERIFY2(told.contains(u"7 件"), qPrintable(told));
    const QList<Proofread::DictionaryEntry> stored = storedDictionary();
    QCOMPARE(stored.size(), 8);
    // The stored entry comes first and keeps its note.
    QCOMPARE(stored.first(),
             (Proofread::DictionaryEntry{u"Javascript"_qs, u"JavaScript"_qs, u"製品名の表記"_qs}));
    // One import raises one ruleChoiceChanged.
    QCOMPARE(changed.count(), 1);
}

QTEST_MAIN(TestProofreadSettings)
#include "tst_proofreadsettings.moc"
