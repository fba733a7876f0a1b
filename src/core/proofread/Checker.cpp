#include "core/proofread/Checker.h"

#include "core/format/FormatTable.h"
#include "core/proofread/RuleKit.h"

#include <algorithm>

namespace Proofread {
namespace {

// The rules' IDs as strings, made once: every finding carries one.
const QStringList& ruleIds()
{
    // Built on first use in the order of ruleTable(), so index i holds the ID of row i; every
    // later call returns the same list.
    static const QStringList ids = [] {
        QStringList list;
        for (const RuleInfo& rule : ruleTable())
            list.append(QString::fromUtf16(rule.id));
        return list;
    }();
    return ids;
}

// The choice's entry of each row of the table, or null where it has none.
QList<const RuleChoice::Entry*> entriesByRow(const RuleChoice& choice)
{
    const QList<RuleInfo>& table = ruleTable();
    QList<const RuleChoice::Entry*> rows(table.size(), nullptr);
    // When the choice lists exactly one entry per rule in the table's order, each row finds its
    // entry at its own index and the inner scan is skipped.
    const bool inOrder = choice.entries.size() == table.size();
    for (qsizetype i = 0; i < table.size(); ++i) {
        if (inOrder && choice.entries[i].id == QStringView(table[i].id)) {
            rows[i] = &choice.entries[i];
            continue;
        }
        // Otherwise every entry is scanned for the row's ID; with duplicate IDs the last one wins,
        // and a row with no entry stays null.
        for (const RuleChoice::Entry& entry : choice.entries)
            if (entry.id == QStringView(table[i].id))
                rows[i] = &entry;
    }
    return rows;
}

} // namespace

// Made from the line's text on the first call and kept, so the other rules of the same line share
// it.
const QList<Span>& LineCheck::faces() const
{
    if (!faceList)
        faceList = faceSpans(line.text());
    return *faceList;
}

// The span's offsets are turned into columns by the line; line stays 0 for Checker::check to set,
// and id is the rule set by the last begin().
void LineCheck::add(Span span, QString message, std::optional<QString> suggestion)
{
    result.findings.append(
        {0, line.column(span.start), line.column(span.end), *id, std::move(message), std::move(suggestion)});
}

// Facts are stored at the current rule's row; the list grows on demand, and rows in between stay
// null.
void LineCheck::keep(std::shared_ptr<const RuleFacts> facts)
{
    if (result.facts.size() <= index)
        result.facts.resize(index + 1);
    result.facts[index] = std::move(facts);
}

// Unlike LineCheck::add, the line is given and the finding goes straight into the entry's whole
// list; columns come from that line's text.
void EntryCheck::add(qsizetype line, Span span, QString message, std::optional<QString> suggestion)
{
    const QStringView text = lines[line];
    out.append({int(line), columnOf(text, span.start), columnOf(text, span.end), *id, std::move(message),
                std::move(suggestion)});
}

// Tokens are in order of start: lower_bound finds the first one starting at or after span.start,
// and the run goes on while tokens end within span.end. With tokens [0,2), [2,5), [5,7) and span
// {2,6}, only [2,5) is returned; a token that starts before the span is never included.
Tokens tokensIn(const QList<Token>& tokens, Span span)
{
    const Token* end = tokens.constData() + tokens.size();
    const Token* first = std::lower_bound(tokens.constData(), end, span.start,
                                          [](const Token& t, qsizetype start) { return t.start < start; });
    const Token* last = first;
    while (last != end && last->end <= span.end)
        ++last;
    return {first, last};
}

namespace {
// `chosen` is entriesByRow(context.rules), made once for all the lines of a check.
LineResult checkLine(QStringView text, const CheckContext& context, bool firstLine,
                     const QList<const RuleChoice::Entry*>& chosen)
{
    LineResult result;
    const Line line(text, context.markup);
    const QList<RuleInfo>& table = ruleTable();

    // Tokenising is the costly part, so it is done only when an enabled rule actually reads words.
    bool readsWords = false;
    for (qsizetype i = 0; i < table.size(); ++i)
        readsWords = readsWords || (chosen[i] && chosen[i]->on && table[i].words != Words::None);
    QList<Token> tokens;
    const bool withWords = readsWords && context.analyser;
    if (withWords)
        tokens = tokensOf(line, *context.analyser);

    // Rules get a null token list when the line was not tokenised.
    LineCheck check(line, context, withWords ? &tokens : nullptr, firstLine, result);
    for (qsizetype i = 0; i < table.size(); ++i) {
        const RuleInfo& rule = table[i];
        // A rule is skipped when it is not chosen, switched off, has no line function, or needs
        // tokens that were not made.
        if (!chosen[i] || !chosen[i]->on || !rule.line || (rule.needsAnalyser() && !withWords))
            continue;
        // Sets the rule's row, ID and threshold that add() and keep() use.
        check.begin(i, ruleIds()[i], chosen[i]->threshold);
        rule.line(check);
    }
    // Stable, so findings at the same column keep the order of the rules in the table.
    std::stable_sort(result.findings.begin(), result.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.column < b.column; });
    return result;
}
} // namespace

// Builds the row map on every call; Checker::check builds it once and uses the inner overload for
// all lines.
LineResult checkLine(QStringView text, const CheckContext& context, bool firstLine)
{
    return checkLine(text, context, firstLine, entriesByRow(context.rules));
}

