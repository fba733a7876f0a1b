#pragma once

#include "core/proofread/Text.h"

#include <QList>
#include <QStringList>
#include <QStringView>

namespace Proofread {

// One line as the rules see it: a paragraph whose markup tags, HTML tags and URLs are not
// the writer's text, split into sentences.
class Line {
public:
    // `markup` holds the texts the format commands insert; the longest match wins.
    Line(QStringView text, const QStringList& markup);

    QStringView text() const { return content; }
    // Sorted, without overlaps.
    const QList<Span>& skipped() const { return skips; }
    // Sentences end after 。！？!?． (with any run of them) or at the line's end; a mark
    // inside 「」 or 『』 ends none, and neither does one inside skipped text.
    const QList<Span>& sentences() const { return sentenceSpans; }

    bool isSkipped(qsizetype position) const { return !skips.isEmpty() && inside(skips, position); }
    bool overlapsSkipped(Span span) const;
    // Code points of `span` outside skipped text.
    int visibleLength(Span span) const;
    // The code-point column of a UTF-16 position.
    int column(qsizetype position) const { return columnOf(content, position); }

private:
    QStringView content;
    QList<Span> skips;
    QList<Span> sentenceSpans;
};

// Faces such as (ﾟ∀ﾟ) or (^_^)v: a short bracketed run without kana or kanji that holds a
// face mark, with up to two arms on each side.
QList<Span> faceSpans(QStringView text);

// Runs of characters that satisfy `member`; skipped text inside a run neither ends it nor
// belongs to its ends.
template <typename Member> QList<Span> runs(const Line& line, Member member)
{
    QList<Span> result;
    const QStringView text = line.text();
    qsizetype start = -1;
    qsizetype end = -1;
    const bool anySkipped = !line.skipped().isEmpty();
    for (qsizetype i = 0, width = 1; i < text.size(); i += width) {
        const char32_t c = codePointAt(text, i);
        width = c > 0xFFFF ? 2 : 1;
        if (anySkipped && line.isSkipped(i))
            continue;
        if (member(c)) {
            if (start < 0)
                start = i;
            end = i + width;
        } else if (start >= 0) {
            result.append({start, end});
            start = -1;
        }
    }
    if (start >= 0)
        result.append({start, end});
    return result;
}

} // namespace Proofread
