// The rules that look up phrases from the phrase tables.
#include "core/proofread/Dictionary.h"
#include "core/proofread/PhraseTables.h"
#include "core/proofread/RuleKit.h"
#include "core/res/Strings.h"

#include <QSet>

namespace Proofread::Rule {
namespace {

QList<QStringView> wrongForms(std::span<const Phrase> table)
{
    QList<QStringView> forms;
    for (const Phrase& phrase : table)
        forms.append(QStringView(phrase.found));
    return forms;
}

void findPhrases(LineCheck& check, std::span<const Phrase> table, const PhraseIndex& index, int message)
{
    const QStringView text = check.line.text();
    // A phrase found again inside its own last find is no second find.
    QList<qsizetype> lastEnd(qsizetype(table.size()), 0);
    index.find(text, [&](qsizetype at, qsizetype i) {
        const Phrase& phrase = table[size_t(i)];
        const Span span{at, at + qsizetype(std::char_traits<char16_t>::length(phrase.found))};
        if (at < lastEnd[i])
            return false;
        lastEnd[i] = span.end;
        if (!check.line.overlapsSkipped(span))
            check.add(span, resString(message).arg(QStringView(phrase.found), QStringView(phrase.instead)),
                      QString::fromUtf16(phrase.instead));
        return false;
    });
}

// The potential stem of a verb in its dictionary form, for …ことができる: 読む → 読め,
// 食べる → 食べられ, 来る → 来られ. Empty where there is none to offer: する has its own
// entry in the phrase table, 分かる or 見える have no potential form, and 見られる or
// させられる read as the passive first.
QString potentialStem(const Token& verb)
{
    static const QSet<QString> none = {u"分かる"_qs, u"わかる"_qs, u"解る"_qs,   u"判る"_qs,  u"知る"_qs,
                                       u"ある"_qs,   u"要る"_qs,   u"見える"_qs, u"見る"_qs,  u"聞こえる"_qs,
                                       u"できる"_qs, u"出来る"_qs, u"せる"_qs,   u"させる"_qs};
    if (verb.pos != Pos::Verb || verb.conjugationForm != u"基本形"_qs || verb.surface != verb.baseForm ||
        none.contains(verb.baseForm) || verb.surface.size() < 2)
        return {};
    const QString stem = verb.surface.chopped(1);
    if (verb.conjugation == u"一段"_qs)
        return stem + u"られ"_qs;
    if (verb.conjugation.startsWith(u"カ変"))
        return (verb.surface == u"くる"_qs ? u"こ"_qs : stem) + u"られ"_qs;
    if (!verb.conjugation.startsWith(u"五段") || verb.conjugation == u"五段・ラ行特殊"_qs)
        return {};
    static const QString uRow = u"うくぐすつぬぶむる"_qs;
    static const QString eRow = u"えけげせてねべめれ"_qs;
    const qsizetype k = uRow.indexOf(verb.surface.back());
    return k < 0 ? QString() : stem + eRow[k];
}

// 読むことができる says what 読める says: the verb, こと, が and the stem of できる, whose
// ending then fits the potential form (読むことができた → 読めた).
void findPotentialPhrases(LineCheck& check, const QList<Token>& tokens)
{
    for (qsizetype i = 0; i + 3 < tokens.size(); ++i) {
        const Token& verb = tokens[i];
        const Token& koto = tokens[i + 1];
        const Token& ga = tokens[i + 2];
        const Token& dekiru = tokens[i + 3];
        if ((koto.surface != u"こと"_qs && koto.surface != u"事"_qs) || koto.pos != Pos::Noun ||
            ga.surface != u"が"_qs || ga.subtype != u"格助詞"_qs ||
            (dekiru.baseForm != u"できる"_qs && dekiru.baseForm != u"出来る"_qs) || koto.start != verb.end ||
            ga.start != koto.end || dekiru.start != ga.end)
            continue;
        const QString potential = potentialStem(verb);
        const QString stem = dekiru.baseForm.chopped(1);
        if (potential.isEmpty() || !dekiru.surface.startsWith(stem))
            continue;
        const Span span{verb.start, dekiru.start + stem.size()};
        if (check.line.overlapsSkipped(span))
            continue;
        check.add(span,
                  resString(Str::ProofWordy)
                      .arg(check.line.text().sliced(span.start, span.end - span.start), potential),
                  potential);
        i += 3;
    }
}

} // namespace

void misuse(LineCheck& check)
{
    static const PhraseIndex index(wrongForms(misusePhrases()));
    findPhrases(check, misusePhrases(), index, Str::ProofMisuse);
}

void redundant(LineCheck& check)
{
    static const PhraseIndex index(wrongForms(redundantPhrases()));
    findPhrases(check, redundantPhrases(), index, Str::ProofRedundant);
}

void dictionary(LineCheck& check)
{
    const Dictionary* dictionary = check.context.dictionary.get();
    if (!dictionary || dictionary->size() == 0)
        return;
    const QStringView text = check.line.text();
    const Dictionary::Found found = dictionary->find(text, check.tokens);
    for (const Dictionary::Match& m : found.matches) {
        if (check.line.overlapsSkipped(m.span))
            continue;
        const QStringView wrong = text.sliced(m.span.start, m.span.end - m.span.start);
        const QString& note = dictionary->entry(m.entry).note;
        check.add(m.span,
                  note.isEmpty() ? resString(Str::ProofDictionary).arg(wrong, m.replacement)
                                 : resString(Str::ProofDictionaryNote).arg(wrong, m.replacement, note),
                  m.replacement);
    }
    // Told at the line's start: the expression, not the text, is at fault.
    for (const QString& pattern : found.timedOut)
        check.add({0, std::min<qsizetype>(1, text.size())},
                  resString(Str::ProofDictionaryTimedOut).arg(pattern));
}

void kotoGaDekiru(LineCheck& check)
{
    static const PhraseIndex index(wrongForms(wordyPhrases()));
    findPhrases(check, wordyPhrases(), index, Str::ProofWordy);
    if (check.tokens)
        findPotentialPhrases(check, *check.tokens);
}

} // namespace Proofread::Rule
