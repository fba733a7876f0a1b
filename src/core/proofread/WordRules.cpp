// The rules that read words: they run only where the analyser gave the line's tokens.
#include "core/proofread/WordRules.h"
#include "core/proofread/PhraseTables.h"
#include "core/proofread/RuleKit.h"
#include "core/res/Strings.h"

#include <QHash>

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
    return t.surface == u"、" || t.surface == u"，";
}

bool isPredicate(const Token& t)
{
    return t.partOfSpeech == u"動詞" || t.partOfSpeech == u"形容詞" || t.partOfSpeech == u"助動詞";
}

namespace {

bool isNegative(const Token& t)
{
    return t.baseForm == u"ない" && (t.partOfSpeech == u"助動詞" || t.partOfSpeech == u"形容詞");
}

// A word that can be an item of a bare list: a noun that is not an adverb of time or a
// dependent noun.
bool isListNoun(const Token& t)
{
    return t.partOfSpeech == u"名詞" && t.subtype != u"副詞可能" && t.subtype != u"非自立" &&
           t.subtype != u"接続詞的";
}

// に that makes the word before it an adverb of time or manner (今日に, 最後に, 三時に, ために)
// rather than marking a place or a person.
bool isAdverbialNi(const QList<Token>& words, qsizetype i)
{
    if (i == 0 || words[i].surface != u"に")
        return false;
    // Words of time and manner that IPADIC files as plain nouns; its 副詞可能 nouns need no list.
    static const QStringList adverbNouns = {
        u"最後"_qs, u"最初"_qs, u"一緒"_qs, u"始め"_qs, u"真っ先"_qs, u"順番"_qs, u"交互"_qs,   u"逆"_qs,
        u"春"_qs,   u"夏"_qs,   u"秋"_qs,   u"冬"_qs,   u"正月"_qs,   u"連休"_qs, u"放課後"_qs, u"帰り"_qs};
    const Token& noun = words[i - 1];
    if (noun.partOfSpeech != u"名詞" || noun.end != words[i].start)
        return false;
    if (noun.subtype == u"副詞可能" || noun.subtype == u"非自立" || adverbNouns.contains(noun.surface))
        return true;
    // A counter after a number: 三時に, 5日に.
    return noun.subtype == u"接尾" && i >= 2 && words[i - 2].subtype == u"数";
}

} // namespace

namespace Rule {

void raNuki(LineCheck& check)
{
    const QList<Token>& tokens = *check.tokens;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.partOfSpeech != u"動詞")
            continue;
        // IPADIC keeps these two as verbs of their own.
        if (t.baseForm == u"見れる" || t.baseForm == u"来れる" || t.baseForm == u"これる") {
            QString correct = t.surface;
            correct.insert(correct.indexOf(u'れ'), u'ら');
            check.add({t.start, t.end}, resString(Str::ProofRaNuki).arg(correct), correct);
            continue;
        }
        if (i + 1 >= tokens.size() || t.conjugationForm != u"未然形" ||
            !(t.conjugation.startsWith(u"一段") || t.conjugation.startsWith(u"カ変")))
            continue;
        const Token& next = tokens[i + 1];
        if (next.start != t.end || next.partOfSpeech != u"動詞" || next.subtype != u"接尾" ||
            next.baseForm != u"れる")
            continue;
        const QString correct = t.surface + u'ら' + next.surface;
        check.add({t.start, next.end}, resString(Str::ProofRaNuki).arg(correct), correct);
    }
}

void repeatedWord(LineCheck& check)
{
    const QList<Token>& tokens = *check.tokens;
    // Doubled on purpose: ellipses and dashes, and the parts of speech that double for effect.
    static const QStringList meant = {u"…"_qs,  u"‥"_qs,  u"―"_qs,  u"─"_qs,
                                      u"ー"_qs, u"・"_qs, u"〜"_qs, u"～"_qs};
    for (qsizetype i = 1; i < tokens.size(); ++i) {
        const Token& a = tokens[i - 1];
        const Token& b = tokens[i];
        if (a.end != b.start || a.surface != b.surface || a.surface.trimmed().isEmpty() ||
            meant.contains(a.surface))
            continue;
        if (a.partOfSpeech == u"副詞" || a.partOfSpeech == u"感動詞" || a.subtype == u"数")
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
        int seen = 0;
        for (const Token& t : tokensIn(tokens, sentence))
            if (t.surface == u"が" && t.partOfSpeech == u"助詞" && t.subtype == u"接続助詞" && ++seen > 1)
                check.add({t.start, t.end}, resString(Str::ProofDoubledGa));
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
        // The sentence's stretches between commas, and whether each is nouns alone.
        QList<QList<Token>> items(1);
        for (const Token& t : tokensIn(tokens, sentence)) {
            if (isComma(t))
                items.append(QList<Token>());
            else
                items.back().append(t);
        }
        const auto bare = [](const QList<Token>& item) {
            return !item.isEmpty() && std::all_of(item.begin(), item.end(), isListNoun);
        };
        int counted = 0;
        bool previousInList = false;
        for (qsizetype k = 0; k + 1 < items.size(); ++k) {
            const QList<Token>& next = items[k + 1];
            // 名詞、名詞、名詞を: the last item carries the particle of the whole list.
            const bool inList =
                bare(items[k]) && (bare(next) || (previousInList && !next.isEmpty() && isListNoun(next[0])));
            if (!inList)
                ++counted;
            previousInList = inList;
        }
        if (counted > most)
            check.add(sentence, resString(Str::ProofTooManyCommas).arg(counted).arg(most));
    }
}

void doubledParticle(LineCheck& check)
{
    const Line& line = check.line;
    const QList<Token>& tokens = *check.tokens;
    for (const Span& sentence : line.sentences()) {
        const QList<Token> words = tokensIn(tokens, sentence);
        QHash<QString, qsizetype> seen; // particle → where it last stood in this clause
        for (qsizetype i = 0; i < words.size(); ++i) {
            const Token& t = words[i];
            if (isPredicate(t)) {
                seen.clear();
                continue;
            }
            if (t.partOfSpeech != u"助詞" || (t.subtype != u"格助詞" && t.subtype != u"係助詞") ||
                t.surface == u"の" || isAdverbialNi(words, i))
                continue;
            const auto before = seen.constFind(t.surface);
            // がが side by side is a word typed twice, which repeated-word reports.
            if (before != seen.cend() && *before + 1 < i) {
                // AもBも, AとBと: only nouns between the two make a list.
                const bool listing =
                    (t.surface == u"も" || t.surface == u"と" || t.surface == u"や") &&
                    std::all_of(words.begin() + *before + 1, words.begin() + i,
                                [](const Token& w) { return w.partOfSpeech == u"名詞" || isComma(w); });
                if (!listing)
                    check.add({t.start, t.end}, resString(Str::ProofDoubledParticle).arg(t.surface));
            }
            seen.insert(t.surface, i);
        }
    }
}

} // namespace Rule
} // namespace Proofread
