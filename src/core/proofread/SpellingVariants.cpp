// spelling-variant: one word written two ways in one entry (サーバ and サーバー, 行う and
// 行なう, すべて and 全て, ＰＣ and PC). The form written most often wins; each other form is
// found once, where it first stands, and a tie suggests nothing.
#include "core/proofread/PhraseTables.h"
#include "core/proofread/RuleKit.h"
#include "core/proofread/WordRules.h"
#include "core/res/Strings.h"

#include <QHash>
#include <QVarLengthArray>
#include <bitset>

namespace Proofread {
namespace {

// What the forms of one word share, as a 64-bit hash made of its parts as they are read,
// without a string put together for it: the fold runs after every keystroke.
class WordKey {
public:
    explicit WordKey(char16_t kind) { add(kind); }
    void add(char16_t c)
    {
        value ^= c;
        value *= 0x100000001B3ull;
    }
    void add(QStringView text)
    {
        for (const QChar c : text)
            add(c.unicode());
    }
    // Hiragana as katakana, as readings are written.
    void addAsKatakana(QStringView kana)
    {
        for (const QChar c : kana)
            add(c.unicode() >= 0x3041 && c.unicode() <= 0x3096 ? char16_t(c.unicode() + 0x60) : c.unicode());
    }
    quint64 value = 0xCBF29CE484222325ull;
};

struct Variants : RuleFacts {
    struct Occurrence {
        quint64 word; // the word's key
        QString form; // how this one writes it: a word that conjugates by its base form
        QString surface;
        Span span;
    };
    QList<Occurrence> found;

    void add(const WordKey& word, QString form, QString surface, Span span)
    {
        found.append({word.value, std::move(form), std::move(surface), span});
    }
};

bool isFullWidthAlnum(char32_t c)
{
    return (c >= u'Ａ' && c <= u'Ｚ') || (c >= u'ａ' && c <= u'ｚ') || (c >= u'０' && c <= u'９');
}

bool isLatinOrDigit(char32_t c)
{
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9') || isFullWidthAlnum(c);
}

bool isKatakanaWord(char32_t c)
{
    return isKatakana(c) && c != u'・';
}

// The kana after a word's last kanji: ない for 行ない.
QStringView kanaTail(QStringView word)
{
    qsizetype i = word.size();
    while (i > 0 && isKana(word[i - 1].unicode()))
        --i;
    return word.sliced(i);
}

// Whether `reading` ends with `kana` read as katakana.
bool endsWithKana(QStringView reading, QStringView kana)
{
    if (kana.size() > reading.size())
        return false;
    const QStringView end = reading.last(kana.size());
    for (qsizetype i = 0; i < kana.size(); ++i) {
        const char16_t c = kana[i].unicode();
        if (end[i].unicode() != (c >= 0x3041 && c <= 0x3096 ? char16_t(c + 0x60) : c))
            return false;
    }
    return true;
}

// Okurigana: the same kanji read the same way, 行う and 行なう, 取扱 and 取り扱い. A word that
// conjugates is keyed by its base form, whose reading comes from the form the text has:
// 行ない (オコナイ) is 行なう (オコナウ). Nothing for a word without kanji or reading.
std::optional<WordKey> okuriganaKey(const Token& t, bool conjugating)
{
    const QString& form = conjugating ? t.baseForm : t.surface;
    WordKey key(u'r');
    bool kanji = false;
    for (qsizetype i = 0; i < form.size(); i += widthAt(form, i))
        if (isHan(codePointAt(form, i))) {
            key.add(QStringView(form).sliced(i, widthAt(form, i)));
            kanji = true;
        }
    if (!kanji || t.reading.isEmpty())
        return std::nullopt;
    key.add(u'|');
    if (!conjugating || t.surface == t.baseForm) {
        key.add(t.reading);
        return key;
    }
    const QStringView surfaceTail = kanaTail(t.surface);
    if (!endsWithKana(t.reading, surfaceTail))
        return std::nullopt;
    key.add(QStringView(t.reading).chopped(surfaceTail.size()));
    key.addAsKatakana(kanaTail(t.baseForm));
    return key;
}

bool conjugates(const Token& t)
{
    return t.pos == Pos::Verb || t.pos == Pos::Adjective;
}

// A word of its own meaning that may be written with okurigana: not a number, a name or a
// pronoun.
bool isContentWord(const Token& t)
{
    if (t.pos == Pos::Noun)
        return t.subtype != u"数"_qs && t.subtype != u"代名詞"_qs && t.subtype != u"固有名詞"_qs &&
               t.subtype != u"接尾"_qs;
    return conjugates(t) && t.subtype == u"自立"_qs;
}

// こと, 事, とき, 時 as a noun that a clause before it fills: 読むこと, 話す事, 寝た時.
bool isDependentNoun(const QList<Token>& tokens, qsizetype k)
{
    const Token& t = tokens[k];
    if (t.pos != Pos::Noun)
        return false;
    if (t.subtype == u"非自立"_qs)
        return true;
    if (k == 0)
        return false;
    const Token& before = tokens[k - 1];
    return isPredicate(before) && before.end == t.start &&
           (before.conjugationForm == u"基本形"_qs || before.conjugationForm == u"連体形"_qs);
}

bool overlaps(const QList<Span>& spans, Span span)
{
    return std::any_of(spans.begin(), spans.end(),
                       [&](const Span& s) { return s.start < span.end && span.start < s.end; });
}

// The table's forms in the line: as written, at word boundaries where the analyser gives them.
// The table's forms, made ready once: those found as written in one index, those found by
// a word's base form or as a dependent noun by their text.
struct TableForms {
    QList<QStringView> written;
    QList<qsizetype> writtenGroup;
    std::optional<PhraseIndex> index;
    QHash<QString, qsizetype> baseForms;
    QHash<QString, qsizetype> dependentNouns;
    // The first characters of the last two, to pass most tokens by without a lookup.
    std::bitset<0x10000> firsts;

