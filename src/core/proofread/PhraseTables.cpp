/*
 * Holds the checker's fixed word lists as constexpr arrays and hands each one out as a std::span
 * over static storage, so callers read the tables in place without copies. The arrays are phrase
 * corrections, spelling-variant groups and plain phrase lists. PhraseIndex turns a list of views
 * into a map from each phrase's first UTF-16 unit to the indices of the phrases starting with it,
 * longest first, which is what lets find() stop at the longest match at a position.
 */
#include "core/proofread/PhraseTables.h"

#include <algorithm>
#include <iterator>

namespace Proofread {
namespace {
constexpr Phrase misuse[] = {
    {u"こんにちわ", u"こんにちは"},
    {u"こんばんわ", u"こんばんは"},
    {u"雰因気", u"雰囲気"},
    {u"ふいんき", u"ふんいき"},
    {u"的を得た", u"的を射た"},
    {u"的を得る", u"的を射る"},
    {u"汚名挽回", u"汚名返上"},
    {u"危機一発", u"危機一髪"},
    {u"絶対絶命", u"絶体絶命"},
    {u"五里夢中", u"五里霧中"},
    {u"興味深々", u"興味津々"},
    {u"責任転化", u"責任転嫁"},
    {u"一同に会する", u"一堂に会する"},
    {u"取り付く暇もない", u"取り付く島もない"},
    {u"言わずもながな", u"言わずもがな"},
    {u"専問", u"専門"},
    {u"完壁", u"完璧"},
    {u"少しづつ", u"少しずつ"},
    {u"一つづつ", u"一つずつ"},
    {u"読みずらい", u"読みづらい"},
    {u"分かりずらい", u"分かりづらい"},
    {u"わかりずらい", u"わかりづらい"},
    {u"見ずらい", u"見づらい"},
    {u"使いずらい", u"使いづらい"},
};

// Some rows stop before a conjugating ending, so one row covers every ending that follows: 違和感を感じ
// matches 違和感を感じた, and swapping in 違和感を覚え keeps the た.
constexpr Phrase redundant[] = {
    {u"頭痛が痛い", u"頭が痛い"},
    {u"馬から落馬", u"落馬"},
    {u"後で後悔", u"後悔"},
    {u"一番最初", u"最初"},
    {u"一番最後", u"最後"},
    {u"まず最初に", u"最初に"},
    {u"必ず必要", u"必要"},
    {u"過半数を超え", u"過半数を占め"},
    {u"違和感を感じ", u"違和感を覚え"},
    {u"被害を被", u"被害を受け"},
    {u"今の現状", u"現状"},
    {u"元旦の朝", u"元旦"},
    {u"あらかじめ予約", u"予約"},
    {u"従来から", u"従来"},
    {u"一番ベスト", u"ベスト"},
    {u"返事を返", u"返事をし"},
    {u"各人ごと", u"各人"},
};

// Both rows are stems, so することができる and することができた each match the first row.
constexpr Phrase wordy[] = {
    {u"することができ", u"でき"},
    {u"することが可能", u"できる"},
};

using M = VariantGroup::Match;
// Forms fill the three-slot array from the front, so a two-form group such as すべて/全て leaves its
// third slot null.
constexpr VariantGroup variants[] = {
    {M::Text, {u"すべて", u"全て"}},
    {M::Text, {u"子ども", u"子供"}},
    {M::Text, {u"など", u"等"}},
    {M::Text, {u"申し込み", u"申込み", u"申込"}},
    {M::Text, {u"たくさん", u"沢山"}},
    {M::Text, {u"ほとんど", u"殆ど"}},
    {M::Text, {u"さまざま", u"様々"}},
    {M::Text, {u"いろいろ", u"色々"}},
    {M::BaseForm, {u"できる", u"出来る"}},
    {M::BaseForm, {u"くださる", u"下さる"}},
    {M::BaseForm, {u"わかる", u"分かる", u"解る"}},
    {M::BaseForm, {u"いただく", u"頂く"}},
    {M::BaseForm, {u"いたす", u"致す"}},
    {M::FormalNoun, {u"こと", u"事"}},
    {M::FormalNoun, {u"とき", u"時"}},
    {M::FormalNoun, {u"もの", u"物"}},
    {M::FormalNoun, {u"ところ", u"所"}},
};

constexpr const char16_t* conjunctions[] = {
    u"しかし",   u"しかしながら", u"だが",     u"ところが", u"けれども", u"でも",   u"そして",
    u"それから", u"また",         u"さらに",   u"なお",     u"ただし",   u"つまり", u"すなわち",
    u"だから",   u"したがって",   u"それで",   u"そのため", u"ところで", u"一方",   u"または",
    u"あるいは", u"もしくは",     u"なぜなら", u"それでも", u"とはいえ", u"例えば", u"たとえば",
};
// Each phrase runs from the first negative to the last ない, and one phrase can be written with
// kanji or kana, as 言い切れない and 言いきれない are both listed.
constexpr const char16_t* negatives[] = {
    u"なくはない",           u"なくもない",       u"ないでもない",     u"ないものではない",
    u"ないことはない",       u"ないこともない",   u"ないわけではない", u"ないとは言い切れない",
    u"ないとは言いきれない", u"ないとは限らない",
};
// Plain and polite endings are listed separately, since each one is matched as written.
constexpr const char16_t* hedges[] = {
    u"かもしれない", u"かもしれません", u"かも知れない", u"かも知れません", u"と思います",
    u"と思う",       u"と思われる",     u"と思われます", u"気がする",       u"気がします",
};
} // namespace

// Only the views are copied, so the phrase texts must outlive the index. Empty phrases are skipped
// before front() is called, so they never reach the map.
PhraseIndex::PhraseIndex(const QList<QStringView>& list) : phrases(list)
{
    for (qsizetype i = 0; i < phrases.size(); ++i)
        if (!phrases[i].isEmpty())
            byFirst[phrases[i].front().unicode()].append(i);
    // The sort puts longer phrases first and keeps list order among equal lengths, so find() tries
    // 申し込み (4), then 申込み (3), then 申込 (2) at a position starting with 申.
    for (QList<qsizetype>& candidates : byFirst)
        std::stable_sort(candidates.begin(), candidates.end(),
                         [&](qsizetype a, qsizetype b) { return phrases[a].size() > phrases[b].size(); });
}

std::span<const Phrase> misusePhrases()
{
    return misuse;
}

std::span<const Phrase> redundantPhrases()
{
    return redundant;
}

std::span<const Phrase> wordyPhrases()
{
    return wordy;
}

std::span<const VariantGroup> variantGroups()
{
    return variants;
}

// The elements are const pointers to null-terminated UTF-16 literals, converted from the array
// with its full length.
std::span<const char16_t* const> sentenceConjunctions()
{
    return conjunctions;
}

std::span<const char16_t* const> doubleNegatives()
{
    return negatives;
}

std::span<const char16_t* const> weakPhrases()
{
    return hedges;
}

} // namespace Proofread
