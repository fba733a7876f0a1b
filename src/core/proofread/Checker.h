#pragma once

#include "core/document/Encoding.h"
#include "core/proofread/Analyser.h"
#include "core/proofread/Rules.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

namespace Proofread {

// A stretch of one line in UTF-16 units, end exclusive.
struct Span {
    qsizetype start = 0;
    qsizetype end = 0;
    friend bool operator==(const Span&, const Span&) = default;
};

// One fault: where it stands (columns in code points from the line's start, 0-based, end
// exclusive), which rule found it, what it is and, where there is one, the replacement.
struct Finding {
    int line = 0; // 0-based
    int column = 0;
    int endColumn = 0;
    QString rule;
    QString message;
    std::optional<QString> suggestion;
    friend bool operator==(const Finding&, const Finding&) = default;
};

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

    bool isSkipped(qsizetype position) const;
    bool overlapsSkipped(Span span) const;
    // Code points of `span` outside skipped text.
    int visibleLength(Span span) const;
    // The code-point column of a UTF-16 position.
    int column(qsizetype position) const;

private:
    QStringView content;
    QList<Span> skips;
    QList<Span> sentenceSpans;
};

// What the entry-wide rules need of each line.
struct LineFacts {
    struct Number {
        Span span;
        bool fullWidth; // only full-width digits
    };
    QList<Number> singleWidthNumbers;
    struct SentenceStart {
        QString conjunction; // empty: the sentence starts with none
        Span span;
    };
    QList<SentenceStart> sentenceStarts;
    // The ending of each sentence that votes for a style: ですます or plain.
    struct StyleVote {
        Span ending;
        bool polite;
    };
    QList<StyleVote> styleVotes;
};

struct LineResult {
    QList<Finding> findings; // line 0; the caller places them
    LineFacts facts;
};

// What every line of one check shares.
struct CheckContext {
    RuleChoice rules = RuleChoice::defaults();
    QStringList markup;
    DocumentEncoding encoding;
    // None: the rules that need it find nothing.
    const Analyser* analyser = nullptr;
};

// The tokens of a line's text between its skipped spans, placed in the line.
QList<Token> tokensOf(const Line& line, const Analyser& analyser);

// The rules that look at one line's characters. `firstLine` lets a byte-order mark at the
// start of the text pass.
LineResult checkLine(QStringView text, const CheckContext& context, bool firstLine);

// Checks an entry line by line, keeping each line's result under its text so that a
// change re-checks only the lines it touched; the entry-wide rules then fold over the
// kept results.
class Checker {
public:
    explicit Checker(CheckContext context = {});
    const CheckContext& context() const { return settings; }
    void setContext(CheckContext context);

    // Lines as the text holds them, without their line breaks. Findings sorted by place.
    QList<Finding> check(const QStringList& lines);
    // How many lines the last check had to analyse afresh.
    int linesChecked() const { return freshLines; }

private:
    CheckContext settings;
    QHash<QString, LineResult> cache;
    int freshLines = 0;
};

// The lines of a text whose line breaks are LF or CR LF.
QStringList splitLines(QStringView text);

} // namespace Proofread

struct FormatTable;
namespace Proofread {
// The inserted begin and end texts of every active format.
QStringList markupTexts(const FormatTable& table);
} // namespace Proofread
