/*
 * Tests the search and replace routines against in-memory panes. Each case draws a pane from a row
 * string, runs SearchText, textsMatch, findInText or ReplaceAllFromTop, and compares the drawn
 * result, text, scroll count and change count with expected values. A CountingPrompts stub records
 * message boxes and the nesting of wait calls, so tests can assert that no message appeared and
 * that waits ended balanced. Replace-all results are also checked against a reference pane driven
 * one replacement at a time through SearchText and replaceSelection. cleanup restores the C locale
 * after each test, because one test changes the process-wide default that userCaseFolding reads.
 */
#include "core/base/Prompts.h"
#include "core/search/Search.h"
#include "support/DrawnPane.h"
#include "support/MemoryPane.h"
#include "support/StandInPrompts.h"

#include <QLocale>
#include <QTest>

// Rows draw the pane: "[" and "]" mark the selection, "|" a caret.
namespace {
using DrawnPane::drawn;
using DrawnPane::paneFrom;

// Stands in for the user during a search: it shows nothing, and the tests read its fields
// afterwards.
class CountingPrompts final : public NullPrompts {
public:
    // Every text is kept and Ok is returned, so an empty messages list proves that no box was
    // raised.
    Answer messageBox(const QString& text, Buttons, Icon) override
    {
        messages << text;
        return Answer::Ok;
    }
    // waits counts every call, while depth rises here and falls in endWait, so a depth of 0 after
    // a run means each beginWait was closed.
    void beginWait() override
    {
        ++waits;
        ++depth;
    }
    void endWait() override { --depth; }

    QStringList messages;
    int waits = 0;
    int depth = 0;
};

// The replacement loop exactly as the pane would run it one replacement at a time.
void replaceAllStepByStep(MemoryPane& pane, CountingPrompts& prompts, const QString& text,
                          const QString& value)
{
    // The caret goes to 0 so the first downward search starts at the top. Each hit is left
    // selected and replaced, and the next search continues from there. The "a by aa" row shows
    // that the inserted value is not searched again, so the loop stops at the first miss.
    pane.setSelection(0, 0);
    while (SearchText(pane, prompts, text, true, true))
        pane.replaceSelection(value);
}
} // namespace

// QTest runs each slot; a slot with a _data twin runs once per table row.
class TestSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QLocale::setDefault is process-wide, so resetting it after every test keeps a Turkish or
    // Japanese default from changing the folding in later tests.
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void search_data();
    void search();
    void caseFolding_data();
    void caseFolding();
    void turkishUserLocaleFoldsDotlessI();
    void hitInEveryLaneOfALongText_data();
    void hitInEveryLaneOfALongText();
    void replaceAllFromTop_data();
    void replaceAllFromTop();
    void replaceAllFromTopIsOneUndoStep();
    void replaceAllFromTopAtTheTextLimitMatchesStepByStep();
};

