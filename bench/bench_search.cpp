/*
 * Times the search code on a pane filled to its limit. It races F3's search for a needle that
 * never occurs against std::search and memmem on the same UTF-16 buffer, and also reports it as a
 * ratio to memmem taken in every iteration. It then times replace-all over texts of 25,000 to
 * 100,000 hits on the in-memory pane and the Qt pane. The pane text is built once and shared.
 * Replace-all runs reload their text with timing paused, and flag an error when the replacements
 * found differ from the hits planted.
 */
#include "core/base/Prompts.h"
#include "core/search/FindReplace.h"
#include "core/search/Search.h"
#include "shell/framework/QtEditPane.h"
#include "support/MemoryPane.h"
#include "support/OffscreenApp.h"
#include "support/StandInPrompts.h"

#include "Runs.h"

#include <QApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>

namespace {
// A full pane of Japanese prose with ASCII markup; the needle's first letters occur often.
QString fullPaneText()
{
    const QString line = QStringLiteral("今日は<B>晴れ</B>でした。Blog entry text, Ａｂｃ äöü abcd!\r\n");
    QString text;
    text.reserve(EditPane::TextLimit);
    // Whole lines are added while they fit, and the rest is padded with 'x', so the text ends
    // exactly at TextLimit; the padding is shorter than one line.
    while (text.size() + line.size() <= EditPane::TextLimit)
        text += line;
    text += QString(EditPane::TextLimit - text.size(), u'x');
    return text;
}

const QString& paneText()
{
    // Built on the first call and shared by every benchmark here, so the cost of building it is
    // never timed.
    static const QString text = fullPaneText();
    return text;
}

// "abcd" occurs on every line, followed by '!', so each line makes the search compare four
// characters before it fails at 'e'.
const QString missing = QStringLiteral("abcde");

void searchMiss(benchmark::State& state, bool matchCase)
{
    MemoryPane pane(paneText());
    NullPrompts prompts;
    for (auto _ : state) {
        // Each search starts from the top, so every iteration scans the whole text.
        pane.setSelection(0, 0);
        benchmark::DoNotOptimize(SearchText(pane, prompts, missing, true, matchCase));
    }
    // Each UTF-16 code unit is two bytes, so throughput is reported in bytes like memmem's.
    state.SetBytesProcessed(state.iterations() * pane.length() * 2);
}

void BM_F3MissMatchCase(benchmark::State& state)
{
    searchMiss(state, true);
}
void BM_F3MissIgnoreCase(benchmark::State& state)
{
    searchMiss(state, false);
}

void BM_StdSearchSameBuffer(benchmark::State& state)
{
    const QString& text = paneText();
    // A plain code-unit comparison with no case folding: the baseline for the match-case search.
    const char16_t* begin = QStringView(text).utf16();
    const char16_t* end = begin + text.size();
    const char16_t* needle = QStringView(missing).utf16();
    for (auto _ : state)
        benchmark::DoNotOptimize(std::search(begin, end, needle, needle + missing.size()));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}

void BM_MemmemSameBuffer(benchmark::State& state)
{
    const QString& text = paneText();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            memmem(text.utf16(), size_t(text.size()) * 2, missing.utf16(), size_t(missing.size()) * 2));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}

// F3's miss against memmem on the same bytes, both timed in every iteration by the thread's
// processor time, which a busy machine disturbs least. The row's time is the ratio, in
// seconds (1 s = as fast as memmem), so that the table shows the figure a change must not
// lose (1.5 with match case, 2 without).
void missPerMemmem(benchmark::State& state, bool matchCase)
{
    MemoryPane pane(paneText());
    NullPrompts prompts;
    const QString& text = paneText();
    // Returns the calling thread's processor time in seconds.
    const auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    double searchTime = 0, memmemTime = 0;
    for (auto _ : state) {
        const double start = now();
        // Eight calls of each per iteration make every timed span long enough for the clock's
        // resolution.
        for (int i = 0; i < 8; ++i) {
            pane.setSelection(0, 0);
            benchmark::DoNotOptimize(SearchText(pane, prompts, missing, true, matchCase));
        }
        const double between = now();
        for (int i = 0; i < 8; ++i)
            benchmark::DoNotOptimize(
                memmem(text.utf16(), size_t(text.size()) * 2, missing.utf16(), size_t(missing.size()) * 2));
        const double end = now();
        const double s = between - start;
        const double m = end - between;
        searchTime += s;
        memmemTime += m;
        // With manual time and the unit in seconds, a search of 3 ms against a memmem of 2 ms
        // records 1.5 s.
        state.SetIterationTime(s / m);
    }
    // The ratio of the totals weights long iterations more than the mean of the per-iteration
    // ratios does.
    state.counters["x_memmem"] = searchTime / memmemTime;
}