    TableForms()
    {
        const std::span<const VariantGroup> groups = variantGroups();
        for (qsizetype g = 0; g < qsizetype(groups.size()); ++g)
            for (const char16_t* form : groups[size_t(g)].forms) {
                if (!form)
                    continue;
                switch (groups[size_t(g)].match) {
                case VariantGroup::Match::Text:
                    written.append(QStringView(form));
                    writtenGroup.append(g);
                    break;
                case VariantGroup::Match::BaseForm:
                    baseForms.insert(QString::fromUtf16(form), g);
                    firsts.set(form[0]);
                    break;
                case VariantGroup::Match::FormalNoun:
                    dependentNouns.insert(QString::fromUtf16(form), g);
                    firsts.set(form[0]);
                    break;
                }
            }
        index.emplace(written);
    }
};

WordKey tableWord(qsizetype group)
{
    WordKey key(u't');
    key.add(char16_t(group));
    return key;
}

// The table's forms in the line: as written, at word boundaries where the analyser gives them.
void findTableForms(const LineCheck& check, Variants& facts, QList<Span>& taken)
{
    static const TableForms table;
    const QStringView text = check.line.text();
    const QList<Token>* tokens = check.tokens;
    // The tokens stand in order, so their starts and their ends are sorted.
    const auto atBoundary = [&](qsizetype position, bool start) {
        if (!tokens)
            return true;
        const auto at =
            std::lower_bound(tokens->cbegin(), tokens->cend(), position,
                             [&](const Token& t, qsizetype p) { return (start ? t.start : t.end) < p; });
        return at != tokens->cend() && (start ? at->start : at->end) == position;
    };
    table.index->find(text, [&](qsizetype at, qsizetype i) {
        const Span span{at, at + table.written[i].size()};
        if (check.line.overlapsSkipped(span) || overlaps(taken, span) || !atBoundary(span.start, true) ||
            !atBoundary(span.end, false))
            return false;
        facts.add(tableWord(table.writtenGroup[i]), table.written[i].toString(), table.written[i].toString(),
                  span);
        taken.append(span);
        return true;
    });
    if (!tokens)
        return;
    for (qsizetype k = 0; k < tokens->size(); ++k) {
        const Token& t = (*tokens)[k];
        if (!(!t.baseForm.isEmpty() && table.firsts[t.baseForm[0].unicode()]) &&
            !(!t.surface.isEmpty() && table.firsts[t.surface[0].unicode()]))
            continue;
        if (const auto group = table.baseForms.constFind(t.baseForm); group != table.baseForms.cend()) {
            facts.add(tableWord(*group), t.baseForm, t.surface, {t.start, t.end});
            taken.append({t.start, t.end});
        } else if (const auto noun = table.dependentNouns.constFind(t.surface);
                   noun != table.dependentNouns.cend() && isDependentNoun(*tokens, k)) {
            facts.add(tableWord(*noun), t.surface, t.surface, {t.start, t.end});
            taken.append({t.start, t.end});
        }
    }
}

} // namespace

namespace Rule {

void spellingVariants(LineCheck& check)
{
    auto facts = std::make_shared<Variants>();
    const Line& line = check.line;
    const QStringView text = line.text();
    QList<Span> taken;
    findTableForms(check, *facts, taken);

    // Katakana with and without the long vowel at its end: サーバ, サーバー.
    const auto addKatakana = [&](Span span) {
        const QStringView word = text.sliced(span.start, span.end - span.start);
        QStringView stem = word;
        while (stem.endsWith(u'ー'))
            stem.chop(1);
        if (stem.size() < 3 || overlaps(taken, span))
            return;
        WordKey key(u'k');
        key.add(stem);
        const QString written = word.toString();
        facts->add(key, written, written, span);
    };
    if (check.tokens) {
        for (const Token& t : *check.tokens) {
            const Span span{t.start, t.end};
            if (std::all_of(t.surface.begin(), t.surface.end(),
                            [](QChar c) { return isKatakanaWord(c.unicode()); })) {
                addKatakana(span);
                continue;
            }
            if (!isContentWord(t) || overlaps(taken, span))
                continue;
            const bool conjugating = conjugates(t);
            if (const std::optional<WordKey> key = okuriganaKey(t, conjugating))
                facts->add(*key, conjugating ? t.baseForm : t.surface, t.surface, span);
        }
    } else {
        for (const Span& run : runs(line, isKatakanaWord))
            addKatakana(run);
    }

    // The same letters and digits in full and half width: ＰＣ, PC.
    for (const Span& run : runs(line, isLatinOrDigit)) {
        const QStringView word = text.sliced(run.start, run.end - run.start);
        if (word.size() < 2 ||
            !std::any_of(word.begin(), word.end(), [](QChar c) { return !isDigit(c.unicode()); }))
            continue;
        WordKey key(u'w');
        key.add(word.toString().normalized(QString::NormalizationForm_KC));
        const QString written = word.toString();
        facts->add(key, written, written, run);
    }
    if (!facts->found.isEmpty())
        check.keep(std::move(facts));
}

void spellingVariant(EntryCheck& entry)
{
    struct Form {
        const QString* form;
        int count = 0;
        qsizetype line = 0;
        const Variants::Occurrence* first = nullptr;
    };
    // Each word's forms in the order they first appear, found by the key each line made.
    qsizetype occurrences = 0;
    for (qsizetype i = 0; i < entry.lines.size(); ++i)
        if (const Variants* facts = entry.factsOf<Variants>(i))
            occurrences += facts->found.size();
    QList<QVarLengthArray<Form, 2>> words;
    words.reserve(occurrences);
    QHash<quint64, qsizetype> byKey;
    byKey.reserve(occurrences);
    for (qsizetype i = 0; i < entry.lines.size(); ++i) {
        const Variants* facts = entry.factsOf<Variants>(i);
        if (!facts)
            continue;
        for (const Variants::Occurrence& o : facts->found) {
            const auto known = byKey.constFind(o.word);
            if (known == byKey.cend()) {
                byKey.insert(o.word, words.size());
                words.append({{&o.form, 1, i, &o}});
                continue;
            }
            QVarLengthArray<Form, 2>& forms = words[*known];
            const auto same =
                std::find_if(forms.begin(), forms.end(), [&](const Form& f) { return *f.form == o.form; });
            if (same != forms.end())
                ++same->count;
            else
                forms.append({&o.form, 1, i, &o});
        }
    }
    for (const QVarLengthArray<Form, 2>& forms : std::as_const(words)) {
        if (forms.size() < 2)
            continue;
        const int most = std::max_element(forms.begin(), forms.end(), [](const Form& a, const Form& b) {
                             return a.count < b.count;
                         })->count;
        const bool tie =
            std::count_if(forms.begin(), forms.end(), [&](const Form& f) { return f.count == most; }) > 1;
        // On a tie the form written first stands.
        const Form& kept =
            *std::find_if(forms.begin(), forms.end(), [&](const Form& f) { return f.count == most; });
        for (const Form& f : forms) {
            if (&f == &kept)
                continue;
            // Told as written: 下さい and ください, not their base forms.
            const QString& mine = f.first->surface;
            const std::optional<QString> suggestion = reshaped(f.first->surface, f.first->form, *kept.form);
            const QString theirs =
                suggestion && !(tie && f.count == most) ? *suggestion : kept.first->surface;
            if (tie && f.count == most)
                entry.add(f.line, f.first->span,
                          resString(Str::ProofSpellingVariantTie).arg(mine, theirs).arg(f.count));
            else
                entry.add(f.line, f.first->span,
                          resString(Str::ProofSpellingVariant).arg(mine, theirs).arg(f.count).arg(kept.count),
                          suggestion);
        }
    }
}

} // namespace Rule
} // namespace Proofread