void TestSearch::search_data()
{
    // In row strings "[" and "]" mark the selection and "|" the caret. The rows pin where a search
    // begins: downward at the selection start, or one past it when the selection is not empty
    // ("[aa]a" finds "a[aa]"); upward at the selection start minus one, clamped to length minus
    // needle length.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("downward");
    QTest::addColumn<bool>("matchCase");
    // An empty "after" doubles as the expectation that the search fails.
    QTest::addColumn<QString>("after"); // empty: not found and nothing moved

    QTest::newRow("|abc abc down") << "|abc abc"
                                   << "abc" << true << true << "[abc] abc";
    QTest::newRow("[abc] abc down moves on") << "[abc] abc"
                                             << "abc" << true << true << "abc [abc]";
    QTest::newRow("[xabc] down finds inside") << "[xabc]"
                                              << "abc" << true << true << "x[abc]";
    QTest::newRow("ab[c]c down, c not bc") << "ab[c]c"
                                           << "bc" << true << true << "";
    // The overlapping hit starting at 1 is found because a downward search begins one past the old
    // start, not at its end.
    QTest::newRow("[aa]a down overlaps") << "[aa]a"
                                         << "aa" << true << true << "a[aa]";
    QTest::newRow("a[aa] up overlaps") << "a[aa]"
                                       << "aa" << false << true << "[aa]a";
    QTest::newRow("abc [abc] down no wrap") << "abc [abc]"
                                            << "abc" << true << true << "";
    QTest::newRow("x[abc] abc up no wrap") << "x[abc] abc"
                                           << "abc" << false << true << "";
    QTest::newRow("|abc up at start") << "|abc"
                                      << "abc" << false << true << "";
    QTest::newRow("[abc] up at start") << "[abc]"
                                       << "b" << false << true << "";
    // The caret is at 3, so the search starts at 2 and is pulled back to 3 - 2 = 1, where "bc" is
    // found.
    QTest::newRow("abc| up pulled back to L-n") << "abc|"
                                                << "bc" << false << true << "a[bc]";
    // With the selection start at 2, the search starts at 1 and is then clamped to 3 - 3 = 0,
    // which finds the whole text.
    QTest::newRow("ab[c] up pulled back to L-n") << "ab[c]"
                                                 << "abc" << false << true << "[abc]";
    QTest::newRow("a|b up, text longer than pane") << "a|b"
                                                   << "abc" << false << true << "";
    QTest::newRow("|ab down, text longer than pane") << "|ab"
                                                     << "abc" << true << true << "";
    QTest::newRow("ab[ab] up starts one before") << "ab[ab]"
                                                 << "ab" << false << true << "[ab]ab";
    QTest::newRow("|ABC nocase") << "|ABC"
                                 << "abc" << true << false << "[ABC]";
    QTest::newRow("|ABC case") << "|ABC"
                               << "abc" << true << true << "";
    QTest::newRow("[AB]ab nocase selection is a hit") << "[AB]ab"
                                                      << "ab" << true << false << "AB[ab]";
    // Even where the case-sensitive selection is no hit, the search still starts one past its
    // start, so both rows end on the same drawing.
    QTest::newRow("[AB]ab case selection is no hit") << "[AB]ab"
                                                     << "ab" << true << true << "AB[ab]";
    QTest::newRow("|xÄy nocase ä") << "|xÄy"
                                   << "ä" << true << false << "x[Ä]y";
    QTest::newRow("|xÄy case ä") << "|xÄy"
                                 << "ä" << true << true << "";
    QTest::newRow("|ＡＢ nocase ａｂ") << "|ＡＢ"
                                       << "ａｂ" << true << false << "[ＡＢ]";
    QTest::newRow("ＡＢ| nocase ａｂ up") << "ＡＢ|"
                                          << "ａｂ" << false << false << "[ＡＢ]";
    // Both final and medial sigma fold to the same letter as capital sigma.
    QTest::newRow("|ΣΑΣ nocase final sigma") << "|ΣΑΣ"
                                             << "ςας" << true << false << "[ΣΑΣ]";
    QTest::newRow("|xK nocase Kelvin sign") << "|xK"
                                            << "k" << true << false << "x[K]";
    QTest::newRow("|xA nocase, too near the end") << "|xA"
                                                  << "ab" << true << false << "";
    QTest::newRow("|x𐐀 nocase deseret pair") << "|x𐐀"
                                             << "𐐨" << true << false << "x[𐐀]";
    QTest::newRow("|x𐐀 case deseret pair") << "|x𐐀"
                                           << "𐐨" << true << true << "";
    // Only case is folded: a plain "e" never matches "é".
    QTest::newRow("|aé nocase, no accent folding") << "|ae"
                                                   << "é" << true << false << "";
    // A needle may span a CR LF pair, which is matched as two units.
    QTest::newRow("[a\\r\\nb]a\\r\\nb across break") << "[a\r\nb]a\r\nb"
                                                     << "a\r\nb" << true << true << "a\r\nb[a\r\nb]";
    QTest::newRow("ab\\r\\n|ab up over break") << "ab\r\n|ab"
                                               << "ab" << false << true << "[ab]\r\nab";
    QTest::newRow("a[\\r\\nb] down selection starts with break") << "a[\r\nb]b"
                                                                 << "b" << true << true << "a\r\n[b]b";
    QTest::newRow("|a\\r\\nb down b\\r\\n") << "|ab\r\nb"
                                            << "b\r\n"
                                            << true << true << "a[b\r\n]b";
    // A hit never starts or ends between the CR and the LF of a line break.
    QTest::newRow("|a\\r\\nb down \\nb, none inside a break") << "|a\r\nb"
                                                              << "\nb" << true << true << "";
    QTest::newRow("a\\r\\nb| up \\nb, none inside a break") << "a\r\nb|"
                                                            << "\nb" << false << true << "";
    QTest::newRow("|ab\\r\\nb\\r down b\\r, the lone CR only") << "|ab\r\nb\r"
                                                               << "b\r" << true << true << "ab\r\n[b\r]";
    QTest::newRow("ab\\r\\nb\\r| up b\\r, the lone CR only") << "b\rab\r\nb|"
                                                             << "b\r" << false << true << "[b\r]ab\r\nb";
}

