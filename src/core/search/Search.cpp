/*
 * Finds and replaces a needle in an editor pane's text, either exactly or under ICU simple case
 * folding in its default or Turkic form. For each folding, two tables are built once on first use:
 * one maps every BMP unit to its folding, and the other, inverted, lists the units that fold to a
 * given one. foldedEqual compares unit by unit but folds surrogate pairs as whole code points.
 * TextScanner precomputes the units a hit can start and end with, so scanDown can reject eight
 * positions at once with SSE2 before matchesAt confirms a hit. Upward searches, and needles whose
 * edge units have too many variants, use a plain loop. SearchText and ReplaceAllFromTop turn the
 * selection into a start position, and ReplaceHits rebuilds the span covering all hits and puts it
 * back as one undoable replacement.
 */
#include "core/search/Search.h"
#include "core/base/TextCut.h"

#include "core/base/EditPane.h"
#include "core/base/Prompts.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <unicode/uchar.h>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Simple case folding of every BMP unit, built once per folding. Surrogates map to
// themselves; pairs are folded as code points where both halves lie in the compared range.
using FoldTable = std::array<char16_t, 0x10000>;

const FoldTable& foldTable(CaseFolding folding)
{
    // Both statics below are initialised on the first call, whichever folding is asked for, and
    // C++ guarantees that initialisation runs once even across threads.
    static const auto build = [](uint32_t options) {
        auto table = std::make_unique<FoldTable>();
        for (UChar32 c = 0; c < 0x10000; ++c) {
            // A code point that folds outside the BMP keeps its own unit, because the table holds
            // only 16-bit values.
            const UChar32 f = (c >= 0xD800 && c <= 0xDFFF) ? c : u_foldCase(c, options);
            (*table)[c] = f < 0x10000 ? char16_t(f) : char16_t(c);
        }
        return table;
    };
    static const std::unique_ptr<FoldTable> plain = build(U_FOLD_CASE_DEFAULT);
    static const std::unique_ptr<FoldTable> turkic = build(U_FOLD_CASE_EXCLUDE_SPECIAL_I);
    return folding == CaseFolding::Turkic ? *turkic : *plain;
}

// Compares a[0, n) and b[0, n) under folding; both have at least n units.
bool foldedEqual(const char16_t* a, const char16_t* b, qsizetype n, const FoldTable& table, uint32_t options)
{
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i];
        const char16_t y = b[i];
        // Equal non-surrogate units need no lookup; equal surrogates still fall through so that a
        // pair is folded as one code point.
        if (x == y && !QChar::isSurrogate(x))
            continue;
        // A pair is folded only when both sides hold a complete pair at the same place within [0,
        // n); the table does not cover such code points, so u_foldCase folds them directly.
        if (QChar::isHighSurrogate(x) && QChar::isHighSurrogate(y) && i + 1 < n &&
            QChar::isLowSurrogate(a[i + 1]) && QChar::isLowSurrogate(b[i + 1])) {
            if (u_foldCase(QChar::surrogateToUcs4(x, a[i + 1]), options) !=
                u_foldCase(QChar::surrogateToUcs4(y, b[i + 1]), options))
                return false;
            ++i;
            continue;
        }
        // A lone surrogate maps to itself in the table, so differing lone halves compare unequal
        // below.
        if (x == y)
            continue;
        if (table[x] != table[y])
            return false;
    }
    return true;
}

// The BMP units whose folding is `folded`, `folded` itself included where it folds to itself.
std::vector<char16_t> unitsFoldingTo(char16_t folded, CaseFolding folding)
{
    // Units that fold to another unit, ordered by that unit: built once per folding.
    using Pairs = std::vector<std::pair<char16_t, char16_t>>;
    // Each entry is (folded, original), sorted so that lower_bound at (folded, 0) reaches the
    // first unit folding to `folded`. For example, the entry ('a', 'A') makes unitsFoldingTo('a')
    // return 'a', 'A' and any other unit that folds to 'a'.
    static const auto build = [](const FoldTable& table) {
        auto pairs = std::make_unique<Pairs>();
        for (char32_t c = 0; c < 0x10000; ++c)
            if (table[c] != c)
                pairs->emplace_back(table[c], char16_t(c));
        std::sort(pairs->begin(), pairs->end());
        return pairs;
    };
    static const std::unique_ptr<Pairs> plain = build(foldTable(CaseFolding::Default));
    static const std::unique_ptr<Pairs> turkic = build(foldTable(CaseFolding::Turkic));
    const Pairs& pairs = folding == CaseFolding::Turkic ? *turkic : *plain;
    std::vector<char16_t> units;
    if (foldTable(folding)[folded] == folded)
        units.push_back(folded);
    const auto from = std::lower_bound(pairs.begin(), pairs.end(), std::pair<char16_t, char16_t>(folded, 0));
    for (auto it = from; it != pairs.end() && it->first == folded; ++it)
        units.push_back(it->second);
    return units;
}

