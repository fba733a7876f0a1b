// The rules that weigh the whole entry: each keeps what it needs of a line, and folds over
// those facts once the lines are checked.
#include "core/proofread/PhraseTables.h"
#include "core/proofread/RuleKit.h"
#include "core/proofread/WordRules.h"
#include "core/res/Strings.h"

#include <QSet>

#include <QVarLengthArray>
#include <utility>

namespace Proofread {
namespace {

// The numbers of a line written in one width only.
struct Numbers : RuleFacts {
    struct Number {
        Span span;
        bool fullWidth; // only full-width digits
    };
    QList<Number> numbers;
};

// The conjunction each sentence starts with, empty where there is none.
struct SentenceStarts : RuleFacts {
    struct Start {
        QString conjunction;
        Span span;
    };
    QList<Start> starts;
};

enum class Ending { Empty, Closed, Open };

// The ending of each sentence that votes for a style: ですます or plain; and the line's
// shape, by which the fold tells the items of a list.
struct StyleVotes : RuleFacts {
    struct Vote {
        Span ending;
        bool polite;
    };
    QList<Vote> votes;
    Ending ending = Ending::Empty; // whether the line's text ends a sentence
    bool listItem = false;         // led by a list mark
    bool nameOnly = false;         // no kana or kanji: an option, a file, a command
    bool opensWithGloss = false;   // the first sentence ends in a noun (ログ。)
    bool mixed() const
    {
        return std::any_of(votes.begin(), votes.end(),
                           [&](const Vote& v) { return v.polite != votes.front().polite; });
    }
};

bool isListLine(const Line& line)
{
    static const QString marks = u"・-*+●○■□◆◇※•"_qs;
    const QStringView text = line.text();
    qsizetype i = 0;
    while (i < text.size() && (line.isSkipped(i) || text[i].isSpace()))
        ++i;
    if (i >= text.size())
        return false;
    if (marks.contains(text[i]))
        return true;
    qsizetype j = i;
    while (j < text.size() && isDigit(text[j].unicode()))
        ++j;
    return j > i && j < text.size() && QStringView(u".．)）").contains(text[j]);
}

// How each sentence ends: ですます, plain (だ, である, a plain verb or adjective), or
// neither (a noun, a quote alone). Quoted speech is left out.
void collectStyleVotes(const Line& line, const QList<Token>& tokens, StyleVotes& facts)
{
    const QStringView text = line.text();
    qsizetype last = text.size() - 1;
    while (last >= 0 && (line.isSkipped(last) || text[last].isSpace()))
        --last;
    if (last < 0)
        return;
    facts.ending = isSentenceEnd(text[last].unicode()) ? Ending::Closed : Ending::Open;
    facts.listItem = isListLine(line);
    if (facts.listItem)
        return;
    if (facts.ending == Ending::Open) {
        facts.nameOnly = true;
        for (qsizetype i = 0; i <= last && facts.nameOnly; i += widthAt(text, i))
            facts.nameOnly = line.isSkipped(i) || !isJapaneseLetter(codePointAt(text, i));
    }
    bool firstSentence = true;
    for (const Span& sentence : line.sentences()) {
        QVarLengthArray<const Token*, 64> words;
        int quoted = 0;
        for (const Token& t : tokensIn(tokens, sentence)) {
            const char16_t only = t.surface.size() == 1 ? t.surface[0].unicode() : 0;
            if (only == u'「' || only == u'『')
                ++quoted;
            else if ((only == u'」' || only == u'』') && quoted > 0)
                --quoted;
            else if (quoted == 0)
                words.append(&t);
        }
        qsizetype last = words.size() - 1;
        bool question = false;
        while (last >= 0 && (words[last]->pos == Pos::Symbol || (words[last]->pos == Pos::Particle &&
                                                                 words[last]->subtype.contains(u"終助詞")))) {
            question = question || words[last]->surface == u"か"_qs;
            --last;
        }
        if (std::exchange(firstSentence, false))
            facts.opensWithGloss = last >= 0 && words[last]->pos == Pos::Noun;
        if (last < 0 || !isPredicate(*words[last]))
            continue;
        // A bare verb or adjective asking か names a question rather than stating (どこからにするか,
        // 何を選ぶか): a gloss or a rhetorical turn that either style writes so.
        if (question && words[last]->pos != Pos::Auxiliary)
            continue;
        // A sentence the line leaves at a comma goes on in what follows (a command, a quote).
        qsizetype end = sentence.end - 1;
        while (end > sentence.start && (line.isSkipped(end) || line.text()[end].isSpace()))
            --end;
        if (QStringView(u"、，,").contains(line.text()[end]))
            continue;
        // A sentence ends in a finished form: 行った, 寒い, だ, です, ください. A verb's stem
        // as a noun (今年のふりかえり) or a form cut short votes for neither.
        const QString& form = words[last]->conjugationForm;
        if (form != u"基本形"_qs && form != u"音便基本形"_qs && !form.startsWith(u"命令"))
            continue;
        qsizetype first = last;
        while (first > 0 && words[first]->pos == Pos::Auxiliary && isPredicate(*words[first - 1]))
            --first;
        // After a colon, items separated by commas are a list, not the sentence's end.
        const QStringView before = line.text().sliced(sentence.start, words[first]->start - sentence.start);
        const qsizetype colon = std::max(before.lastIndexOf(u':'), before.lastIndexOf(u'：'));
        if (colon >= 0 && (before.sliced(colon).contains(u'、') || before.sliced(colon).contains(u',')))
            continue;
        // ですます, and くださる in any form, in kana or kanji (参照して下さい). 頂く, 致す and 御座る
        // are polite with ます (頂きます, 御座います) and plain without it (ご覧いただきたい).
        static const QSet<QString> politeWords = {u"です"_qs, u"ます"_qs, u"くださる"_qs, u"下さる"_qs};
        bool polite = false;
        for (qsizetype i = first; i <= last; ++i)
            polite = polite || politeWords.contains(words[i]->baseForm);
        facts.votes.append({{words[first]->start, words[last]->end}, polite});
    }
}

// Titles and headings are not sentences, whatever they end in: the entry's first line when it
// is one sentence without a period, and a short line without a sentence end or a 、 in an
// entry whose lines end their sentences with one. Where the writer leaves the marks off,
// such a line is a sentence and votes.
void leaveOutHeadings(const EntryCheck& entry, QList<bool>& votes)
{
    QList<qsizetype> headings;
    int closed = 0;
    int open = 0;
    const QStringList& lines = entry.lines;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const StyleVotes* facts = entry.factsOf<StyleVotes>(i);
        if (!facts || facts->votes.isEmpty())
            continue;
        // Most lines end in 。 and need no closer look; this runs after every keystroke.
        const QStringView raw = QStringView(lines[i]).trimmed();
        if (i > 0 && !raw.isEmpty() && raw.back().unicode() > 0x7F && isSentenceEnd(raw.back().unicode())) {
            ++closed;
            continue;
        }
        const Line line(lines[i], entry.context.markup);
        const QStringView text = line.text();
        qsizetype last = text.size() - 1;
        while (last >= 0 && (line.isSkipped(last) || text[last].isSpace()))
            --last;
        const bool oneSentence = line.sentences().size() == 1;
        const bool endsClosed = last >= 0 && isSentenceEnd(text[last].unicode());
        if (i == 0) {
            if (oneSentence && last >= 0 && text[last] != u'。' && text[last] != u'．')
                votes[0] = false;
            continue;
        }
        ++(endsClosed ? closed : open);
        if (oneSentence && !endsClosed && !text.contains(u'、') &&
            line.visibleLength(line.sentences()[0]) <= 20)
            headings.append(i);
    }
    if (closed > open)
        for (qsizetype i : headings)
            votes[i] = false;
}

// The lines of a list may keep a style of their own (箇条書き): a line led by a list mark,
// and lines without a sentence end, two or more in a row, in an entry whose other lines end
// their sentences (so is a line between two of them, the description of one item); and in a
// list of terms each followed by its description, the line after the last term. A line whose
// own sentences mix styles votes wherever it stands.
void leaveOutListItems(const EntryCheck& entry, QList<bool>& votes)
{
    const qsizetype count = entry.lines.size();
    QList<const StyleVotes*> facts(count);
    bool anyClosed = false;
    for (qsizetype i = 0; i < count; ++i) {
        facts[i] = entry.factsOf<StyleVotes>(i);
        anyClosed = anyClosed || (facts[i] && facts[i]->ending == Ending::Closed);
    }
    if (!anyClosed)
        return;
    const auto endingOf = [&](qsizetype i) { return facts[i] ? facts[i]->ending : Ending::Empty; };
    const auto item = [&](qsizetype i) { return facts[i] && facts[i]->listItem; };
    const auto inList = [&](qsizetype i) { return item(i) || endingOf(i) == Ending::Open; };
    // A term is a line without a sentence end; the line under a marked term is its
    // description, and so is a sentence under an unmarked one (two open lines in a row are
    // two items).
    const auto description = [&](qsizetype i, bool termMarked) {
        return !item(i) && (termMarked ? endingOf(i) != Ending::Empty : endingOf(i) == Ending::Closed);
    };
    // The run ends in a term, and the term before it stands two lines up, over its description.
    const auto endsInTerms = [&](qsizetype start, qsizetype end) {
        const qsizetype last = end - 1;
        return last - 2 >= start && endingOf(last) == Ending::Open && endingOf(last - 2) == Ending::Open &&
               description(last - 1, item(last - 2));
    };
    for (qsizetype i = 0; i < count;) {
        if (!inList(i)) {
            ++i;
            continue;
        }
        qsizetype end = i;
        int members = 0;
        while (end < count && (inList(end) || (endingOf(end) == Ending::Closed && end + 1 < count &&
                                               inList(end + 1) && inList(end - 1)))) {
            members += inList(end);
            ++end;
        }
        if (members < 2) {
            i = end;
            continue;
        }
        if (end < count && endingOf(end) == Ending::Closed && !item(end) && endsInTerms(i, end))
            ++end;
        for (qsizetype k = i; k < end; ++k)
            if (!facts[k] || !facts[k]->mixed())
                votes[k] = false;
        i = end;
    }
    // A name alone on its line (a file, an option) over a gloss that opens with a noun is a
    // definition, even the only one: RCS/.log, then ログ。最新のものが先頭になる。
    for (qsizetype i = 0; i + 1 < count; ++i)
        if (facts[i] && facts[i]->nameOnly && facts[i + 1] && !facts[i + 1]->listItem &&
            facts[i + 1]->ending == Ending::Closed && facts[i + 1]->opensWithGloss && !facts[i + 1]->mixed())
            votes[i + 1] = false;
}

} // namespace

