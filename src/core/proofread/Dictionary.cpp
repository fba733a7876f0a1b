/*
 * Turns dictionary entries into three kinds of search and runs them over a line: literal entries
 * through one PhraseIndex on the text as written, entries whose wrong and right forms are equal
 * through another on case- and width-folded text, and /…/ entries as ICU regular expressions.
 * build sorts each entry into one of these kinds; find collects candidates from all of them, plus
 * words whose base form is a literal entry, and keeps the longest leftmost matches without
 * overlap. Compiled patterns are shared by pointer with a set of matchers for each thread, which
 * is remade when the thread meets a different dictionary.
 */
#include "core/proofread/Dictionary.h"

#include "core/proofread/PhraseTables.h"
#include "core/proofread/WordRules.h"
#include "core/res/Strings.h"

#include <QDeadlineTimer>
#include <QHash>
#include <unicode/regex.h>
#include <vector>

namespace Proofread {
namespace {

// How long one expression may look at one line before it is stopped.
constexpr int ExpressionMilliseconds = 10;

// Full-width letters and digits as half-width ones, and capitals as small letters, unit for
// unit: the same length as the text.
QString folded(QStringView text)
{
    QString result = text.toString();
    for (QChar& c : result) {
        // Each UTF-16 unit maps to exactly one unit, so offsets found in the folded text are valid
        // in the original. U+FF01…U+FF5E move down to U+0021…U+007E, so 'Ｊ' becomes 'J' and then
        // 'j'; only ASCII capitals are lowered.
        char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E)
            u = char16_t(u - 0xFEE0);
        if (u >= u'A' && u <= u'Z')
            u = char16_t(u + 0x20);
        c = QChar(u);
    }
    return result;
}

bool isExpression(const QString& wrong)
{
    // A leading slash and another slash after it: "/a/i" is an expression, "/" is not, and "//" is
    // one with an empty body.
    return wrong.size() >= 2 && wrong.startsWith(u'/') && wrong.lastIndexOf(u'/') > 0;
}

struct Expression {
    QString body;
    uint32_t flags = 0;
};

Expression expressionOf(const QString& wrong)
{
    // The body lies between the first and the last slash, and what follows the last slash are
    // flags: "/ab+c/ix" gives body "ab+c" with case-insensitive matching, and the x is ignored.
    const qsizetype close = wrong.lastIndexOf(u'/');
    Expression e{wrong.mid(1, close - 1), 0};
    for (const QChar flag : QStringView(wrong).sliced(close + 1)) {
        if (flag == u'i')
            e.flags |= UREGEX_CASE_INSENSITIVE;
        else if (flag == u'm')
            e.flags |= UREGEX_MULTILINE;
        else if (flag == u's')
            e.flags |= UREGEX_DOTALL;
    }
    return e;
}

icu::UnicodeString unicodeOf(QStringView text)
{
    // ICU's read-only aliasing constructor: no copy is made, so the viewed text must outlive the
    // string.
    return icu::UnicodeString(false, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString qstringOf(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// $1 … $99, $& and $$ in an expression's replacement.
QString expanded(const QString& right, const icu::RegexMatcher& matcher)
{
    // "$$" gives "$", "$&" the whole match, and "$n" or "$nn" a group. A second digit is taken
    // only if the two-digit number is a group, so with 3 groups "$12" is group 1 followed by "2".
    // A group number past groupCount adds nothing, and a "$" before any other character or at the
    // end stays as it is.
    QString result;
    UErrorCode status = U_ZERO_ERROR;
    for (qsizetype i = 0; i < right.size(); ++i) {
        const QChar c = right[i];
        if (c != u'$' || i + 1 >= right.size()) {
            result += c;
            continue;
        }
        const QChar next = right[i + 1];
        if (next == u'$') {
            result += u'$';
            ++i;
        } else if (next == u'&') {
            result += qstringOf(matcher.group(status));
            ++i;
        } else if (next.isDigit()) {
            int group = next.digitValue();
            qsizetype end = i + 2;
            if (end < right.size() && right[end].isDigit() &&
                group * 10 + right[end].digitValue() <= matcher.groupCount())
                group = group * 10 + right[end++].digitValue();
            if (group <= matcher.groupCount())
                result += qstringOf(matcher.group(group, status));
            // Steps past the digits consumed; the loop's ++i then moves on to the next character.
            i = end - 1;
        } else {
            result += c;
        }
    }
    return result;
}

UBool stillInTime(const void* deadline, int32_t)
{
    // ICU calls this during matching; returning false stops the search with
    // U_REGEX_STOPPED_BY_CALLER.
    return !static_cast<const QDeadlineTimer*>(deadline)->hasExpired();
}

struct Pattern {
    // The entry's index in Dictionary::entries.
    qsizetype entry;
    std::unique_ptr<icu::RegexPattern> pattern;
};
using Patterns = std::vector<Pattern>;

} // namespace

struct Dictionary::Compiled {
    // Entries found as written; the same by their whole text, for words found in another of
    // their forms.
    QList<qsizetype> literalEntries;
    std::optional<PhraseIndex> literalIndex;
    QHash<QString, qsizetype> literalTexts;
    // Entries that stand for any other case and width of themselves, found in folded text.
    QList<qsizetype> foldedEntries;
    // Parallel to foldedEntries: the folded form of each entry's text.
    QStringList foldedTexts;
    std::optional<PhraseIndex> foldedIndex;
    // Shared with the threads' matchers, which must not outlive them.
    std::shared_ptr<Patterns> patterns = std::make_shared<Patterns>();
};

namespace {
// Each thread's matchers for the dictionary it used last: a matcher holds the state of one
// search, and making one costs more than a short line's search.
struct ThreadMatchers {
    // Holding the list keeps the patterns that the matchers were made from alive, and comparing it
    // by pointer tells whether the matchers belong to the dictionary in use.
    std::shared_ptr<const Patterns> patterns;
    // matchers[k] is made from pattern k of the list.
    std::vector<std::unique_ptr<icu::RegexMatcher>> matchers;
};
thread_local ThreadMatchers threadMatchers;
} // namespace

Dictionary::~Dictionary() = default;

QString entryProblem(const DictionaryEntry& entry)
{
    // Only expressions can be wrong; an empty body gets its own message, and a body that fails to
    // compile is reported with ICU's error name.
    if (!isExpression(entry.wrong))
        return {};
    const Expression e = expressionOf(entry.wrong);
    if (e.body.isEmpty())
        return resString(Str::DictionaryEmptyPattern);
    UErrorCode status = U_ZERO_ERROR;
    UParseError where;
    std::unique_ptr<icu::RegexPattern> pattern(
        icu::RegexPattern::compile(unicodeOf(e.body), e.flags, where, status));
    if (U_FAILURE(status))
        return resString(Str::DictionaryBadPattern)
            .arg(entry.wrong, QString::fromLatin1(u_errorName(status)));
    return {};
}

std::shared_ptr<const Dictionary> Dictionary::build(const QList<DictionaryEntry>& source)
{
    std::shared_ptr<Dictionary> dictionary(new Dictionary);
    dictionary->compiled = std::make_unique<Compiled>();
    Compiled& c = *dictionary->compiled;
    for (const DictionaryEntry& entry : source) {
        // Entries with an empty wrong form, and expressions that are empty or fail to compile, are
        // not stored at all. index is therefore the position the entry will take, and every
        // compiled list addresses `entries` correctly.
        if (entry.wrong.isEmpty())
            continue;
        const qsizetype index = dictionary->entries.size();
        if (isExpression(entry.wrong)) {
            const Expression e = expressionOf(entry.wrong);
            UErrorCode status = U_ZERO_ERROR;
            UParseError where;
            std::unique_ptr<icu::RegexPattern> pattern(
                icu::RegexPattern::compile(unicodeOf(e.body), e.flags, where, status));
            if (U_FAILURE(status) || e.body.isEmpty())
                continue;
            c.patterns->push_back({index, std::move(pattern)});
        } else if (entry.wrong == entry.right) {
            c.foldedEntries.append(index);
            c.foldedTexts.append(folded(entry.wrong));
        } else {
            c.literalEntries.append(index);
            c.literalTexts.insert(entry.wrong, index);
        }
        dictionary->entries.append(entry);
    }
    QList<QStringView> literalForms;
    // The index holds views into the stored entries' wrong texts, which do not change after build.
    for (qsizetype entry : std::as_const(c.literalEntries))
        literalForms.append(dictionary->entries[entry].wrong);
    c.literalIndex.emplace(literalForms);
    c.foldedIndex.emplace(QList<QStringView>(c.foldedTexts.cbegin(), c.foldedTexts.cend()));
    return dictionary;
}

Dictionary::Found Dictionary::find(QStringView text, const QList<Token>* tokens) const
{
    Found found;
    QList<Match> candidates;
    const Compiled& c = *compiled;
    // A find that already reads as its replacement is dropped: the folded entry "jQuery" finds
    // nothing in "jQuery", but it does find "jquery".
    const auto add = [&](Span span, qsizetype entry, QString replacement) {
        // A pattern that also takes in the right form finds nothing there.
        if (text.sliced(span.start, span.end - span.start) != replacement)
            candidates.append({span, entry, std::move(replacement)});
    };

    c.literalIndex->find(text, [&](qsizetype at, qsizetype i) {
        const DictionaryEntry& entry = entries[c.literalEntries[i]];
        add({at, at + entry.wrong.size()}, c.literalEntries[i], entry.right);
        return true;
    });
    if (!c.foldedIndex->isEmpty()) {
        // Folding keeps the length, so spans found in `fold` are used unchanged on `text`.
        const QString fold = folded(text);
        c.foldedIndex->find(fold, [&](qsizetype at, qsizetype i) {
            add({at, at + c.foldedTexts[i].size()}, c.foldedEntries[i], entries[c.foldedEntries[i]].right);
            return true;
        });
    }
    // 出来ます for 出来る: a word in a form other than the one the dictionary has.
    if (tokens && !c.literalTexts.isEmpty())
        for (const Token& t : *tokens) {
            // A token whose base form differs from its surface and is a literal entry's wrong form
            // is found by its own span; reshaped gives the entry's right form in the surface's
            // shape, or nothing, in which case no candidate is made.
            if (t.baseForm.isEmpty() || t.baseForm == t.surface)
                continue;
            const auto entry = c.literalTexts.constFind(t.baseForm);
            if (entry == c.literalTexts.cend())
                continue;
            if (std::optional<QString> right = reshaped(t.surface, t.baseForm, entries[*entry].right))
                add({t.start, t.end}, *entry, *right);
        }

    if (!c.patterns->empty()) {
        ThreadMatchers& mine = threadMatchers;
        // The thread's matchers are remade only when this dictionary's pattern list is not the one
        // they were made for.
        if (mine.patterns != c.patterns) {
            mine.matchers.clear();
            mine.patterns = c.patterns;
            for (const Pattern& p : *c.patterns) {
                UErrorCode status = U_ZERO_ERROR;
                mine.matchers.emplace_back(p.pattern->matcher(status));
            }
        }
        const icu::UnicodeString input = unicodeOf(text);
        for (size_t k = 0; k < c.patterns->size(); ++k) {
            icu::RegexMatcher& matcher = *mine.matchers[k];
            const qsizetype entry = (*c.patterns)[k].entry;
            UErrorCode status = U_ZERO_ERROR;
            matcher.reset(input);
            // Each expression gets its own 10 ms from the start of its search on this text.
            const QDeadlineTimer deadline(ExpressionMilliseconds);
            matcher.setMatchCallback(stillInTime, &deadline, status);
            // Ends on no further match or on any error, including being stopped by the deadline.
            while (matcher.find(status) && U_SUCCESS(status)) {
                const qsizetype start = matcher.start(status);
                const qsizetype end = matcher.end(status);
                // Empty matches are not findings.
                if (end > start)
                    add({start, end}, entry, expanded(entries[entry].right, matcher));
            }
            // Matches found before the stop stay as candidates; the expression's text is reported
            // as timed out.
            if (status == U_REGEX_STOPPED_BY_CALLER || status == U_REGEX_TIME_OUT)
                found.timedOut.append(entries[entry].wrong);
        }
    }

    std::sort(candidates.begin(), candidates.end(), [](const Match& a, const Match& b) {
        // By start, and the longer first at the same start.
        return a.span.start != b.span.start ? a.span.start < b.span.start : a.span.end > b.span.end;
    });
    qsizetype taken = 0;
    // Greedy: a candidate is kept only if it starts at or after the end of the last one kept. With
    // [0,4), [0,2), [3,6), [4,5), only [0,4) and [4,5) are kept.
    for (Match& m : candidates)
        if (m.span.start >= taken) {
            taken = m.span.end;
            found.matches.append(std::move(m));
        }
    return found;
}

} // namespace Proofread
