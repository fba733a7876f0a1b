#pragma once

#include "core/proofread/Checker.h"

#include <memory>
#include <optional>

// What a rule's functions see: the line or the entry, the choice of the run, and where
// the findings go. The checker sets the rule's ID and threshold before it calls them.
namespace Proofread {

class LineCheck {
public:
    LineCheck(const Line& line, const CheckContext& context, const QList<Token>* tokens, bool firstLine,
              LineResult& result)
        : line(line), context(context), tokens(tokens), firstLine(firstLine), result(result)
    {}

    const Line& line;
    const CheckContext& context;
    // Null without the analyser.
    const QList<Token>* tokens;
    const bool firstLine;
    int threshold = 0;

    // The line's faces such as (^_^), found once for every rule that asks.
    const QList<Span>& faces() const;
    void add(Span span, QString message, std::optional<QString> suggestion = {});
    // Keeps the facts the rule's fold reads.
    void keep(std::shared_ptr<const RuleFacts> facts);

    void begin(qsizetype ruleIndex, const QString& ruleId, int ruleThreshold)
    {
        index = ruleIndex;
        id = &ruleId;
        threshold = ruleThreshold;
    }

private:
    LineResult& result;
    qsizetype index = 0;
    const QString* id = nullptr;
    mutable std::optional<QList<Span>> faceList;
};

class EntryCheck {
public:
    EntryCheck(const QStringList& lines, const QList<LineResult>& results, const CheckContext& context,
               QList<Finding>& out)
        : lines(lines), results(results), context(context), out(out)
    {}

    const QStringList& lines;
    const QList<LineResult>& results;
    const CheckContext& context;
    int threshold = 0;

    // What the rule kept of line `i`, or null.
    template <typename Facts> const Facts* factsOf(qsizetype i) const
    {
        const auto& kept = results[i].facts;
        return index < kept.size() ? static_cast<const Facts*>(kept[index].get()) : nullptr;
    }
    void add(qsizetype line, Span span, QString message, std::optional<QString> suggestion = {});

    void begin(qsizetype ruleIndex, const QString& ruleId, int ruleThreshold)
    {
        index = ruleIndex;
        id = &ruleId;
        threshold = ruleThreshold;
    }

private:
    QList<Finding>& out;
    qsizetype index = 0;
    const QString* id = nullptr;
};

// A stretch of a line's tokens, in order, without copies.
class Tokens {
public:
    Tokens(const Token* first, const Token* last) : first(first), last(last) {}
    Tokens(const QList<Token>& all) : first(all.constData()), last(all.constData() + all.size()) {}
    qsizetype size() const { return last - first; }
    bool isEmpty() const { return first == last; }
    const Token& operator[](qsizetype i) const { return first[i]; }
    const Token* begin() const { return first; }
    const Token* end() const { return last; }
    const Token& front() const { return *first; }
    const Token& back() const { return last[-1]; }

private:
    const Token* first;
    const Token* last;
};

// Tokens wholly inside `span`.
Tokens tokensIn(const QList<Token>& tokens, Span span);

} // namespace Proofread
