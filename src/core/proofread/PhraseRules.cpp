// The rules that look up phrases from the phrase tables.
#include "core/proofread/Dictionary.h"
#include "core/proofread/PhraseTables.h"
#include "core/proofread/RuleKit.h"
#include "core/res/Strings.h"

namespace Proofread::Rule {
namespace {

void findPhrases(LineCheck& check, std::span<const Phrase> table, int message)
{
    const QStringView text = check.line.text();
    for (const Phrase& phrase : table) {
        const QStringView wrong(phrase.found);
        for (qsizetype at = text.indexOf(wrong); at >= 0; at = text.indexOf(wrong, at + wrong.size())) {
            const Span span{at, at + wrong.size()};
            if (!check.line.overlapsSkipped(span))
                check.add(span, resString(message).arg(wrong, QStringView(phrase.instead)),
                          QString::fromUtf16(phrase.instead));
        }
    }
}

// The potential stem of a verb in its dictionary form, for …ことができる: 読む → 読め,
// 食べる → 食べられ, 来る → 来られ. Empty where there is none to offer: する has its own
// entry in the phrase table, 分かる or 見える have no potential form, and 見られる or
// させられる read as the passive first.
QString potentialStem(const Token& verb)
{
    static const QStringList none = {u"分かる"_qs, u"わかる"_qs, u"解る"_qs,   u"判る"_qs,  u"知る"_qs,
                                     u"ある"_qs,   u"要る"_qs,   u"見える"_qs, u"見る"_qs,  u"聞こえる"_qs,
                                     u"できる"_qs, u"出来る"_qs, u"せる"_qs,   u"させる"_qs};
    if (verb.partOfSpeech != u"動詞" || verb.conjugationForm != u"基本形" || verb.surface != verb.baseForm ||
        none.contains(verb.baseForm) || verb.surface.size() < 2)
        return {};
    const QString stem = verb.surface.chopped(1);
    if (verb.conjugation == u"一段")
        return stem + u"られ"_qs;
    if (verb.conjugation.startsWith(u"カ変"))
        return (verb.surface == u"くる" ? u"こ"_qs : stem) + u"られ"_qs;
    if (!verb.conjugation.startsWith(u"五段") || verb.conjugation == u"五段・ラ行特殊")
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
        if ((koto.surface != u"こと" && koto.surface != u"事") || koto.partOfSpeech != u"名詞" ||
            ga.surface != u"が" || ga.subtype != u"格助詞" ||
            (dekiru.baseForm != u"できる" && dekiru.baseForm != u"出来る") || koto.start != verb.end ||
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
    findPhrases(check, misusePhrases(), Str::ProofMisuse);
}

void redundant(LineCheck& check)
{
    findPhrases(check, redundantPhrases(), Str::ProofRedundant);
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
    findPhrases(check, wordyPhrases(), Str::ProofWordy);
    if (check.tokens)
        findPotentialPhrases(check, *check.tokens);
}

} // namespace Proofread::Rule
