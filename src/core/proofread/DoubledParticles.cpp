// doubled-particle: one case particle twice in one clause (私は彼は正しい), which reads as a
// slip. Natural Japanese repeats particles across clauses, in lists and in set phrases, so
// the rule counts only where it can tell that both stand in the same clause.
#include "core/proofread/RuleKit.h"
#include "core/proofread/WordRules.h"
#include "core/res/Strings.h"

#include <QSet>

#include <QVarLengthArray>

namespace Proofread {
namespace {

bool isParticle(const Token& t, QStringView surface)
{
    return t.pos == Pos::Particle && t.surface == surface;
}

// How many brackets a token of brackets and quotes alone opens (above 0) or closes (below):
// the analyser may take a run of them for one word, as in )” or a noun, as it does (.
int bracketDepth(const Token& t)
{
    int depth = 0;
    for (QChar c : t.surface) {
        switch (c.unicode()) {
        case u'(':
        case u'（':
        case u'「':
        case u'『':
        case u'[':
        case u'［':
        case u'【':
        case u'〈':
        case u'《':
            ++depth;
            break;
        case u')':
        case u'）':
        case u'」':
        case u'』':
        case u']':
        case u'］':
        case u'】':
        case u'〉':
        case u'》':
            --depth;
            break;
        case u'“':
        case u'”':
        case u'‘':
        case u'’':
        case u'"':
        case u'\'':
            break;
        default:
            return 0;
        }
    }
    return depth;
}

bool opensBracket(const Token& t)
{
    return bracketDepth(t) > 0;
}

bool closesBracket(const Token& t)
{
    return bracketDepth(t) < 0;
}

// 誰, 何, どの…: a question inside the sentence starts at it and has a subject of its own
// (誰が何を実行できるか).
bool isInterrogative(const Token& t)
{
    static const QSet<QString> words = {u"誰"_qs,     u"だれ"_qs, u"何"_qs,     u"なに"_qs,
                                        u"どの"_qs,   u"どこ"_qs, u"どれ"_qs,   u"どちら"_qs,
                                        u"どっち"_qs, u"いつ"_qs, u"どんな"_qs, u"いずれ"_qs};
    return words.contains(t.surface);
}

// Whether a quoted clause ends after `j` (文法エラーがあると考える, マップが存在し、…ものとみなす):
// a が before it may be that clause's own subject, which the analyser cannot tell.
bool endsQuotedClause(Tokens words, qsizetype j)
{
    return std::any_of(words.begin() + j, words.end(),
                       [](const Token& w) { return isParticle(w, u"と") && w.detail == u"引用"_qs; });
}

bool isNoun(const Token& t)
{
    return t.pos == Pos::Noun;
}

// The particles counted, on their own or joined with は or も after them (では, にも).
bool isCounted(const Token& t)
{
    static const QSet<QString> counted = {u"は"_qs, u"が"_qs, u"を"_qs,   u"に"_qs,  u"で"_qs,
                                          u"と"_qs, u"へ"_qs, u"から"_qs, u"より"_qs};
    if (t.pos != Pos::Particle || t.surface.size() > 2 || !counted.contains(t.surface))
        return false;
    return t.surface == u"は"_qs ? t.subtype == u"係助詞"_qs : t.subtype == u"格助詞"_qs;
}

// A noun of time, quantity or circumstance that can stand as an adverb: 今日, 場合, 際, 時.
bool isAdverbNoun(const Token& t)
{
    return isNoun(t) && (t.subtype == u"副詞可能"_qs || t.detail == u"副詞可能"_qs);
}

// として, について, によって, に対して: a particle made of a verb's て form ends a clause as the
// verb would.
bool endsLikeVerb(const Token& t)
{
    return t.pos == Pos::Particle && t.detail == u"連語"_qs && t.surface.size() > 1 &&
           (t.surface.endsWith(u'て') || t.surface.endsWith(u'で'));
}

bool joinsTopic(const Token& t)
{
    return t.pos == Pos::Particle && t.subtype == u"係助詞"_qs &&
           (t.surface == u"は"_qs || t.surface == u"も"_qs);
}

// に that makes the word before it an adverb of time or manner (今日に, 最後に, 三時に, ために,
// 代わりに) rather than marking a place or a person.
bool isAdverbialNi(Tokens words, qsizetype i)
{
    if (i == 0 || words[i].surface != u"に"_qs)
        return false;
    // Words of time and manner that IPADIC files as plain nouns; its 副詞可能 nouns need no list.
    static const QSet<QString> adverbNouns = {
        u"最後"_qs,   u"最初"_qs, u"一緒"_qs,   u"始め"_qs, u"真っ先"_qs, u"順番"_qs, u"交互"_qs,
        u"逆"_qs,     u"春"_qs,   u"夏"_qs,     u"秋"_qs,   u"冬"_qs,     u"正月"_qs, u"連休"_qs,
        u"放課後"_qs, u"帰り"_qs, u"代わり"_qs, u"代り"_qs, u"かわり"_qs, u"同時"_qs, u"通り"_qs,
        u"直前"_qs,   u"直後"_qs, u"ごと"_qs,   u"毎"_qs,   u"度"_qs,     u"たび"_qs, u"次"_qs,
        u"つぎ"_qs,   u"先"_qs,   u"事前"_qs,   u"事後"_qs, u"方向"_qs};
    const Token& noun = words[i - 1];
    if (noun.end != words[i].start)
        return false;
    // 実際に, 特に: an adverb with に; せずに, 見に: a verb's form with に.
    if (noun.pos == Pos::Adverb || isPredicate(noun))
        return true;
    if (!isNoun(noun))
        return false;
    // 無効にする, 静かに: an adjectival noun's adverb.
    if (isAdverbNoun(noun) || noun.subtype == u"非自立"_qs || noun.subtype == u"形容動詞語幹"_qs ||
        adverbNouns.contains(noun.surface))
        return true;
    // A counter after a number: 三時に, 5日に.
    return noun.subtype == u"接尾"_qs && i >= 2 && words[i - 2].subtype == u"数"_qs;
}

// は after a condition or a word of frequency makes an adverb with a contrast (場合は, 通常は,
// 現在は), not the clause's topic. 今日は私は is a doubled topic and stays one.
bool isAdverbialWa(Tokens words, qsizetype i)
{
    static const QSet<QString> adverbNouns = {
        u"場合"_qs, u"とき"_qs, u"時"_qs,   u"際"_qs,   u"限り"_qs, u"以上"_qs, u"うち"_qs, u"通常"_qs,
        u"普通"_qs, u"一般"_qs, u"本来"_qs, u"元来"_qs, u"原則"_qs, u"基本"_qs, u"普段"_qs, u"大抵"_qs,
        u"通例"_qs, u"実際"_qs, u"現在"_qs, u"従来"_qs, u"現状"_qs, u"場所"_qs};
    if (i == 0)
        return false;
    const Token& noun = words[i - 1];
    return noun.end == words[i].start &&
           ((isNoun(noun) && adverbNouns.contains(noun.surface)) || noun.pos == Pos::Adverb);
}

// Xに続けて, Xに従って, Xに基づいて: に with a verb's て form that works as one particle.
bool startsNiParticleVerb(Tokens words, qsizetype j)
{
    static const QSet<QString> verbs = {u"続く"_qs,   u"続ける"_qs, u"従う"_qs,   u"応じる"_qs, u"基づく"_qs,
                                        u"向ける"_qs, u"沿う"_qs,   u"対する"_qs, u"関する"_qs, u"比べる"_qs,
                                        u"加える"_qs, u"伴う"_qs,   u"際する"_qs, u"わたる"_qs, u"限る"_qs,
                                        u"つく"_qs,   u"よる"_qs,   u"おく"_qs,   u"当たる"_qs, u"あたる"_qs};
    return j + 1 < words.size() && words[j].pos == Pos::Verb && verbs.contains(words[j].baseForm) &&
           words[j + 1].subtype == u"接続助詞"_qs &&
           (words[j + 1].surface == u"て"_qs || words[j + 1].surface == u"で"_qs);
}

// 段階を踏んで行う: を whose verb takes the て form before the sentence's own verb; each verb
// has its object.
bool objectOfTeClause(Tokens words, qsizetype j)
{
    while (j < words.size() && !isPredicate(words[j]))
        ++j;
    if (j + 1 >= words.size() || words[j].pos != Pos::Verb || words[j + 1].subtype != u"接続助詞"_qs ||
        (words[j + 1].surface != u"て"_qs && words[j + 1].surface != u"で"_qs))
        return false;
    return std::any_of(words.begin() + j + 2, words.end(), [](const Token& w) { return isPredicate(w); });
}

// AからBまで, AからBの: a range, not a starting point.
bool startsRange(Tokens words, qsizetype j)
{
    while (j < words.size() && (isNoun(words[j]) || words[j].pos == Pos::Symbol))
        ++j;
    return j < words.size() && (isParticle(words[j], u"まで") || isParticle(words[j], u"の"));
}

// Xを用いて, Xを使って, Xを通じて: を with a verb's て form that works as one particle; and
// Xをもとに, Xを中心に, Xを対象に, which work so too.
bool startsParticleVerb(Tokens words, qsizetype j)
{
    static const QSet<QString> bases = {u"もと"_qs, u"基"_qs,   u"元"_qs,   u"中心"_qs,
                                        u"対象"_qs, u"前提"_qs, u"基準"_qs, u"目的"_qs};
    if (j + 1 < words.size() && bases.contains(words[j].surface) && isParticle(words[j + 1], u"に"))
        return true;
    static const QSet<QString> verbs = {u"用いる"_qs, u"使う"_qs,   u"通じる"_qs, u"通す"_qs, u"介する"_qs,
                                        u"除く"_qs,   u"含める"_qs, u"伴う"_qs,   u"問う"_qs, u"めぐる"_qs,
                                        u"巡る"_qs,   u"はじめ"_qs, u"始め"_qs};
    static const QSet<QString> nouns = {u"使用"_qs, u"利用"_qs, u"経由"_qs, u"中心"_qs, u"介"_qs, u"前提"_qs};
    if (j < words.size() && isNoun(words[j]) && nouns.contains(words[j].surface))
        ++j;
    if (j >= words.size() || words[j].pos != Pos::Verb ||
        !(verbs.contains(words[j].baseForm) ||
          (j > 0 && words[j].baseForm == u"する"_qs && isNoun(words[j - 1]))))
        return false;
    return j + 1 < words.size() && words[j + 1].subtype == u"接続助詞"_qs &&
           (words[j + 1].surface == u"て"_qs || words[j + 1].surface == u"で"_qs);
}

// A predicate in a plain form right before a noun, or one that the next word carries on.
bool modifiesNextNoun(QStringView text, Tokens words, qsizetype p)
{
    if (p + 1 >= words.size())
        return false;
    const Token& next = words[p + 1];
    if (isPredicate(next))
        return true;
    const QString& form = words[p].conjugationForm;
    return (form == u"基本形"_qs || form == u"連体形"_qs || form == u"音便基本形"_qs ||
            form == u"体言接続"_qs) &&
           isNoun(next) && text.sliced(words[p].end, next.start - words[p].end).trimmed().isEmpty();
}

// A comma ends the clause unless it only sets off a subject (彼が、) or lists with も; after a
// topic (私は、) the rest is said of it, and a は there contrasts.
bool commaEndsClause(Tokens words, qsizetype comma)
{
    if (comma == 0)
        return true;
    const Token& before = words[comma - 1];
    return !(before.pos == Pos::Particle && (before.surface == u"が"_qs || before.surface == u"も"_qs));
}

// Whether the particle at `i` stands in a clause that modifies a noun after it (その関数が定義
// されている領域, 彼が書いた本): its predicate ends in a plain form right before a noun.
bool inModifyingClause(QStringView text, Tokens words, qsizetype i)
{
    qsizetype p = i + 1;
    while (p < words.size() && !isPredicate(words[p])) {
        // A remark in brackets stands aside: ダンプ (格納) する.
        if (opensBracket(words[p])) {
            int depth = 0;
            do
                depth += opensBracket(words[p]) ? 1 : closesBracket(words[p]) ? -1 : 0;
            while (depth > 0 && ++p < words.size());
        } else if ((isComma(words[p]) && commaEndsClause(words, p)) || closesBracket(words[p])) {
            return false;
        }
        ++p;
    }
    if (p >= words.size())
        return false;
    // The predicate with its auxiliaries: 定義 さ れ て いる, 書い た.
    while (p + 1 < words.size()) {
        if (isPredicate(words[p + 1]))
            ++p;
        else if (p + 2 < words.size() && words[p + 1].subtype == u"接続助詞"_qs &&
                 (words[p + 1].surface == u"て"_qs || words[p + 1].surface == u"で"_qs) &&
                 isPredicate(words[p + 2]))
            p += 2;
        else
            break;
    }
    return modifiesNextNoun(text, words, p);
}

} // namespace

namespace Rule {

void doubledParticle(LineCheck& check)
{
    const QList<Token>& tokens = *check.tokens;
    for (const Span& sentence : check.line.sentences()) {
        const Tokens words = tokensIn(tokens, sentence);
        // Particle → where it last stood in the clause; text in brackets or quotes is a
        // sentence of its own, and the clause outside goes on after it.
        // A clause holds a few particles: a short list, looked through, beats a hash.
        using Seen = QVarLengthArray<std::pair<QString, qsizetype>, 8>;
        QList<Seen> clauses(1);
        for (qsizetype i = 0; i < words.size(); ++i) {
            const Token& t = words[i];
            Seen& seen = clauses.back();
            if (const int depth = bracketDepth(t); depth != 0) {
                for (int k = 0; k < depth; ++k)
                    clauses.append(Seen());
                for (int k = 0; k > depth && clauses.size() > 1; --k)
                    clauses.removeLast();
                continue;
            }
            // A predicate ends its clause, unless it only modifies the noun after it (会議で新しい
            // 方針で): the particles in such a clause were left out, and the clause around it goes on.
            // …かどうか, どこに行くか: a question inside the sentence is a clause of its own.
            if ((isPredicate(t) && !modifiesNextNoun(check.line.text(), words, i)) || endsLikeVerb(t) ||
                isParticle(t, u"か") || t.surface == u":"_qs || t.surface == u"："_qs ||
                ((isComma(t) || t.surface == u","_qs || t.surface.endsWith(u'、')) &&
                 commaEndsClause(words, i))) {
                seen.clear();
                continue;
            }
            if (!isCounted(t) || isAdverbialNi(words, i))
                continue;
            // では, にも: the case particle and the topic after it are one particle.
            QString particle = t.surface;
            qsizetype last = i;
            if (t.surface != u"は"_qs && i + 1 < words.size() && joinsTopic(words[i + 1]) &&
                words[i + 1].start == t.end)
                particle += words[++last].surface;
            const Token& end = words[last];
            // は after another particle belongs to it: ては, に対しては, によっては. After a word of
            // time or condition (実際には, 場合は) it makes an adverb; after こと or の (見ることは
            // できない, 行くのは) a clause of its own.
            const Token* previous = i > 0 && words[i - 1].end == t.start ? &words[i - 1] : nullptr;
            if (particle.endsWith(u'は') &&
                (isAdverbialWa(words, i) || (previous && previous->pos == Pos::Particle) ||
                 (previous && isNoun(*previous) && previous->subtype == u"非自立"_qs &&
                  (previous->surface == u"こと"_qs || previous->surface == u"の"_qs ||
                   previous->surface == u"もの"_qs || previous->surface == u"わけ"_qs)))) {
                i = last;
                continue;
            }
            // AもBも, にもにも and the like list things; での, への modify a noun; Xができる and
            // Xが分かる take their object with が.
            const Token* next = last + 1 < words.size() ? &words[last + 1] : nullptr;
            // (…)が、: after a bracket the analyser takes the が of "but" for a case particle.
            if (particle == u"が"_qs && i > 0 && closesBracket(words[i - 1]) && next && isComma(*next)) {
                seen.clear();
                i = last;
                continue;
            }
            // ではない, ではなく: not a place but the copula denied.
            if (particle == u"では"_qs && next && next->baseForm == u"ない"_qs) {
                i = last;
                continue;
            }
            // Xと同じ, Xと異なる: と of comparison inside a phrase that modifies what follows.
            static const QSet<QString> compared = {u"同じ"_qs, u"同様"_qs, u"等しい"_qs, u"異なる"_qs,
                                                   u"違う"_qs};
            if (particle == u"と"_qs && next && compared.contains(next->baseForm)) {
                i = last;
                continue;
            }
            if (particle.endsWith(u'も') || (next && isParticle(*next, u"の")) ||
                (particle == u"が"_qs && next &&
                 (next->baseForm == u"できる"_qs || next->baseForm == u"出来る"_qs ||
                  next->baseForm == u"分かる"_qs || next->baseForm == u"わかる"_qs))) {
                i = last;
                continue;
            }
            if (inModifyingClause(check.line.text(), words, last) ||
                (particle == u"を"_qs &&
                 (startsParticleVerb(words, last + 1) || objectOfTeClause(words, last + 1))) ||
                (particle == u"に"_qs && startsNiParticleVerb(words, last + 1)) ||
                (particle == u"から"_qs && startsRange(words, last + 1))) {
                i = last;
                continue;
            }
            const auto before =
                std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == particle; });
            // がが side by side is a word typed twice, which repeated-word reports.
            if (before != seen.end() && before->second + 1 < i) {
                // AとBと, AやBや: only nouns between the two make a list; so do noun phrases joined
                // by や, か or もしくは (ヘッダーより前やフッターより後).
                const auto between = [&](auto allowed) {
                    return std::all_of(words.begin() + before->second + 1, words.begin() + i, allowed);
                };
                const auto joins = [](const Token& w) {
                    return (w.pos == Pos::Particle && w.subtype == u"並立助詞"_qs) ||
                           w.partOfSpeech == u"接続詞"_qs;
                };
                const bool listing =
                    ((particle == u"と"_qs || particle == u"や"_qs) &&
                     between([](const Token& w) { return isNoun(w) || isComma(w); })) ||
                    (std::any_of(words.begin() + before->second + 1, words.begin() + i, joins) &&
                     between([&](const Token& w) {
                         return isNoun(w) || isComma(w) || joins(w) || isParticle(w, u"の");
                     }));
                // The slip is one phrase between the two (私は彼は, 東京に大阪に); with more between,
                // the analyser cannot tell which word each particle belongs to, and the rule stays
                // silent.
                const bool onePhrase = between([](const Token& w) {
                    return isNoun(w) || w.partOfSpeech == u"接頭詞"_qs || w.partOfSpeech == u"連体詞"_qs ||
                           w.pos == Pos::Symbol;
                });
                // A question or a quoted clause inside the sentence has its own subject.
                const bool ownClause =
                    std::any_of(words.begin() + before->second + 1, words.begin() + i, isInterrogative) ||
                    (particle == u"が"_qs && endsQuotedClause(words, last + 1));
                if (!listing && onePhrase && !ownClause)
                    check.add({t.start, end.end}, resString(Str::ProofDoubledParticle).arg(particle));
            }
            if (before != seen.end())
                before->second = last;
            else
                seen.append({particle, last});
            i = last;
        }
    }
}

} // namespace Rule
} // namespace Proofread