// Every row must leave the text unchanged, scroll only on a hit, show no message, and leave the
// wait depth balanced.
void TestSearch::search()
{
    QFETCH(QString, before);
    QFETCH(QString, text);
    QFETCH(bool, downward);
    QFETCH(bool, matchCase);
    QFETCH(QString, after);
    MemoryPane pane = paneFrom(before);
    const QString original = pane.text();
    CountingPrompts prompts;
    const bool found = SearchText(pane, prompts, text, downward, matchCase);
    QCOMPARE(found, !after.isEmpty());
    // On a miss the drawing must equal "before", so a failed search moves neither selection nor
    // caret.
    QCOMPARE(drawn(pane), found ? after : before);
    QCOMPARE(pane.text(), original);
    // Exactly one scroll for each hit, and none on a miss.
    QCOMPARE(pane.scrollCount(), found ? 1 : 0);
    QCOMPARE(prompts.depth, 0);
    QVERIFY(prompts.messages.isEmpty());
}

// Each row states whether textsMatch treats a and b as equal when case is ignored, under Turkic
// folding if the third column is set.
void TestSearch::caseFolding_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("turkic");
    QTest::addColumn<bool>("equal");
    QTest::newRow("I i") << "I"
                         << "i" << false << true;
    QTest::newRow("I ı") << "I"
                         << "ı" << false << false;
    // Under Turkic folding "I" pairs with dotless "ı" and "İ" pairs with "i", so "I" and "i"
    // differ.
    QTest::newRow("I i turkic") << "I"
                                << "i" << true << false;
    QTest::newRow("I ı turkic") << "I"
                                << "ı" << true << true;
    QTest::newRow("İ i turkic") << "İ"
                                << "i" << true << true;
    QTest::newRow("Ä ä") << "Ä"
                         << "ä" << false << true;
    QTest::newRow("Ａ ａ") << "Ａ"
                           << "ａ" << false << true;
    // Full-width letters fold only because they have case pairs; half-width katakana is not equal
    // to its full-width form.
    QTest::newRow("ア ｱ, width is not case") << "ア"
                                             << "ｱ" << false << false;
    QTest::newRow("lone surrogates equal")
        << QString(QChar(0xD801)) << QString(QChar(0xD801)) << false << true;
    QTest::newRow("lengths differ") << "ab"
                                    << "a" << false << false;
}

void TestSearch::caseFolding()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, turkic);
    QFETCH(bool, equal);
    QCOMPARE(textsMatch(a, b, false, turkic ? CaseFolding::Turkic : CaseFolding::Default), equal);
    // With matchCase set, textsMatch must reduce to plain equality whatever folding is passed.
    QCOMPARE(textsMatch(a, b, true, CaseFolding::Default), a == b);
}

