// The rules that read words: they run only where the analyser gave the line's tokens.
#include "core/proofread/WordRules.h"
#include "core/proofread/PhraseTables.h"
#include "core/proofread/RuleKit.h"
#include "core/res/Strings.h"

#include <QSet>

#include <QVarLengthArray>

namespace Proofread {

qsizetype tokensSpell(const QList<Token>& tokens, qsizetype first, QStringView phrase)
{
    qsizetype at = 0;
    for (qsizetype i = first; i < tokens.size(); ++i) {
        if (i > first && tokens[i].start != tokens[i - 1].end)
            return -1;
        const QStringView surface(tokens[i].surface);
        if (phrase.sliced(at).startsWith(surface))
            at += surface.size();
        else
            return -1;
        if (at == phrase.size())
            return i + 1;
    }
    return -1;
}

bool isComma(const Token& t)
{
    return t.surface.size() == 1 && (t.surface[0] == u'、' || t.surface[0] == u'，');
}

bool isPredicate(const Token& t)
{
    return t.pos == Pos::Verb || t.pos == Pos::Adjective || t.pos == Pos::Auxiliary;
}

std::optional<QString> reshaped(QStringView surface, QStringView base, QStringView word)
{
    qsizetype same = 0;
    while (same < surface.size() && same < base.size() && surface[same] == base[same])
        ++same;
    const QStringView baseRest = base.sliced(same);
    if (!word.endsWith(baseRest))
        return std::nullopt;
    return word.chopped(baseRest.size()).toString().append(surface.sliced(same));
}

namespace {

bool isNegative(const Token& t)
{
    return t.baseForm == u"ない"_qs && (t.pos == Pos::Auxiliary || t.pos == Pos::Adjective);
}

// A word that can be an item of a bare list: a noun that is not an adverb of time or a
// dependent noun.
bool isListNoun(const Token& t)
{
    return t.pos == Pos::Noun && t.subtype != u"副詞可能"_qs && t.subtype != u"非自立"_qs &&
           t.subtype != u"接続詞的"_qs;
}

} // namespace

namespace Rule {

void raNuki(LineCheck& check)
{
    const QList<Token>& tokens = *check.tokens;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.pos != Pos::Verb)
            continue;
        // IPADIC keeps these two as verbs of their own.
        if (t.baseForm == u"見れる"_qs || t.baseForm == u"来れる"_qs || t.baseForm == u"これる"_qs) {
            QString correct = t.surface;
            correct.insert(correct.indexOf(u'れ'), u'ら');
            check.add({t.start, t.end}, resString(Str::ProofRaNuki).arg(correct), correct);
            continue;
        }
        if (i + 1 >= tokens.size() || t.conjugationForm != u"未然形"_qs ||
            !(t.conjugation.startsWith(u"一段") || t.conjugation.startsWith(u"カ変")))
            continue;
        const Token& next = tokens[i + 1];
        if (next.start != t.end || next.pos != Pos::Verb || next.subtype != u"接尾"_qs ||
            next.baseForm != u"れる"_qs)
            continue;
        const QString correct = t.surface + u'ら' + next.surface;
        check.add({t.start, next.end}, resString(Str::ProofRaNuki).arg(correct), correct);
    }
}

void repeatedWord(LineCheck& check)
{
    const QList<Token>& tokens = *check.tokens;
    // Doubled on purpose: ellipses and dashes, and the parts of speech that double for effect.
    static const QSet<QString> meant = {u"…"_qs,  u"‥"_qs,  u"―"_qs,  u"─"_qs, u"。"_qs,
                                        u"ー"_qs, u"・"_qs, u"〜"_qs, u"～"_qs};
    for (qsizetype i = 1; i < tokens.size(); ++i) {
        const Token& a = tokens[i - 1];
        const Token& b = tokens[i];
        if (a.end != b.start || a.surface != b.surface || a.surface.trimmed().isEmpty() ||
            meant.contains(a.surface))
            continue;
        // などなど: and so on, doubled on purpose.
        if (a.surface == u"など"_qs)
            continue;
        // The analyser may cut a Latin word inside a doubled letter (AllowDowngrade): the
        // spelling's, not a word typed twice.
        const QStringView text = check.line.text();
        const auto latinAt = [&](qsizetype at) {
            return at >= 0 && at < text.size() &&
                   (isAsciiLetter(text[at].unicode()) || isDigit(text[at].unicode()));
        };
        if (std::all_of(a.surface.begin(), a.surface.end(),
                        [](QChar c) { return isAsciiLetter(c.unicode()); }) &&
            (latinAt(a.start - 1) || latinAt(b.end)))
            continue;
        // 一つ一つ, ひとつひとつ: one by one.
        if (a.pos == Pos::Adverb || a.partOfSpeech == u"感動詞"_qs || a.subtype == u"数"_qs ||
            a.surface.startsWith(u'一') || a.surface.startsWith(u"ひと"))
            continue;
        // Katakana sounds split in two: ドキ ドキ, ワク ワク.
        if (a.surface.size() <= 2 && std::all_of(a.surface.begin(), a.surface.end(), [](QChar c) {
                return c.unicode() >= 0x30A0 && c.unicode() <= 0x30FF;
            }))
            continue;
        check.add({a.start, b.end}, resString(Str::ProofRepeatedWord).arg(a.surface), a.surface);
        ++i; // 毛布毛布毛布 is one finding per pair
    }
}