uint32_t optionsOf(CaseFolding folding)
{
    return folding == CaseFolding::Turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT;
}

} // namespace

CaseFolding caseFoldingFor(const QLocale& locale)
{
    const QLocale::Language language = locale.language();
    return language == QLocale::Turkish || language == QLocale::Azerbaijani ? CaseFolding::Turkic
                                                                            : CaseFolding::Default;
}

CaseFolding userCaseFolding()
{
    return caseFoldingFor(QLocale());
}

bool textsMatch(QStringView a, QStringView b, bool matchCase, CaseFolding folding)
{
    // Texts of different lengths never match, even where full folding might equate them, because
    // simple folding maps one unit to one unit.
    if (a.size() != b.size())
        return false;
    if (matchCase)
        return a == b;
    return foldedEqual(a.utf16(), b.utf16(), a.size(), foldTable(folding), optionsOf(folding));
}

TextScanner::TextScanner(QStringView text, QStringView needle, bool matchCase, CaseFolding folding)
    : text(text), needle(needle), matchCase(matchCase), folding(folding)
{
    // With an empty needle both lists stay empty; find rejects that needle in any case.
    if (needle.isEmpty())
        return;
    // The units a text can hold where the needle holds `unit`; none where that cannot be
    // told from one unit (half a surrogate pair folds with its other half).
    const auto unitsFor = [&](char16_t unit) -> std::vector<char16_t> {
        if (matchCase)
            return {unit};
        if (QChar::isSurrogate(unit))
            return {};
        auto variants = unitsFoldingTo(foldTable(folding)[unit], folding);
        // With many of them a plain pass over the text is quicker.
        return variants.size() <= MaxVariants ? variants : std::vector<char16_t>{};
    };
    firstUnits = unitsFor(needle.front().unicode());
    // When the first unit gives no list, lastUnits stays empty too, and find falls back to the
    // plain loop.
    if (firstUnits.empty())
        return;
    // For a one-unit needle the first and last units are the same, so only firstUnits is checked.
    if (needle.size() > 1)
        lastUnits = unitsFor(needle.back().unicode());
}

bool TextScanner::matchesAt(qsizetype q) const
{
    // A hit with an edge between CR and LF would split the line break when replaced.
    const auto insideBreak = [this](qsizetype p) {
        return p > 0 && p < text.size() && text[p - 1] == u'\r' && text[p] == u'\n';
    };
    // The caller keeps q at or below text.size() - needle.size(). For example, in "a\r\nb" the
    // needle "\nb" at q = 2 is rejected, because text[1] is CR and text[2] is LF.
    if (insideBreak(q) || insideBreak(q + needle.size()))
        return false;
    if (matchCase)
        return text.sliced(q, needle.size()) == needle;
    return foldedEqual(text.utf16() + q, needle.utf16(), needle.size(), foldTable(folding),
                       optionsOf(folding));
}

namespace {
// Whether `unit` is one of `units` (1 to MaxVariants of them).
bool isOneOf(char16_t unit, const char16_t* units, size_t count)
{
    for (size_t k = 0; k < count; ++k)
        if (unit == units[k])
            return true;
    return false;
}

#if defined(__SSE2__)
// Lanes of `block` equal to one of `units`, as a mask of 0xFFFF lanes.
__m128i lanesOf(__m128i block, const __m128i* units, size_t count)
{
    __m128i hit = _mm_cmpeq_epi16(block, units[0]);
    for (size_t k = 1; k < count; ++k)
        hit = _mm_or_si128(hit, _mm_cmpeq_epi16(block, units[k]));
    return hit;
}
#endif
} // namespace

