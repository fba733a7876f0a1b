#pragma once

#include "core/document/Encoding.h"
#include "core/proofread/Analyser.h"
#include "core/proofread/Line.h"
#include "core/proofread/Rules.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>
#include <optional>

namespace Proofread {

class Dictionary;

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

// What a rule keeps of a line for its fold over the entry; each rule has its own kind.
struct RuleFacts {
    virtual ~RuleFacts() = default;
};

struct LineResult {
    QList<Finding> findings; // line 0; the caller places them
    // By the rule's place in the table; null where the rule kept nothing.
    QList<std::shared_ptr<const RuleFacts>> facts;
};

// What every line of one check shares.
struct CheckContext {
    RuleChoice rules = RuleChoice::defaults();
    QStringList markup;
    DocumentEncoding encoding;
    // None: the rules that need it find nothing.
    const Analyser* analyser = nullptr;
    // The writer's preferred spellings; none: the dictionary rule finds nothing.
    std::shared_ptr<const Dictionary> dictionary;
};

// The tokens of a line's text between its skipped spans, placed in the line.
QList<Token> tokensOf(const Line& line, const Analyser& analyser);

// The rules that look at one line. `firstLine` lets a byte-order mark at the start of the
// text pass.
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
    // The last check's lines and their results, in order.
    QStringList lastLines;
    QList<LineResult> lastResults;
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