void BM_F3MissMatchCasePerMemmem(benchmark::State& state)
{
    missPerMemmem(state, true);
}
void BM_F3MissIgnoreCasePerMemmem(benchmark::State& state)
{
    missPerMemmem(state, false);
}

QString textWithHits(qsizetype hits)
{
    QString text;
    // Every hit takes exactly four characters; one in twenty ends a line, so 100,000 hits make
    // 5,000 lines.
    text.reserve(hits * 4);
    for (qsizetype i = 0; i < hits; ++i)
        text += (i % 20 == 19) ? QStringLiteral("ab\r\n") : QStringLiteral("ab, ");
    return text;
}

void replaceAll(benchmark::State& state, EditPane& pane)
{
    const QString text = textWithHits(state.range(0));
    NullPrompts prompts;
    FindReplace finder(pane, prompts);
    for (auto _ : state) {
        state.PauseTiming();
        // Restores the text that the previous iteration replaced, so each round replaces every hit
        // afresh.
        pane.setText(text);
        state.ResumeTiming();
        finder.handleRequest(
            {FindFlag::ReplaceAll | FindFlag::Down, QStringLiteral("ab"), QStringLiteral("xyz")});
    }
    // Checked once, after the last run: with 25,000 hits, the text must hold 25,000 "xyz".
    if (pane.text().count(QStringLiteral("xyz")) != state.range(0))
        state.SkipWithError("not every occurrence was replaced");
    // Items are replacements, so the rate reads as hits replaced per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReplaceAllMemoryPane(benchmark::State& state)
{
    MemoryPane pane;
    replaceAll(state, pane);
}

// The placeholder form: case-sensitive, from the top.
void BM_ReplaceAllFromTopMemoryPane(benchmark::State& state)
{
    const QString text = textWithHits(state.range(0));
    MemoryPane pane;
    NullPrompts prompts;
    for (auto _ : state) {
        state.PauseTiming();
        pane.setText(text);
        state.ResumeTiming();
        ReplaceAllFromTop(pane, prompts, QStringLiteral("ab"), QStringLiteral("xyz"));
    }
    if (pane.text().count(QStringLiteral("xyz")) != state.range(0))
        state.SkipWithError("not every occurrence was replaced");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReplaceAllQtPane(benchmark::State& state)
{
    TestSupport::offscreenApplication();
    PaneWidget widget;
    replaceAll(state, widget.pane());
}

void BM_F3MissIgnoreCaseQtPane(benchmark::State& state)
{
    TestSupport::offscreenApplication();
    PaneWidget widget;
    // The widget is never shown, so this times search through the Qt pane without painting.
    widget.pane().setText(paneText());
    NullPrompts prompts;
    for (auto _ : state) {
        widget.pane().setSelection(0, 0);
        benchmark::DoNotOptimize(SearchText(widget.pane(), prompts, missing, true, false));
    }
}
} // namespace

BENCHMARK(BM_F3MissMatchCase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_F3MissIgnoreCase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdSearchSameBuffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemmemSameBuffer)->Unit(benchmark::kMicrosecond);
// Manual time makes the reported figure the ratios from SetIterationTime rather than wall time.
BENCHMARK(BM_F3MissMatchCasePerMemmem)->UseManualTime()->Iterations(fixedRuns(40))->Unit(benchmark::kSecond);
BENCHMARK(BM_F3MissIgnoreCasePerMemmem)->UseManualTime()->Iterations(fixedRuns(40))->Unit(benchmark::kSecond);
BENCHMARK(BM_F3MissIgnoreCaseQtPane)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplaceAllMemoryPane)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAllFromTopMemoryPane)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceAllQtPane)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);