void doubleNegative(LineCheck& check)
{
    const QList<Token>& tokens = *check.tokens;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (!isNegative(tokens[i]))
            continue;
        for (const char16_t* phrase : doubleNegatives()) {
            const qsizetype end = tokensSpell(tokens, i, QStringView(phrase));
            if (end < 0 || !isNegative(tokens[end - 1]))
                continue;
            check.add({tokens[i].start, tokens[end - 1].end},
                      resString(Str::ProofDoubleNegative).arg(QStringView(phrase)));
            i = end - 1;
            break;
        }
    }
}

void doubledGa(LineCheck& check)
{
    const Line& line = check.line;
    const QList<Token>& tokens = *check.tokens;
    for (const Span& sentence : line.sentences()) {
        const Tokens words = tokensIn(tokens, sentence);
        int seen = 0;
        for (qsizetype i = 0; i < words.size(); ++i) {
            const Token& t = words[i];
            if (t.surface != u"が"_qs || t.pos != Pos::Particle || t.subtype != u"接続助詞"_qs)
                continue;
            // 持とうが持つまいが: one concession in two halves.
            if (i > 0 && words[i - 1].baseForm == u"まい"_qs)
                continue;
            if (++seen > 1)
                check.add({t.start, t.end}, resString(Str::ProofDoubledGa));
        }
    }
}

void weakPhrase(LineCheck& check)
{
    const Line& line = check.line;
    const QList<Token>& tokens = *check.tokens;
    for (qsizetype i = 0; i < tokens.size(); ++i)
        for (const char16_t* phrase : weakPhrases()) {
            const qsizetype end = tokensSpell(tokens, i, QStringView(phrase));
            if (end < 0 || line.overlapsSkipped({tokens[i].start, tokens[end - 1].end}))
                continue;
            check.add({tokens[i].start, tokens[end - 1].end},
                      resString(Str::ProofWeakPhrase).arg(QStringView(phrase)));
            i = end - 1;
            break;
        }
}

void tooManyCommas(LineCheck& check)
{
    const Line& line = check.line;
    const QList<Token>& tokens = *check.tokens;
    const int most = check.threshold;
    for (const Span& sentence : line.sentences()) {
        // The sentence's stretches between commas, up to a colon: after one, commas separate
        // the items of a list (機能として: A、B、そして C).
        // Of each stretch, whether it ends in a noun, as the items of a list do (文字色、背景色、
        // リンクの色、).
        QVarLengthArray<bool, 16> listed{false};
        for (const Token& t : tokensIn(tokens, sentence)) {
            if (std::any_of(t.surface.cbegin(), t.surface.cend(),
                            [](QChar c) { return c == u':' || c == u'：'; }))
                break;
            if (isComma(t))
                listed.append(false);
            else
                listed.back() = isListNoun(t);
        }
        const qsizetype items = listed.size();
        int counted = 0;
        bool previousInList = false;
        for (qsizetype k = 0; k + 1 < items; ++k) {
            // 名詞、名詞、名詞を: the last item carries the particle of the whole list.
            const bool inList = listed[k] && (listed[k + 1] || previousInList);
            if (!inList)
                ++counted;
            previousInList = inList;
        }
        if (counted > most)
            check.add(sentence, resString(Str::ProofTooManyCommas).arg(counted).arg(most));
    }
}

} // namespace Rule
} // namespace Proofread
