/*
 * Starts the whole program on a Shift_JIS entry file through AppFixture and checks proofreading as
 * the writer meets it: the wave underlines in the pane, the tooltip and right-click menu over a
 * finding, F8 and the findings list, the on/off command, and what reaches the settings file and
 * the recovery copy. Each test calls startOn first, which writes the entry, starts the program and
 * waits until the Proofreader reports its findings current; only after that are findings and
 * underlines compared. init skips the test when initTestCase could not open the analyser, and
 * cleanup destroys the fixture so the next test starts a fresh program. underlined, findingOf and
 * openMenuAt read the state back from the pane and the Proofreader.
 */
#include "core/base/CodePage.h"
#include "core/document/Recovery.h"
#include "core/proofread/Analyser.h"
#include "core/settings/ProfileStore.h"
#include "shell/frame/CMainFrame.h"
#include "shell/framework/QtEditPane.h"
#include "shell/view/CKumorialView.h"
#include "shell/view/FindingsDock.h"
#include "shell/view/Proofreader.h"
#include "support/AppFixture.h"
#include "support/DialogAnswers.h"
#include "support/Files.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTextBlock>
#include <QToolTip>
#include <QTreeWidget>

using TestSupport::writeBytes;

// Proofreading in the real window: the underlines, the right-click menu, the list, the keys
// and what is kept in the settings and the recovery copy.
class TestProofreading : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void underlinesFollowEdits_data();
    void underlinesFollowEdits();
    void wholeTextReplacedDropsEveryUnderline();
    void hoverShowsTheMessage();
    void menuOffersTheSuggestionAsOneUndoStep();
    void ignoredPlaceStaysIgnoredAndIsKeptInTheCopy();
    void restoredCopyKeepsItsIgnoredPlaces();
    void disablingARuleSavesTheChoice();
    void keysAndListStepThroughFindings();
    void switchOffClearsEverything();

private:
    // Starts the program on a Shift_JIS entry and waits for its first findings.
    bool startOn(const QString& text);
    // Both accessors dereference without a check, so they are used only after startOn has started
    // the program.
    Proofreader& proofreader() { return *app->view()->proofreader(); }
    PaneWidget& widget() { return *app->view()->paneWidget(); }
    // The finding of `rule`, -1 when there is none.
    int findingOf(const QString& rule);
    // The text each underline covers, in order.
    QStringList underlined();
    // Sends a real context-menu event at the character after documentPosition and returns the menu
    // that opened as the active popup, or null when none did.
    QMenu* openMenuAt(int documentPosition);

    // Set once in initTestCase and read by init for every test.
    bool haveAnalyser = false;
    // Created in init and reset in cleanup, so no window state carries over between tests.
    std::unique_ptr<TestSupport::AppFixture> app;
};

namespace {
const QString Entry = u"今日は毛布毛布を買った。\r\nこれは食べれる。"_qs;
} // namespace

void TestProofreading::initTestCase()
{
    // Opening the analyser once here, before any window exists, decides for the whole run whether
    // the tests can run.
    haveAnalyser = Proofread::openAnalyser() != nullptr;
}

void TestProofreading::init()
{
    if (!haveAnalyser)
        QSKIP("no morphological analyser with its dictionary (libmecab2, mecab-ipadic-utf8)");
    // A new fixture per test gives each one its own folder and settings file.
    app = std::make_unique<TestSupport::AppFixture>();
}

void TestProofreading::cleanup()
{
    app.reset();
}

bool TestProofreading::startOn(const QString& text)
{
    const QString path = app->inFolder(u"entry.txt"_qs);
    // The entry is stored as bytes in the code page, so the program must detect and decode it as
    // it would a real file.
    writeBytes(path, CodePage::fromUnicode(text));
    if (!app->start({path}))
        return false;
    // The analyser opens once the window has been painted, off the window's thread.
    return QTest::qWaitFor([this] { return proofreader().isCurrent(); }, 10000);
}

int TestProofreading::findingOf(const QString& rule)
{
    // Linear search that returns the first match, so with two findings of one rule the earlier one
    // in the list is chosen.
    const QList<Proofreader::Place>& places = proofreader().findings();
    for (qsizetype i = 0; i < places.size(); ++i)
        if (places[i].finding.rule == rule)
            return int(i);
    return -1;
}

