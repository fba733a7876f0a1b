/*
 * Builds the view of one line that the proofreading rules read. The constructor collects URLs,
 * HTML-like tags and the given markup texts as spans and merges them into sorted skipped spans. It
 * then splits the rest of the line into sentences. The member queries read those spans, so they
 * only hold once construction has finished. The free functions measure columns and find emoticon
 * faces with the same sentence-end and character-class helpers.
 */
#include "core/proofread/Line.h"

#include <bitset>

namespace Proofread {
namespace {

// The end of a URL that starts at `start` with a scheme: printable ASCII up to a blank, a
// quote or an angle bracket; a closing bracket at its end belongs to the text when the
// URL opens none.
qsizetype urlEnd(QStringView text, qsizetype start)
{
    qsizetype end = start;
    while (end < text.size()) {
        const char16_t c = text[end].unicode();
        if (c <= 0x20 || c >= 0x7F || c == u'"' || c == u'\'' || c == u'<' || c == u'>' || c == u'`')
            break;
        ++end;
    }
    QStringView url = text.sliced(start, end - start);
    while (!url.isEmpty()) {
        const QChar last = url.back();
        if ((last == u')' && !url.contains(u'(')) || (last == u']' && !url.contains(u'[')) || last == u'.' ||
            last == u',') {
            url.chop(1);
            --end;
        } else {
            break;
        }
    }
    return end;
}

} // namespace

int columnOf(QStringView text, qsizetype position)
{
    int column = 0;
    // Counts one column for each step of widthAt. A position past the end stops at text.size(). A
    // position inside a character's units still counts that character.
    for (qsizetype i = 0; i < position && i < text.size(); i += widthAt(text, i))
        ++column;
    return column;
}

bool isFaceMark(char32_t c)
{
    // Sentence ends, Japanese commas and corner brackets are ruled out first, so a quoted or
    // punctuated sentence never reads as a face.
    if (isSentenceEnd(c) || c == u'、' || c == u'，' || c == u'」' || c == u'』' || c == u'「' || c == u'『')
        return false;
    switch (QChar::category(c)) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
        return true;
    default:
        return false;
    }
}

QList<Span> faceSpans(QStringView text)
{
    QList<Span> faces;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'(' && text[i] != u'（')
            continue;
        bool hasMark = false;
        bool plain = true;
        qsizetype close = -1;
        int count = 0;
        // At most 16 characters after the opening bracket are examined, since count runs from 0 to
        // 15.
        for (qsizetype j = i + 1; j < text.size() && count <= 15; j += widthAt(text, j), ++count) {
            const char32_t c = codePointAt(text, j);
            if (c == u')' || c == u'）') {
                close = j;
                break;
            }
            // A nested bracket, the long-vowel mark, hiragana or kanji mark ordinary bracketed
            // prose, so the candidate is dropped.
            if (c == u'(' || c == u'（' || c == u'ー' || isHiragana(c) || isHan(c)) {
                plain = false;
                break;
            }
            hasMark = hasMark || isFaceMark(c);
        }
        if (close < 0 || !plain || !hasMark)
            continue;
        Span face{i, close + 1};
        for (int arms = 0; arms < 2 && face.start > 0; ++arms) {
            const char32_t c = text[face.start - 1].unicode();
            if (!isHalfwidthKana(c) && !isFaceMark(c) && c != u'ヽ' && c != u'ヾ')
                break;
            --face.start;
        }
        // For "(^_^)v" the close is at 4, so the face starts as {0,5}. Then 'v', an ASCII letter,
        // makes it {0,6}.
        for (int arms = 0; arms < 2 && face.end < text.size(); ++arms) {
            const char32_t c = text[face.end].unicode();
            if (!isHalfwidthKana(c) && !isFaceMark(c) && !isAsciiLetter(c))
                break;
            ++face.end;
        }
        faces.append(face);
        i = close;
    }
    return faces;
}

