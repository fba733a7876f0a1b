// spelling-variant: one word written two ways in one entry (サーバ and サーバー, 行う and
// 行なう, すべて and 全て, ＰＣ and PC). The form written most often wins; each other form is
// found once, where it first stands, and a tie suggests nothing.
#include "core/proofread/PhraseTables.h"
#include "core/proofread/RuleKit.h"
#include "core/proofread/WordRules.h"
#include "core/res/Strings.h"

namespace Proofread {
namespace {

struct Variants : RuleFacts {
    struct Occurrence {
        QString word; // what the forms of one word share
        QString form; // how this one writes it: a word that conjugates by its base form
        QString surface;
        Span span;
    };
    QList<Occurrence> found;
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

QString katakanaOf(QStringView kana)
{
    QString result = kana.toString();
    for (QChar& c : result)
        if (c.unicode() >= 0x3041 && c.unicode() <= 0x3096)
            c = QChar(c.unicode() + 0x60);
    return result;
}

// The kanji of a word, in order: 取扱 for 取り扱い.
QString kanjiOf(QStringView word)
{
    QString kanji;
    for (qsizetype i = 0; i < word.size(); i += widthAt(word, i))
        if (isHan(codePointAt(word, i)))
            kanji += word.sliced(i, widthAt(word, i));
    return kanji;
}

// The kana after a word's last kanji: ない for 行ない.
QStringView kanaTail(QStringView word)
{
    qsizetype i = word.size();
    while (i > 0 && isKana(word[i - 1].unicode()))
        --i;
    return word.sliced(i);
}

// The reading of a word's base form, from the reading of the form the text has: 行ない
// (オコナイ) is 行なう (オコナウ).
QString baseReading(const Token& t)
{
    if (t.surface == t.baseForm)
        return t.reading;
    const QString surfaceTail = katakanaOf(kanaTail(t.surface));
    if (!t.reading.endsWith(surfaceTail))
        return {};
    return t.reading.chopped(surfaceTail.size()) + katakanaOf(kanaTail(t.baseForm));
}

bool conjugates(const Token& t)
{
    return t.partOfSpeech == u"動詞" || t.partOfSpeech == u"形容詞";
}

// A word of its own meaning that may be written with okurigana: not a number, a name or a
// pronoun.
bool isContentWord(const Token& t)
{
    if (t.partOfSpeech == u"名詞")
        return t.subtype != u"数" && t.subtype != u"代名詞" && t.subtype != u"固有名詞" &&
               t.subtype != u"接尾";
    return conjugates(t) && t.subtype == u"自立";
}

// こと, 事, とき, 時 as a noun that a clause before it fills: 読むこと, 話す事, 寝た時.
bool isDependentNoun(const QList<Token>& tokens, qsizetype k)
{
    const Token& t = tokens[k];
    if (t.partOfSpeech != u"名詞")
        return false;
    if (t.subtype == u"非自立")
        return true;
    if (k == 0)
        return false;
    const Token& before = tokens[k - 1];
    return isPredicate(before) && before.end == t.start &&
           (before.conjugationForm == u"基本形" || before.conjugationForm == u"連体形");
}

bool overlaps(const QList<Span>& spans, Span span)
{
    return std::any_of(spans.begin(), spans.end(),
                       [&](const Span& s) { return s.start < span.end && span.start < s.end; });
}

// The table's forms in the line: as written, at word boundaries where the analyser gives them.
void findTableForms(const LineCheck& check, Variants& facts, QList<Span>& taken)
{
    const QStringView text = check.line.text();
    const QList<Token>* tokens = check.tokens;
    const auto atBoundary = [&](qsizetype position, bool start) {
        return !tokens || std::any_of(tokens->begin(), tokens->end(),
                                      [&](const Token& t) { return (start ? t.start : t.end) == position; });
    };
    const std::span<const VariantGroup> groups = variantGroups();
    for (qsizetype g = 0; g < qsizetype(groups.size()); ++g) {
        const VariantGroup& group = groups[g];
        const QString word = u"t"_qs + QString::number(g);
        if (group.match != VariantGroup::Match::Text) {
            if (!tokens)
                continue;
            for (qsizetype k = 0; k < tokens->size(); ++k)
                for (const char16_t* form : group.forms) {
                    const Token& t = (*tokens)[k];
                    if (!form)
                        continue;
                    const bool baseForm = group.match == VariantGroup::Match::BaseForm;
                    if (baseForm ? t.baseForm != QStringView(form)
                                 : (t.surface != QStringView(form) || !isDependentNoun(*tokens, k)))
                        continue;
                    facts.found.append(
                        {word, baseForm ? t.baseForm : t.surface, t.surface, {t.start, t.end}});
                    taken.append({t.start, t.end});
                }
            continue;
        }
        // The longest form first: 申込み before 申込.
        std::array<const char16_t*, 3> forms = group.forms;
        std::sort(forms.begin(), forms.end(), [](const char16_t* a, const char16_t* b) {
            return (a ? std::char_traits<char16_t>::length(a) : 0) >
                   (b ? std::char_traits<char16_t>::length(b) : 0);
        });
        for (const char16_t* form : forms) {
            if (!form)
                continue;
            const QStringView written(form);
            for (qsizetype at = text.indexOf(written); at >= 0; at = text.indexOf(written, at + 1)) {
                const Span span{at, at + written.size()};
                if (check.line.overlapsSkipped(span) || overlaps(taken, span) ||
                    !atBoundary(span.start, true) || !atBoundary(span.end, false))
                    continue;
                facts.found.append({word, written.toString(), written.toString(), span});
                taken.append(span);
            }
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
        if (stem.size() >= 3 && !overlaps(taken, span))
            facts->found.append({u"k"_qs + stem.toString(), word.toString(), word.toString(), span});
    };
    if (check.tokens) {
        for (const Token& t : *check.tokens) {
            const Span span{t.start, t.end};
            if (std::all_of(t.surface.begin(), t.surface.end(),
                            [](QChar c) { return isKatakanaWord(c.unicode()); })) {
                addKatakana(span);
                continue;
            }
            // Okurigana: the same kanji read the same way, 行う and 行なう, 取扱 and 取り扱い.
            if (!isContentWord(t) || overlaps(taken, span))
                continue;
            const QString form = conjugates(t) ? t.baseForm : t.surface;
            const QString kanji = kanjiOf(form);
            const QString reading = conjugates(t) ? baseReading(t) : t.reading;
            if (!kanji.isEmpty() && !reading.isEmpty())
                facts->found.append({u"r"_qs + kanji + u'|' + reading, form, t.surface, span});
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
        facts->found.append({u"w"_qs + word.toString().normalized(QString::NormalizationForm_KC),
                             word.toString(), word.toString(), run});
    }
    if (!facts->found.isEmpty())
        check.keep(std::move(facts));
}

void spellingVariant(EntryCheck& entry)
{
    struct Form {
        QString form;
        int count = 0;
        qsizetype line = 0;
        const Variants::Occurrence* first = nullptr;
    };
    // Each word's forms in the order they first appear.
    QHash<QString, QList<Form>> words;
    for (qsizetype i = 0; i < entry.lines.size(); ++i) {
        const Variants* facts = entry.factsOf<Variants>(i);
        if (!facts)
            continue;
        for (const Variants::Occurrence& o : facts->found) {
            QList<Form>& forms = words[o.word];
            const auto known =
                std::find_if(forms.begin(), forms.end(), [&](const Form& f) { return f.form == o.form; });
            if (known != forms.end())
                ++known->count;
            else
                forms.append({o.form, 1, i, &o});
        }
    }
    for (const QList<Form>& forms : std::as_const(words)) {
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
            const std::optional<QString> suggestion = reshaped(f.first->surface, f.first->form, kept.form);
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