QStringList TestProofreading::underlined()
{
    QStringList texts;
    // Only wave-underlined extra selections count; extra selections drawn in any other style are
    // skipped.
    for (const QTextEdit::ExtraSelection& s : widget().extraSelections())
        if (s.format.underlineStyle() == QTextCharFormat::WaveUnderline)
            texts.append(s.cursor.selectedText());
    return texts;
}

QMenu* TestProofreading::openMenuAt(int documentPosition)
{
    QTextCursor at(widget().document());
    at.setPosition(documentPosition);
    // cursorRect is the narrow caret rectangle, so its centre sits on the boundary; 2 pixels to
    // the right puts the point on the character after documentPosition, and callers pass
    // selectionStart()+1 so that character lies inside the finding.
    const QPoint point = widget().cursorRect(at).center() + QPoint(2, 0);
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, widget().viewport()->mapToGlobal(point));
    QApplication::sendEvent(widget().viewport(), &event);
    // The menu is read back as the active popup once sendEvent returns; a null result means the
    // event opened no menu.
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

void TestProofreading::underlinesFollowEdits_data()
{
    // Each row edits the entry at (line, column), removing `removed` characters and typing
    // `typed`, then states which underlines must remain before the new result arrives.
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("underlinedAtOnce");

    const QStringList both{u"毛布毛布"_qs, u"食べれる"_qs};
    // Typing at column 0 shifts both findings to the right without touching their text, so both
    // underlines move with it.
    QTest::newRow("typed before, same line") << 0 << 0 << 0 << u"昨日と"_qs << both;
    QTest::newRow("line added above") << 0 << 0 << 0 << u"前置き\n"_qs << both;
    // Column 5 lies between the two halves of 毛布毛布, so that underline must vanish at once while
    // the other line's one stays.
    QTest::newRow("typed inside") << 0 << 5 << 0 << u"の"_qs << QStringList{u"食べれる"_qs};
    // Column 7 is just past the end of 毛布毛布; typing flush against a finding also drops its
    // underline until the new result.
    QTest::newRow("typed right after") << 0 << 7 << 0 << u"と"_qs << QStringList{u"食べれる"_qs};
    QTest::newRow("part deleted") << 1 << 3 << 2 << QString() << QStringList{u"毛布毛布"_qs};
    // Column 12 is the end of the 12-character first line, so removing one character there deletes
    // the block separator and joins the lines; both findings keep their text and stay underlined.
    QTest::newRow("line break removed") << 0 << 12 << 1 << QString() << both;
}

// Before the fresh result comes in, an underline moves with its text or is gone; it never
// stands over other text. The result then brings back whatever the text still holds.
void TestProofreading::underlinesFollowEdits()
{
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(int, removed);
    QFETCH(QString, typed);
    QFETCH(QStringList, underlinedAtOnce);
    QVERIFY(startOn(Entry));
    QCOMPARE(underlined(), (QStringList{u"毛布毛布"_qs, u"食べれる"_qs}));

    // Starts at the block's first position, adds the column, then extends by `removed` with
    // KeepAnchor; insertText replaces that selection, so an empty `typed` only deletes.
    QTextCursor c(widget().document()->findBlockByNumber(line));
    c.setPosition(c.position() + column);
    c.setPosition(c.position() + removed, QTextCursor::KeepAnchor);
    c.insertText(typed);
    // Compared straight after the edit, before the analyser has answered, so this checks how
    // existing underlines are mapped through the change.
    QCOMPARE(underlined(), underlinedAtOnce);

    QTRY_VERIFY_WITH_TIMEOUT(proofreader().isCurrent(), 5000);
    // The fresh result agrees with a check of the text as it now stands.
    const QList<Proofreader::Place> shown = proofreader().findings();
    // checkNow runs a fresh check on the current text; its findings must match the background
    // result rule by rule and text by text.
    proofreader().checkNow();
    QCOMPARE(proofreader().findings().size(), shown.size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        QCOMPARE(shown[i].finding.rule, proofreader().findings()[i].finding.rule);
        QCOMPARE(shown[i].span.selectedText(), proofreader().findings()[i].span.selectedText());
    }
    // The count pane is empty with no findings and otherwise reads 指摘 N 件.
    QCOMPARE(app->frame()->findingsCountPane()->text(),
             shown.isEmpty() ? QString() : u"指摘 %1 件"_qs.arg(shown.size()));
}