Line::Line(QStringView text, const QStringList& markup) : content(text)
{
    QList<Span> found;
    for (qsizetype at = text.indexOf(u"://"); at >= 0; at = text.indexOf(u"://", at + 3)) {
        qsizetype start = at;
        // The scheme is the run of ASCII letters just before "://". A "://" with none before it is
        // not a URL.
        while (start > 0 && text[start - 1].unicode() < 0x80 && text[start - 1].isLetter())
            --start;
        if (start < at)
            found.append({start, urlEnd(text, start)});
    }
    for (qsizetype at = text.indexOf(u'<'); at >= 0 && at + 1 < text.size();
         at = text.indexOf(u'<', at + 1)) {
        const QChar next = text[at + 1];
        // Only a '<' followed by an ASCII letter, '/' or '!' opens a tag, so "a < b" stays text.
        if (!(next.unicode() < 0x80 && (next.isLetter() || next == u'/' || next == u'!')))
            continue;
        const qsizetype close = text.indexOf(u'>', at + 1);
        const qsizetype reopen = text.indexOf(u'<', at + 1);
        // The '>' must come before any later '<', so an unclosed '<' cannot swallow text up to a
        // later tag.
        if (close > 0 && (reopen < 0 || close < reopen))
            found.append({at, close + 1});
    }
    // Most characters start no markup text: look at those that do. Markup starts with ASCII
    // or with few other characters.
    std::bitset<128> asciiFirsts;
    QString otherFirsts;
    for (const QString& tag : markup)
        if (!tag.isEmpty()) {
            if (tag[0].unicode() < 128)
                asciiFirsts.set(tag[0].unicode());
            else if (!otherFirsts.contains(tag[0]))
                otherFirsts.append(tag[0]);
        }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Characters that begin no markup text are passed over at once, so the full comparison
        // runs only at candidate positions.
        if (c < 128 ? !asciiFirsts[c] : (otherFirsts.isEmpty() || !otherFirsts.contains(text[i])))
            continue;
        qsizetype longest = 0;
        for (const QString& tag : markup)
            if (tag.size() > longest && tag[0] == text[i] && text.sliced(i).startsWith(tag))
                longest = tag.size();
        if (longest > 0) {
            found.append({i, i + longest});
            // Jumps past the match so markup never matches again inside itself.
            i += longest - 1;
        }
    }
    std::sort(found.begin(), found.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    for (const Span& span : found) {
        // Spans that overlap or touch are merged, which keeps the skipped spans sorted and
        // disjoint. For example, {0,5} and {5,9} become {0,9}.
        if (!skips.isEmpty() && span.start <= skips.back().end)
            skips.back().end = std::max(skips.back().end, span.end);
        else
            skips.append(span);
    }

    qsizetype start = 0;
    int quoted = 0;
    // Skipped positions neither change the quote depth nor end sentences. A closing bracket
    // without an open one is ignored.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isSkipped(i))
            continue;
        const QChar c = text[i];
        if (c == u'「' || c == u'『')
            ++quoted;
        else if ((c == u'」' || c == u'』') && quoted > 0)
            --quoted;
        else if (quoted == 0 && isSentenceEnd(c.unicode())) {
            // A run of marks ends one sentence after its last mark: "はい！？次" gives {0,4} and then
            // {4,5}.
            while (i + 1 < text.size() && !isSkipped(i + 1) && isSentenceEnd(text[i + 1].unicode()))
                ++i;
            sentenceSpans.append({start, i + 1});
            start = i + 1;
        }
    }
    // Text after the last sentence end forms the final sentence, as does a line with no sentence
    // end. An empty line gets no sentences.
    if (start < text.size())
        sentenceSpans.append({start, text.size()});
}

bool Line::overlapsSkipped(Span span) const
{
    // Spans are half-open, so {2,5} and {5,8} do not overlap.
    return std::any_of(skips.begin(), skips.end(),
                       [&](const Span& s) { return s.start < span.end && span.start < s.end; });
}

int Line::visibleLength(Span span) const
{
    int length = 0;
    for (qsizetype i = span.start; i < span.end; i += widthAt(content, i))
        if (!isSkipped(i))
            ++length;
    return length;
}

} // namespace Proofread