namespace Rule {

void digitWidths(LineCheck& check)
{
    const QStringView text = check.line.text();
    auto facts = std::make_shared<Numbers>();
    for (const Span& number : runs(check.line, isDigit)) {
        const QStringView digits = text.sliced(number.start, number.end - number.start);
        const bool anyFull =
            std::any_of(digits.begin(), digits.end(), [](QChar c) { return c.unicode() > 0x7F; });
        const bool anyHalf =
            std::any_of(digits.begin(), digits.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (anyFull && anyHalf)
            check.add(number, resString(Str::ProofMixedDigits).arg(digits),
                      digits.toString().normalized(QString::NormalizationForm_KC));
        else
            facts->numbers.append({number, anyFull});
    }
    if (!facts->numbers.isEmpty())
        check.keep(std::move(facts));
}

// One number in full-width digits among numbers that are otherwise half-width.
void mixedWidthDigits(EntryCheck& entry)
{
    int full = 0;
    int half = 0;
    for (qsizetype i = 0; i < entry.lines.size(); ++i)
        if (const Numbers* facts = entry.factsOf<Numbers>(i))
            for (const Numbers::Number& number : facts->numbers)
                ++(number.fullWidth ? full : half);
    // Half-width digits are the rule in horizontal text, so they win a tie.
    if (full == 0 || half < full)
        return;
    for (qsizetype i = 0; i < entry.lines.size(); ++i)
        if (const Numbers* facts = entry.factsOf<Numbers>(i))
            for (const Numbers::Number& number : facts->numbers)
                if (number.fullWidth) {
                    const QString digits =
                        entry.lines[i].sliced(number.span.start, number.span.end - number.span.start);
                    entry.add(i, number.span, resString(Str::ProofFullWidthDigits).arg(digits),
                              digits.normalized(QString::NormalizationForm_KC));
                }
}

void sentenceStarts(LineCheck& check)
{
    const Line& line = check.line;
    const QStringView text = line.text();
    auto facts = std::make_shared<SentenceStarts>();
    for (const Span& sentence : line.sentences()) {
        qsizetype start = sentence.start;
        while (start < sentence.end &&
               (line.isSkipped(start) || text[start].isSpace() || text[start] == u'　'))
            ++start;
        SentenceStarts::Start first;
        const QStringView rest = text.sliced(start, sentence.end - start);
        for (const char16_t* conjunction : sentenceConjunctions()) {
            if (rest.isEmpty() || rest[0] != conjunction[0])
                continue;
            const QStringView word(conjunction);
            if (rest.startsWith(word) && rest.size() > word.size() &&
                (rest[word.size()] == u'、' || rest[word.size()] == u'，'))
                first = {word.toString(), {start, start + word.size()}};
        }
        facts->starts.append(first);
    }
    if (!facts->starts.isEmpty())
        check.keep(std::move(facts));
}

// Two sentences in a row, across line breaks but not across an empty line.
void doubledConjunction(EntryCheck& entry)
{
    QString previous;
    for (qsizetype i = 0; i < entry.lines.size(); ++i) {
        const SentenceStarts* facts = entry.factsOf<SentenceStarts>(i);
        if (!facts) {
            previous.clear();
            continue;
        }
        for (const SentenceStarts::Start& start : facts->starts) {
            if (!start.conjunction.isEmpty() && start.conjunction == previous)
                entry.add(i, start.span, resString(Str::ProofDoubledConjunction).arg(start.conjunction));
            previous = start.conjunction;
        }
    }
}

void styleVotes(LineCheck& check)
{
    auto facts = std::make_shared<StyleVotes>();
    collectStyleVotes(check.line, *check.tokens, *facts);
    if (facts->ending != Ending::Empty)
        check.keep(std::move(facts));
}

// The style most sentences use wins; on a tie, the first sentence's.
void mixedStyle(EntryCheck& entry)
{
    const qsizetype count = entry.lines.size();
    QList<bool> votes(count, true);
    int polite = 0;
    int plain = 0;
    std::optional<bool> firstPolite;
    const auto tally = [&] {
        polite = plain = 0;
        firstPolite.reset();
        for (qsizetype i = 0; i < count; ++i)
            if (const StyleVotes* facts = entry.factsOf<StyleVotes>(i); facts && votes[i])
                for (const StyleVotes::Vote& vote : facts->votes) {
                    ++(vote.polite ? polite : plain);
                    if (!firstPolite)
                        firstPolite = vote.polite;
                }
    };
    tally();
    // Only a mix needs the titles and headings set apart, and leaving them out cannot make one.
    if (polite > 0 && plain > 0) {
        leaveOutHeadings(entry, votes);
        leaveOutListItems(entry, votes);
        tally();
    }
    if (polite == 0 || plain == 0)
        return;
    const bool politeWins = polite > plain || (polite == plain && *firstPolite);
    for (qsizetype i = 0; i < count; ++i)
        if (const StyleVotes* facts = entry.factsOf<StyleVotes>(i); facts && votes[i])
            for (const StyleVotes::Vote& vote : facts->votes)
                if (vote.polite != politeWins)
                    entry.add(
                        i, vote.ending,
                        resString(vote.polite ? Str::ProofMixedStylePolite : Str::ProofMixedStylePlain));
}

} // namespace Rule
} // namespace Proofread