void TestProofreading::wholeTextReplacedDropsEveryUnderline()
{
    QVERIFY(startOn(Entry));
    // Replacing the whole text leaves nothing an old underline could move with, so all of them
    // must be gone before any new result.
    app->pane().setText(u"別の文です。"_qs);
    QVERIFY(underlined().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(proofreader().isCurrent(), 5000);
    QVERIFY(proofreader().findings().isEmpty());
    app->pane().setText(Entry);
    // Putting the entry back must bring both underlines back once the next result arrives.
    QTRY_COMPARE_WITH_TIMEOUT(underlined().size(), 2, 5000);
}

void TestProofreading::hoverShowsTheMessage()
{
    QVERIFY(startOn(Entry));
    // Sends a ToolTip help event at the character after documentPosition and returns the visible
    // tip text, or empty when no tip shows.
    const auto tipAt = [this](int documentPosition) {
        QTextCursor at(widget().document());
        at.setPosition(documentPosition);
        const QPoint point = widget().cursorRect(at).center() + QPoint(2, 0);
        QHelpEvent event(QEvent::ToolTip, point, widget().viewport()->mapToGlobal(point));
        QApplication::sendEvent(widget().viewport(), &event);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    const QTextCursor span = proofreader().findings()[findingOf(u"ra-nuki"_qs)].span;
    // The tip is the finding's message, which carries the suggested form.
    QCOMPARE(tipAt(span.selectionStart() + 1), u"ら抜き言葉です。「食べられる」としてください"_qs);
    // Off the findings the tip goes away.
    tipAt(1);
    // Polled, because the tooltip can fade out after the event rather than at once.
    QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 2000);
}

void TestProofreading::menuOffersTheSuggestionAsOneUndoStep()
{
    QVERIFY(startOn(Entry));
    const int index = findingOf(u"ra-nuki"_qs);
    QVERIFY(index >= 0);
    const QTextCursor span = proofreader().findings()[index].span;

    // The pane's own items, as they stand without a finding under the pointer.
    QMenu* plain = openMenuAt(0);
    QVERIFY(plain);
    QStringList seedItems;
    for (QAction* a : plain->actions())
        seedItems.append(a->isSeparator() ? u"-"_qs : a->text());
    plain->close();

    QMenu* menu = openMenuAt(span.selectionStart() + 1);
    QVERIFY(menu);
    QStringList texts;
    for (QAction* a : menu->actions())
        texts.append(a->isSeparator() ? u"-"_qs : a->text());
    // Over a finding the menu starts with the suggestion, ignore this place, disable this rule and
    // a separator, followed by the baseline items unchanged.
    QCOMPARE(texts.mid(0, 4), (QStringList{u"「食べられる」にする"_qs, u"この箇所を無視"_qs,
                                           u"この規則を無効にする"_qs, u"-"_qs}));
    QCOMPARE(texts.mid(4), seedItems);
    // The first action applies the suggestion.
    menu->actions().constFirst()->trigger();
    menu->close();

    QCOMPARE(app->pane().text(), u"今日は毛布毛布を買った。\r\nこれは食べられる。"_qs);
    // A single undo must restore the whole entry, so the replacement has to form one undo step.
    widget().undo();
    QCOMPARE(app->pane().text(), Entry);
    widget().redo();
    QCOMPARE(app->pane().text(), u"今日は毛布毛布を買った。\r\nこれは食べられる。"_qs);
    // After redo only the repeated-word finding is left for the new result to underline.
    QTRY_COMPARE_WITH_TIMEOUT(underlined(), QStringList{u"毛布毛布"_qs}, 5000);
}

void TestProofreading::ignoredPlaceStaysIgnoredAndIsKeptInTheCopy()
{
    // A copy soon after the first change.
    ProfileStore(app->iniPath()).writeString(u"Recovery"_qs, u"Pause"_qs, u"1"_qs);
    // The added third line repeats 毛布毛布, giving two findings with the same text on different
    // lines.
    QVERIFY(startOn(Entry + u"\r\n毛布毛布"_qs));
    QCOMPARE(underlined(), (QStringList{u"毛布毛布"_qs, u"食べれる"_qs, u"毛布毛布"_qs}));

    QMenu* menu = openMenuAt(proofreader().findings()[0].span.selectionStart() + 1);
    QVERIFY(menu);
    QAction* ignore = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == u"この箇所を無視")
            ignore = a;
    QVERIFY(ignore);
    ignore->trigger();
    menu->close();
    // The same words on another line are another place.
    QCOMPARE(underlined(), (QStringList{u"食べれる"_qs, u"毛布毛布"_qs}));

    // A line typed above moves the place; it stays ignored in the fresh result.
    QTextCursor c(widget().document());
    // A default cursor sits at document position 0, so this inserts a whole new first line and
    // shifts every finding down one line.
    c.insertText(u"はじめに\n"_qs);
    QTRY_VERIFY_WITH_TIMEOUT(proofreader().isCurrent(), 5000);
    QCOMPARE(underlined(), (QStringList{u"食べれる"_qs, u"毛布毛布"_qs}));
    // The remaining 毛布毛布 finding reports a line number that counts the inserted line.
    QCOMPARE(proofreader().findings()[1].finding.line, 3);

    // The text itself never holds it; the recovery copy does.
    QVERIFY(!app->pane().text().contains(u"ignored"_qs));
    const QString copyPath = app->inFolder(u"Kumorial.recovery"_qs);
    std::optional<RecoveryCopy> copy;
    // Waits until the recovery file exists, decodes, and holds the edited text, so the copy being
    // checked was written after the ignore and the edit.
    QVERIFY(QTest::qWaitFor(
        [&] {
            QFile file(copyPath);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            copy = RecoveryCopy::decode(file.readAll()).copy;
            return copy && copy->text == app->pane().text();
        },
        10000));
    QCOMPARE(copy->ignoredPlaces, proofreader().ignoredPlaces());
    QCOMPARE(copy->ignoredPlaces.size(), 1);
    // Exactly one ignored= line in the encoded copy, matching the single ignored place.
    QCOMPARE(copy->encode().count("\nignored="), 1);
}