// This needs a non-empty firstUnits and from <= text.size() - needle.size(), both of which find
// ensures.
qsizetype TextScanner::scanDown(qsizetype from) const
{
    const char16_t* h = text.utf16();
    const qsizetype n = needle.size();
    const qsizetype last = text.size() - n;
    const size_t firstCount = firstUnits.size();
    const size_t lastCount = lastUnits.size();
    qsizetype q = from;
#if defined(__SSE2__)
    // Eight candidates at a time: their first units and, n - 1 further on, their last units.
    __m128i first[MaxVariants], lastOnes[MaxVariants];
    for (size_t k = 0; k < firstCount; ++k)
        first[k] = _mm_set1_epi16(short(firstUnits[k]));
    for (size_t k = 0; k < lastCount; ++k)
        lastOnes[k] = _mm_set1_epi16(short(lastUnits[k]));
    // A block covers candidates q to q + 7, all of them at most `last`. The second load ends at q
    // + 7 + n - 1, which is at most text.size() - 1, so it stays inside the text.
    for (; q + 8 <= last + 1; q += 8) {
        __m128i lanes = lanesOf(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + q)), first, firstCount);
        if (lastCount)
            lanes =
                _mm_and_si128(lanes, lanesOf(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + q + n - 1)),
                                             lastOnes, lastCount));
        // Each lane sets two bits of the mask.
        for (unsigned mask = unsigned(_mm_movemask_epi8(lanes)); mask;) {
            // The lowest set bit gives the lowest lane, so candidates are tried in ascending
            // order. For example, a mask of 0b11000000 gives byte 6, which is lane 3 (position q +
            // 3), and clearing 3 << 6 drops both bits of that lane.
            const int byte = std::countr_zero(mask);
            if (matchesAt(q + byte / 2))
                return q + byte / 2;
            mask &= ~(3u << byte);
        }
    }
#endif
    // This finishes the fewer than eight positions left after the vector pass, or all of them when
    // SSE2 is not available.
    for (; q <= last; ++q)
        if (isOneOf(h[q], firstUnits.data(), firstCount) &&
            (!lastCount || isOneOf(h[q + n - 1], lastUnits.data(), lastCount)) && matchesAt(q))
            return q;
    return -1;
}

qsizetype TextScanner::find(qsizetype from, bool downward)
{
    const qsizetype length = text.size();
    const qsizetype n = needle.size();
    if (n == 0 || n > length || from < 0)
        return -1;
    // Upward, `from` is pulled back so the needle fits: with length 10, n 3 and from 9, the search
    // starts at 7.
    if (from > length - n) {
        if (downward)
            return -1;
        from = length - n;
    }
    // Only downward searches whose first unit has a short variant list use the vectorised pass.
    if (downward && !firstUnits.empty())
        return scanDown(from);
    const char16_t* h = text.utf16();
    const auto& table = foldTable(folding);
    const char16_t first = needle.front().unicode();
    // Rejected on the first unit wherever that unit is not half a surrogate pair.
    const bool quick = !QChar::isSurrogate(first);
    const char16_t firstFolded = matchCase ? first : table[first];
    const auto candidate = [&](qsizetype q) {
        if (quick && (matchCase ? h[q] : table[h[q]]) != firstFolded)
            return false;
        return matchesAt(q);
    };
    if (downward) {
        for (qsizetype q = from; q <= length - n; ++q)
            if (candidate(q))
                return q;
    } else {
        for (qsizetype q = from; q >= 0; --q)
            if (candidate(q))
                return q;
    }
    return -1;
}

qsizetype findInText(QStringView text, QStringView needle, qsizetype from, bool downward, bool matchCase,
                     CaseFolding folding)
{
    // A fresh scanner is built on each call and its variant lists are computed again; callers
    // making many searches keep one TextScanner instead.
    return TextScanner(text, needle, matchCase, folding).find(from, downward);
}

bool SelectNextHit(EditPane& pane, Prompts& prompts, const QString& text, qsizetype from, bool downward,
                   bool matchCase)
{
    // The wait cursor lives until the function returns, so it covers the search.
    WaitCursor wait(prompts);
    const qsizetype hit = findInText(pane.text(), text, from, downward, matchCase, userCaseFolding());
    if (hit < 0)
        return false;
    pane.setSelection(hit, hit + text.size());
    pane.scrollCaret();
    return true;
}