void TestSearch::hitInEveryLaneOfALongText_data()
{
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("turkic");
    // "hit" is the expected offset of the needle inside the fragment, or -1 for none.
    QTest::addColumn<int>("hit"); // in the fragment; -1: none

    // The decoy "abcd!" matches in its first and last units but not in its middle, so only the
    // second copy at 5 counts.
    QTest::newRow("abcd!abcde, first and last unit decoy") << "abcd!abcde"
                                                           << "abcde" << true << false << 5;
    QTest::newRow("ABCDE nocase") << "abcdABCDE"
                                  << "abcde" << false << false << 4;
    QTest::newRow("ＡＢＣ nocase ａｂｃ") << "ABCＡＢＣ"
                                          << "ａｂｃ" << false << false << 3;
    QTest::newRow("ＡＢＣ case ａｂｃ") << "ABCＡＢＣ"
                                        << "ａｂｃ" << true << false << -1;
    QTest::newRow("xK nocase k, three variants") << "xK"
                                                 << "k" << false << false << 1;
    // Folding stays one unit per unit: "ss" is not taken as "ß", and the hit is the capital sharp
    // s at 2.
    QTest::newRow("ẞ nocase ß") << "ssẞ"
                                << "ß" << false << false << 2;
    QTest::newRow("𐐀 nocase 𐐨, pair first") << "x𐐀"
                                            << "𐐨" << false << false << 1;
    QTest::newRow("a𐐀 nocase A𐐨, pair last") << "a𐐁a𐐀"
                                             << "A𐐨" << false << false << 3;
    QTest::newRow("a𐐀 case A𐐨") << "a𐐀"
                                << "A𐐨" << true << false << -1;
    // The needle starts with a lone high surrogate and must match the unpaired one at 1, not the
    // one that opens a pair at 3.
    QTest::newRow("lone high surrogate") << QStringView(u"a\xD801"
                                                        u"b\xD801\xDC00")
                                                .toString()
                                         << QStringView(u"\xD801"
                                                        u"b")
                                                .toString()
                                         << true << false << 1;
    QTest::newRow("b\\r, the lone CR only") << "ab\r\nb\r"
                                            << "b\r" << true << false << 4;
    QTest::newRow("\\nb, none inside a break") << "a\r\nb"
                                               << "\nb" << true << false << -1;
    // Under Turkic folding "ı" matches only the plain "I" at 2; without it there is no hit at all.
    QTest::newRow("I nocase ı turkic") << "iİI"
                                       << "ı" << false << true << 2;
    QTest::newRow("I nocase ı") << "iİI"
                                << "ı" << false << false << -1;
}

// The same hit wherever it lies in a text long enough for a vectorised pass, in each lane
// of a block and in the tail behind the last whole block.
void TestSearch::hitInEveryLaneOfALongText()
{
    QFETCH(QString, fragment);
    QFETCH(QString, needle);
    QFETCH(bool, matchCase);
    QFETCH(bool, turkic);
    QFETCH(int, hit);
    const CaseFolding folding = turkic ? CaseFolding::Turkic : CaseFolding::Default;
    // Padding with 0 to 40 dots before the fragment and several counts after it moves the hit
    // across every lane and into the tail. For example, before = 3 and hit = 5 expect 8.
    for (int before = 0; before <= 40; ++before) {
        for (const int after : {0, 1, 7, 8, 9, 23}) {
            const QString text = QString(before, u'.') + fragment + QString(after, u'.');
            const qsizetype expected = hit < 0 ? -1 : before + hit;
            QCOMPARE(findInText(text, needle, 0, true, matchCase, folding), expected);
            // A second search from one past the hit must fail, so each text holds exactly one
            // match.
            if (hit >= 0)
                QCOMPARE(findInText(text, needle, expected + 1, true, matchCase, folding), -1);
        }
    }
}

void TestSearch::turkishUserLocaleFoldsDotlessI()
{
    CountingPrompts prompts;
    MemoryPane pane(QStringLiteral("Iı"));
    // Under a Turkish default, "I" folds to dotless "ı", so "ıı" matches "Iı".
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    QCOMPARE(userCaseFolding(), CaseFolding::Turkic);
    QVERIFY(SearchText(pane, prompts, QStringLiteral("ıı"), true, false));
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    QCOMPARE(userCaseFolding(), CaseFolding::Default);
    // The earlier hit left "Iı" selected, so the caret is reset; otherwise the next downward
    // search would start at 1.
    pane.setSelection(0, 0);
    QVERIFY(!SearchText(pane, prompts, QStringLiteral("ıı"), true, false));
    // With default folding "I" still matches itself, so only the dotless pairing is gone.
    QVERIFY(SearchText(pane, prompts, QStringLiteral("I"), true, false));
}