void TestProofreading::restoredCopyKeepsItsIgnoredPlaces()
{
    // What a first run ignored, found the way the first run did.
    QVERIFY(startOn(Entry));
    // Ignores the repeated-word finding through the Proofreader's API instead of the menu.
    proofreader().ignore(findingOf(u"repeated-word"_qs));
    const QStringList ignored = proofreader().ignoredPlaces();
    // Ends the first run so the next start sees only the recovery copy built below.
    app->end();

    // The copy is built by hand with the first run's text and ignored places, so the restore path
    // alone decides what comes back.
    RecoveryCopy copy;
    copy.text = Entry;
    copy.time = QDateTime(QDate(2026, 12, 8), QTime(9, 5, 42));
    copy.ignoredPlaces = ignored;
    writeBytes(app->inFolder(u"Kumorial.recovery"_qs), copy.encode());
    // Answers the restore question with Yes before the program starts and asks it.
    TestSupport::answerNext<QMessageBox>(QMessageBox::Yes);
    QVERIFY(app->start());
    // Only the ra-nuki finding may be underlined after the restore, so the ignored place has been
    // matched against the restored text.
    QTRY_COMPARE_WITH_TIMEOUT(underlined(), QStringList{u"食べれる"_qs}, 10000);
    QCOMPARE(proofreader().ignoredPlaces(), ignored);
}

void TestProofreading::disablingARuleSavesTheChoice()
{
    QVERIFY(startOn(Entry));
    QMenu* menu = openMenuAt(proofreader().findings()[findingOf(u"ra-nuki"_qs)].span.selectionStart() + 1);
    QVERIFY(menu);
    for (QAction* a : menu->actions())
        if (a->text() == u"この規則を無効にする")
            a->trigger();
    menu->close();
    // Disabling drops that rule's underline at once, without waiting for a new result.
    QCOMPARE(underlined(), QStringList{u"毛布毛布"_qs});
    proofreader().checkNow();
    // A fresh check must not bring the rule back.
    QCOMPARE(underlined(), QStringList{u"毛布毛布"_qs});

    const ProfileStore ini(app->iniPath());
    // Only the disabled rule's key is written, as 0.
    QCOMPARE(ini.readString(u"Proofread"_qs, u"ra-nuki"_qs, u"missing"_qs), u"0"_qs);
    // The other rules' keys stay out of the file until they are changed.
    QCOMPARE(ini.readString(u"Proofread"_qs, u"repeated-word"_qs, u"missing"_qs), u"missing"_qs);
    QCOMPARE(ini.readString(u"Proofread"_qs, u"Enabled"_qs, u"missing"_qs), u"missing"_qs);
}