bool SearchText(EditPane& pane, Prompts& prompts, const QString& text, bool downward, bool matchCase)
{
    const EditPane::Selection sel = pane.selection();
    // An upward search from position 0 has no candidate before it.
    if (!downward && sel.start == 0)
        return false;
    qsizetype from = sel.start;
    if (!downward) {
        from = sel.start - 1;
    } else if (!sel.isEmpty()) {
        const QStringView selected = QStringView(pane.text()).sliced(sel.start, sel.end - sel.start);
        // When the selection is already a hit, the search starts one position on so the same hit
        // is not found again. For example, "Foo" selected at 5 while searching "foo" without case
        // gives from = 6; any other selection is searched from its start.
        if (textsMatch(selected, text, matchCase, userCaseFolding()))
            from = sel.start + 1;
    }
    return SelectNextHit(pane, prompts, text, from, downward, matchCase);
}

void ReplaceHits(EditPane& pane, const std::vector<qsizetype>& hits, qsizetype n, const QString& replacement)
{
    if (hits.empty())
        return;
    const QString& whole = pane.text();
    const QString value = withPaneLineBreaks(replacement);

    // What the pane would have inserted at each hit, taken in replacement order.
    std::vector<qsizetype> insertedSize(hits.size());
    // `length` tracks the text length after each replacement in replacement order, so each
    // insertion is cut to the room left by the ones before it.
    qsizetype length = whole.size();
    for (size_t i = 0; i < hits.size(); ++i) {
        insertedSize[i] = fitToRoom(value, EditPane::TextLimit - (length - n)).size();
        length += insertedSize[i] - n;
    }

    std::vector<size_t> order(hits.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // `order` lists the hits by position so the span can be assembled left to right, while
    // insertedSize stays indexed by replacement order.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return hits[a] < hits[b]; });

    qsizetype spanStart = hits[order.front()];
    qsizetype spanEnd = hits[order.back()] + n;
    // A span edge between CR and LF would be moved by the pane and split the line break.
    if (spanStart > 0 && whole[spanStart - 1] == u'\r' && whole[spanStart] == u'\n')
        --spanStart;
    if (spanEnd > 0 && spanEnd < whole.size() && whole[spanEnd - 1] == u'\r' && whole[spanEnd] == u'\n')
        ++spanEnd;

    QString built;
    // The reserve is the span plus the net change in length from all replacements.
    built.reserve(spanEnd - spanStart + (length - whole.size()));
    qsizetype at = spanStart;
    qsizetype caret = spanStart;
    for (const size_t i : order) {
        built += QStringView(whole).sliced(at, hits[i] - at);
        built += QStringView(value).first(insertedSize[i]);
        at = hits[i] + n;
        // The caret goes behind the insertion for hits.back(), the hit replaced last, measured as
        // an offset into the rebuilt span.
        if (i == hits.size() - 1)
            caret = spanStart + built.size();
    }
    built += QStringView(whole).sliced(at, spanEnd - at);

    // Only the covering span is replaced, and inside one undo group, so all the replacements undo
    // as a single edit.
    pane.beginUndoGroup();
    pane.setSelection(spanStart, spanEnd);
    pane.replaceSelection(built);
    pane.endUndoGroup();
    pane.setSelection(caret, caret);
    pane.scrollCaret();
}

void ReplaceAllFromTop(EditPane& pane, Prompts& prompts, const QString& text, const QString& replacement)
{
    // The caret moves to the top even when `text` is empty and nothing is replaced.
    pane.setSelection(0, 0);
    pane.scrollCaret();
    if (text.isEmpty())
        return;
    WaitCursor wait(prompts);
    const QStringView whole = pane.text();
    const qsizetype n = text.size();
    std::vector<qsizetype> hits;
    TextScanner scanner(whole, text, true, CaseFolding::Default);
    // Resuming at q + n keeps hits from overlapping: "aa" in "aaaa" gives hits 0 and 2.
    for (qsizetype q = scanner.find(0, true); q >= 0; q = scanner.find(q + n, true))
        hits.push_back(q);
    ReplaceHits(pane, hits, n, replacement);
}