QList<Token> tokensOf(const Line& line, const Analyser& analyser)
{
    const QStringView text = line.text();
    // With nothing skipped, the whole text is analysed in one call.
    if (line.skipped().isEmpty())
        return analyser.analyse(text);
    QList<Token> tokens;
    qsizetype start = 0;
    // Analyses the stretch from `start` up to `end` alone and shifts its tokens by `start` to
    // place them in the line. With length 10 and skipped {3,5}, the stretches [0,3) and [5,10) are
    // analysed and the second one's tokens move up by 5. An empty stretch is not analysed.
    const auto analyseUpTo = [&](qsizetype end) {
        if (end <= start)
            return;
        QList<Token> part = analyser.analyse(text.sliced(start, end - start));
        for (Token& token : part) {
            token.start += start;
            token.end += start;
            tokens.append(std::move(token));
        }
    };
    for (const Span& skip : line.skipped()) {
        analyseUpTo(skip.start);
        start = skip.end;
    }
    analyseUpTo(text.size());
    return tokens;
}

Checker::Checker(CheckContext context) : settings(std::move(context)) {}

void Checker::setContext(CheckContext context)
{
    settings = std::move(context);
    // Every kept result was made under the old rules, markup and analyser, so none can be reused.
    cache.clear();
    lastLines.clear();
    lastResults.clear();
}

QList<Finding> Checker::check(const QStringList& lines)
{
    // A keystroke changes a line or two: the lines before and after them are the last
    // check's, compared as they stand, and only those between are looked up by their text.
    const qsizetype count = lines.size();
    // head is the length of the common prefix of the new and last lines.
    qsizetype head = 0;
    while (head < count && head < lastLines.size() && lines[head] == lastLines[head])
        ++head;
    qsizetype tail = 0;
    while (tail < count - head && tail < lastLines.size() - head &&
           lines[count - 1 - tail] == lastLines[lastLines.size() - 1 - tail])
        ++tail;

    const QList<const RuleChoice::Entry*> chosen = entriesByRow(settings.rules);
    QList<LineResult> results;
    results.reserve(count);
    // Counts the lines run through checkLine in this check, including a first line with a
    // byte-order mark.
    freshLines = 0;
    for (qsizetype i = 0; i < count; ++i) {
        if (i < head) {
            results.append(lastResults[i]);
            continue;
        }
        if (i >= count - tail) {
            // A tail line has the same distance from the end in both lists: the new line at i is
            // the last check's line count - i from the end.
            results.append(lastResults[lastResults.size() - (count - i)]);
            continue;
        }
        const QString& text = lines[i];
        // A byte-order mark is allowed at the start of the first line only, so that line is
        // kept apart from the same text elsewhere.
        if (i == 0 && text.startsWith(QChar(0xFEFF))) {
            // Never stored in the cache, so it is checked afresh every time it falls outside the
            // unchanged head and tail.
            results.append(checkLine(text, settings, true, chosen));
            ++freshLines;
        } else if (auto c = cache.constFind(text); c != cache.cend()) {
            results.append(*c);
        } else {
            ++freshLines;
            results.append(*cache.insert(text, checkLine(text, settings, false, chosen)));
        }
    }
    // The cache keeps what the entry held recently; when the entry has moved on from most of
    // it, it keeps the lines of this check only.
    if (cache.size() > 2 * count + 64) {
        // Rebuilds the cache from this check's results alone, still leaving out a first line with
        // a byte-order mark. With 10 lines, this happens once the cache holds more than 84 texts.
        cache.clear();
        for (qsizetype i = 0; i < count; ++i)
            if (!(i == 0 && lines[i].startsWith(QChar(0xFEFF))))
                cache.insert(lines[i], results[i]);
    }

    QList<Finding> all;
    for (qsizetype i = 0; i < count; ++i)
        for (Finding finding : results[i].findings) {
            finding.line = int(i);
            all.append(std::move(finding));
        }

    // The line findings are already in order: lines in sequence, and columns sorted within each
    // line by checkLine.
    const qsizetype lineFindings = all.size();
    const QList<RuleInfo>& table = ruleTable();
    // Fold findings are appended to `all` after the line findings; folds are skipped on the same
    // conditions as line rules, except that the analyser's presence is checked directly.
    EntryCheck entry(lines, results, settings, all);
    for (qsizetype i = 0; i < table.size(); ++i) {
        const RuleInfo& rule = table[i];
        if (!chosen[i] || !chosen[i]->on || !rule.fold || (rule.needsAnalyser() && !settings.analyser))
            continue;
        entry.begin(i, ruleIds()[i], chosen[i]->threshold);
        rule.fold(entry);
    }

    lastLines = lines;
    lastResults = std::move(results);
    // The lines' findings stand in order already; the folds' few join them in place.
    const auto byPlace = [](const Finding& a, const Finding& b) {
        return std::tie(a.line, a.column) < std::tie(b.line, b.column);
    };
    std::stable_sort(all.begin() + lineFindings, all.end(), byPlace);
    // inplace_merge is stable, so at the same line and column a line rule's finding comes before a
    // fold's.
    std::inplace_merge(all.begin(), all.begin() + lineFindings, all.end(), byPlace);
    return all;
}

QStringList splitLines(QStringView text)
{
    // Splits on LF and drops one CR at the end of each piece; empty parts are kept, so "a\r\nb\n"
    // gives a, b and an empty last line, and empty text gives one empty line.
    QStringList lines;
    for (QStringView line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        lines.append(line.toString());
    }
    return lines;
}

QStringList markupTexts(const FormatTable& table)
{
    QStringList texts;
    // Each stored text is turned into its inserted form; blank texts and repeats are left out, and
    // the first occurrence keeps its place.
    auto add = [&](const QString& stored) {
        const QString text = insertedForm(stored);
        if (!text.trimmed().isEmpty() && !texts.contains(text))
            texts.append(text);
    };
    for (const FormatTable::Pair& pair : table.base) {
        add(pair.begin);
        add(pair.end);
    }
    for (const FormatTable::UserFormat& format : table.user) {
        add(format.begin);
        add(format.end);
    }
    return texts;
}

} // namespace Proofread