void TestProofreading::keysAndListStepThroughFindings()
{
    // The added line repeats 食べれる, so there are three findings: 毛布毛布, then the two ra-nuki ones.
    QVERIFY(startOn(Entry + u"\r\nしかし、これは食べれる。"_qs));
    const QList<Proofreader::Place> places = proofreader().findings();
    QCOMPARE(places.size(), 3);
    // Returns the pane's current selection bounds, which are compared with a finding's span.
    const auto selected = [this] {
        const QTextCursor c = widget().textCursor();
        return std::pair(c.selectionStart(), c.selectionEnd());
    };
    const auto spanOf = [&](int i) {
        return std::pair(places[i].span.selectionStart(), places[i].span.selectionEnd());
    };

    // Putting the cursor at the end places it after every finding, so the first F8 has to wrap.
    widget().moveCursor(QTextCursor::End);
    widget().setFocus();
    // From the end, F8 wraps around to the first; Shift+F8 from the first wraps to the last.
    for (int expected : {0, 1, 2, 0}) {
        QTest::keyClick(&widget(), Qt::Key_F8);
        QCOMPARE(selected(), spanOf(expected));
    }
    // Continuing from finding 0, Shift+F8 wraps back to 2 and then moves to 1.
    for (int expected : {2, 1}) {
        QTest::keyClick(&widget(), Qt::Key_F8, Qt::ShiftModifier);
        QCOMPARE(selected(), spanOf(expected));
    }

    FindingsDock* list = app->frame()->findingsList();
    QVERIFY(list);
    QTreeWidget* rows = list->list();
    QCOMPARE(rows->topLevelItemCount(), 3);
    // Column 0 numbers rows from 1, so index 1 reads "2"; column 1 is the message and column 2 the
    // surrounding text.
    QCOMPARE(rows->topLevelItem(1)->text(0), u"2"_qs);
    QCOMPARE(rows->topLevelItem(1)->text(1), u"ら抜き言葉です。「食べられる」としてください"_qs);
    QVERIFY2(rows->topLevelItem(1)->text(2).contains(u"これは食べれる"_qs),
             qPrintable(rows->topLevelItem(1)->text(2)));
    // The key's choice is shown in the list, and choosing a row selects its finding.
    QCOMPARE(rows->currentItem(), rows->topLevelItem(1));
    // Emitting itemActivated directly stands in for a double-click or Enter on the row.
    Q_EMIT rows->itemActivated(rows->topLevelItem(2), 0);
    QCOMPARE(selected(), spanOf(2));
    QCOMPARE(app->frame()->findingsCountPane()->text(), u"指摘 3 件"_qs);
}

void TestProofreading::switchOffClearsEverything()
{
    QVERIFY(startOn(Entry));
    const CommandRouter& router = app->frame()->router();
    // The switch starts checked, because proofreading is on by default.
    QCOMPARE(router.query(Cmd::ProofreadSwitch).checked, 1);
    router.dispatch(Cmd::ProofreadSwitch);
    QCOMPARE(router.query(Cmd::ProofreadSwitch).checked, 0);
    QVERIFY(underlined().isEmpty());
    QCOMPARE(app->frame()->findingsCountPane()->text(), QString());
    // With proofreading off, next-finding is disabled, not merely left without a target.
    QVERIFY(!router.query(Cmd::NextFinding).enabled);
    // Typing while off finds nothing.
    QTest::keyClicks(&widget(), u"x"_qs);
    // A short wait gives any background check the chance to produce findings, which must not
    // appear.
    QTest::qWait(200);
    QVERIFY(proofreader().findings().isEmpty());
    // Switching off is saved as Enabled=0.
    QCOMPARE(ProfileStore(app->iniPath()).readString(u"Proofread"_qs, u"Enabled"_qs, {}), u"0"_qs);

    router.dispatch(Cmd::ProofreadSwitch);
    // Switching on checks again and restores both underlines.
    QTRY_COMPARE_WITH_TIMEOUT(underlined().size(), 2, 5000);
    QCOMPARE(ProfileStore(app->iniPath()).readString(u"Proofread"_qs, u"Enabled"_qs, {}), u"1"_qs);
}

QTEST_MAIN(TestProofreading)
#include "tst_proofreading.moc"