void TestSearch::replaceAllFromTop_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("after");
    // The rows are UTF-8 literals, and the lambda converts each one to QString for the table.
    const auto row = [](const char* name, const char* before, const char* text, const char* value,
                        const char* after) {
        QTest::newRow(name) << QString::fromUtf8(before) << QString::fromUtf8(text)
                            << QString::fromUtf8(value) << QString::fromUtf8(after);
    };
    // When nothing matches, the selection still collapses to a caret at 0, just as the reference
    // loop's setSelection leaves it.
    row("no placeholder: caret to start", "ab[c]", "%Y", "2026", "|abc");
    row("%Y-%M %Y", "%Y-%M %Y|", "%Y", "2026", "2026-%M 2026|");
    row("case-sensitive %y %Y", "|%y %Y x", "%Y", "2026", "%y 2026| x");
    row("a by aa ends", "|aaa", "a", "aa", "aaaaaa|");
    // After "aa" at 0 is replaced, the scan goes on past it, so the overlapping "aa" at 1 is never
    // replaced.
    row("aaa, aa by b, no overlaps", "aaa|", "aa", "b", "b|a");
    // A value that contains the needle is not scanned again, so the replacement ends.
    row("value holds the text", "x%Y|", "%Y", "%Y%Y", "x%Y%Y|");
    row("value emptied", "a%Yb%Y|c", "%Y", "", "ab|c");
    // The bare LF in the value ends up as CR LF in the pane.
    row("value with a line break", "|a%Yb", "%Y", "1\n2", "a1\r\n2|b");
    row("text with a line break", "|a\r\nb\r\nb", "\r\nb", "-", "a--|");
}

void TestSearch::replaceAllFromTop()
{
    QFETCH(QString, before);
    QFETCH(QString, text);
    QFETCH(QString, value);
    QFETCH(QString, after);
    MemoryPane pane = paneFrom(before);
    MemoryPane reference = paneFrom(before);
    CountingPrompts prompts;
    // ReplaceAllFromTop must give both the expected drawing and the same drawing as the
    // step-by-step loop, so the two share one set of rules.
    ReplaceAllFromTop(pane, prompts, text, value);
    QCOMPARE(drawn(pane), after);
    // The same prompts serve both runs, so the later checks on messages and depth cover the
    // reference loop too.
    replaceAllStepByStep(reference, prompts, text, value);
    QCOMPARE(drawn(pane), drawn(reference));
    // A whole replace-all counts as a single change when anything matched, and as none otherwise.
    QCOMPARE(pane.changeCount(), before.contains(text) ? 1 : 0);
    QVERIFY(prompts.messages.isEmpty());
    QCOMPARE(prompts.depth, 0);
}

void TestSearch::replaceAllFromTopIsOneUndoStep()
{
    MemoryPane pane(QStringLiteral("%D.%D.%D"));
    CountingPrompts prompts;
    ReplaceAllFromTop(pane, prompts, QStringLiteral("%D"), QStringLiteral("09"));
    QCOMPARE(pane.text(), QStringLiteral("09.09.09"));
    // One undo must restore all three placeholders, and nothing may be left to undo.
    pane.undo();
    QCOMPARE(pane.text(), QStringLiteral("%D.%D.%D"));
    QVERIFY(!pane.canUndo());
}

void TestSearch::replaceAllFromTopAtTheTextLimitMatchesStepByStep()
{
    // Growing replacements near the limit are cut as the pane cuts each insertion.
    const QString text = QString(EditPane::TextLimit - 7, u'x') + QStringLiteral("%Y.%Y.%Y");
    MemoryPane pane(text);
    MemoryPane reference(text);
    CountingPrompts prompts;
    ReplaceAllFromTop(pane, prompts, QStringLiteral("%Y"), QStringLiteral("2026"));
    replaceAllStepByStep(reference, prompts, QStringLiteral("%Y"), QStringLiteral("2026"));
    // Each of the three replacements grows the text by two, so the result runs into the limit and
    // must come out exactly TextLimit long.
    QCOMPARE(pane.length(), EditPane::TextLimit);
    // The tails are compared first, so a mismatch shows the short end where the cut lands before
    // the full comparison.
    QCOMPARE(pane.text().right(12), reference.text().right(12));
    QCOMPARE(pane.text(), reference.text());
    QCOMPARE(pane.selection(), reference.selection());
}

// This runs the tests without a GUI application object; the moc include supplies the meta-object
// code for the Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
