#include "core/proofread/Checker.h"

#include "core/format/FormatTable.h"
#include "core/proofread/PhraseTables.h"
#include "core/res/Strings.h"

#include <QChar>
#include <QSet>
#include <algorithm>

namespace Proofread {
namespace {

char32_t codePointAt(QStringView text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[i + 1]);
    return c.unicode();
}

qsizetype widthAt(QStringView text, qsizetype i)
{
    return codePointAt(text, i) > 0xFFFF ? 2 : 1;
}

bool isHan(char32_t c)
{
    return QChar::script(c) == QChar::Script_Han;
}

bool isKana(char32_t c)
{
    return (c >= 0x3041 && c <= 0x309F) || (c >= 0x30A0 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF);
}

bool isJapaneseLetter(char32_t c)
{
    return isKana(c) || isHan(c);
}

bool isHalfwidthKana(char32_t c)
{
    return c >= 0xFF61 && c <= 0xFF9F;
}

bool isSentenceEnd(char32_t c)
{
    return c == u'。' || c == u'！' || c == u'？' || c == u'!' || c == u'?' || c == u'．';
}

bool isAsciiLetter(char32_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isDigit(char32_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'０' && c <= u'９');
}

// The marks a face is drawn with: punctuation and symbols, not the ones that close a
// sentence or open and close quotes.
bool isFaceMark(char32_t c)
{
    if (isSentenceEnd(c) || c == u'、' || c == u'，' || c == u'」' || c == u'』' || c == u'「' || c == u'『')
        return false;
    switch (QChar::category(c)) {
    case QChar::Punctuation_Connector:
    case QChar::Punctuation_Dash:
    case QChar::Punctuation_Other:
    case QChar::Symbol_Math:
    case QChar::Symbol_Currency:
    case QChar::Symbol_Modifier:
    case QChar::Symbol_Other:
        return true;
    default:
        return false;
    }
}

QString codePointText(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

// Faces such as (ﾟ∀ﾟ) or (^_^)v: a short bracketed run without kana or kanji that holds a
// face mark, with up to two arms on each side.
QList<Span> faceSpans(QStringView text)
{
    QList<Span> faces;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'(' && text[i] != u'（')
            continue;
        bool hasMark = false;
        bool plain = true;
        qsizetype close = -1;
        int count = 0;
        for (qsizetype j = i + 1; j < text.size() && count <= 15; j += widthAt(text, j), ++count) {
            const char32_t c = codePointAt(text, j);
            if (c == u')' || c == u'）') {
                close = j;
                break;
            }
            if (c == u'(' || c == u'（' || c == u'ー' || (c >= 0x3041 && c <= 0x309F) || isHan(c)) {
                plain = false;
                break;
            }
            hasMark = hasMark || isFaceMark(c);
        }
        if (close < 0 || !plain || !hasMark)
            continue;
        Span face{i, close + 1};
        for (int arms = 0; arms < 2 && face.start > 0; ++arms) {
            const char32_t c = text[face.start - 1].unicode();
            if (!isHalfwidthKana(c) && !isFaceMark(c) && c != u'ヽ' && c != u'ヾ')
                break;
            --face.start;
        }
        for (int arms = 0; arms < 2 && face.end < text.size(); ++arms) {
            const char32_t c = text[face.end].unicode();
            if (!isHalfwidthKana(c) && !isFaceMark(c) && !isAsciiLetter(c))
                break;
            ++face.end;
        }
        faces.append(face);
        i = close;
    }
    return faces;
}

bool inside(const QList<Span>& spans, qsizetype position)
{
    return std::any_of(spans.begin(), spans.end(),
                       [&](const Span& s) { return position >= s.start && position < s.end; });
}

// The end of a URL that starts at `start` with a scheme: printable ASCII up to a blank, a
// quote or an angle bracket; a closing bracket at its end belongs to the text when the
// URL opens none.
qsizetype urlEnd(QStringView text, qsizetype start)
{
    qsizetype end = start;
    while (end < text.size()) {
        const char16_t c = text[end].unicode();
        if (c <= 0x20 || c >= 0x7F || c == u'"' || c == u'\'' || c == u'<' || c == u'>' || c == u'`')
            break;
        ++end;
    }
    QStringView url = text.sliced(start, end - start);
    while (!url.isEmpty()) {
        const QChar last = url.back();
        if ((last == u')' && !url.contains(u'(')) || (last == u']' && !url.contains(u'[')) || last == u'.' ||
            last == u',') {
            url.chop(1);
            --end;
        } else {
            break;
        }
    }
    return end;
}

class Findings {
public:
    Findings(const Line& line, QList<Finding>& out) : line(line), out(out) {}
    void add(Span span, const char16_t* rule, QString message, std::optional<QString> suggestion = {})
    {
        out.append({0, line.column(span.start), line.column(span.end), QString::fromUtf16(rule),
                    std::move(message), std::move(suggestion)});
    }

private:
    const Line& line;
    QList<Finding>& out;
};

void checkCharacters(const Line& line, const CheckContext& context, bool firstLine, Findings& found)
{
    const QStringView text = line.text();
    const RuleChoice& rules = context.rules;
    const bool invisible = rules.isOn(u"invisible-space");
    const bool control = rules.isOn(u"control-character");
    const bool kangxi = rules.isOn(u"kangxi-radical");
    const bool decomposed = rules.isOn(u"decomposed-kana");
    for (qsizetype i = 0; i < text.size(); i += widthAt(text, i)) {
        const char32_t c = codePointAt(text, i);
        const Span one{i, i + widthAt(text, i)};
        // These break search, links and saves wherever they stand, tags and URLs included.
        if (invisible &&
            ((c >= 0x200B && c <= 0x200D) || c == 0x2060 || (c == 0xFEFF && !(firstLine && i == 0))))
            found.add(one, u"invisible-space",
                      resString(Str::ProofInvisibleSpace).arg(Encodings::codePointName(c)), QString());
        if (control && ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || (c >= 0x7F && c <= 0x9F)))
            found.add(one, u"control-character",
                      resString(Str::ProofControlCharacter).arg(Encodings::codePointName(c)), QString());
        if (line.isSkipped(i))
            continue;
        if (kangxi && c >= 0x2E80 && c <= 0x2FDF) {
            const QString ideograph = codePointText(c).normalized(QString::NormalizationForm_KC);
            std::optional<QString> suggestion;
            if (ideograph != codePointText(c))
                suggestion = ideograph;
            found.add(one, u"kangxi-radical",
                      resString(Str::ProofKangxiRadical).arg(codePointText(c), Encodings::codePointName(c)),
                      suggestion);
        }
        if (decomposed && (c == 0x3099 || c == 0x309A) && i > 0 && isKana(codePointAt(text, i - 1)) &&
            !(text[i - 1] >= QChar(0x3099) && text[i - 1] <= QChar(0x309C))) {
            const QString pair = text.sliced(i - 1, 2).toString();
            const QString composed = pair.normalized(QString::NormalizationForm_C);
            std::optional<QString> suggestion;
            if (composed.size() == 1)
                suggestion = composed;
            found.add({i - 1, i + 1}, u"decomposed-kana", resString(Str::ProofDecomposedKana).arg(pair),
                      suggestion);
        }
    }
}

// Runs of characters that satisfy `member`; skipped text inside a run neither ends it nor
// belongs to its ends.
template <typename Member> QList<Span> runs(const Line& line, Member member)
{
    QList<Span> result;
    const QStringView text = line.text();
    qsizetype start = -1;
    qsizetype end = -1;
    for (qsizetype i = 0; i < text.size(); i += widthAt(text, i)) {
        if (line.isSkipped(i))
            continue;
        if (member(codePointAt(text, i))) {
            if (start < 0)
                start = i;
            end = i + widthAt(text, i);
        } else if (start >= 0) {
            result.append({start, end});
            start = -1;
        }
    }
    if (start >= 0)
        result.append({start, end});
    return result;
}

void checkHalfwidthKana(const Line& line, const QList<Span>& faces, Findings& found)
{
    for (const Span& run : runs(line, isHalfwidthKana)) {
        if (inside(faces, run.start))
            continue;
        const QString kana = line.text().sliced(run.start, run.end - run.start).toString();
        found.add(run, u"halfwidth-kana", resString(Str::ProofHalfwidthKana).arg(kana),
                  kana.normalized(QString::NormalizationForm_KC));
    }
}

void checkUnmatchedBrackets(const Line& line, const QList<Span>& faces, Findings& found)
{
    static constexpr char16_t openers[] = u"「『（(【“";
    static constexpr char16_t closers[] = u"」』）)】”";
    const QStringView text = line.text();
    QList<qsizetype> open;
    QList<qsizetype> unmatched;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (line.isSkipped(i) || inside(faces, i))
            continue;
        const char16_t c = text[i].unicode();
        if (std::char_traits<char16_t>::find(openers, 6, c)) {
            open.append(i);
        } else if (const char16_t* closer = std::char_traits<char16_t>::find(closers, 6, c)) {
            const char16_t opener = openers[closer - closers];
            qsizetype k = open.size() - 1;
            while (k >= 0 && text[open[k]] != opener)
                --k;
            if (k < 0) {
                unmatched.append(i);
                continue;
            }
            unmatched.append(open.mid(k + 1));
            open.resize(k);
        }
    }
    unmatched.append(open);
    std::sort(unmatched.begin(), unmatched.end());
    for (qsizetype i : unmatched) {
        const QChar c = text[i];
        // The lone bracket of a face such as (^^ゞ or ^^).
        if ((c == u'(' || c == u'（') && i + 1 < text.size() && isFaceMark(codePointAt(text, i + 1)))
            continue;
        if ((c == u')' || c == u'）') && i > 0 && isFaceMark(text[i - 1].unicode()))
            continue;
        found.add({i, i + 1}, u"unmatched-bracket", resString(Str::ProofUnmatchedBracket).arg(c));
    }
}

void checkStrayLatin(const Line& line, Findings& found)
{
    static const QStringList known = {u"e"_qs, u"i"_qs, u"w"_qs, u"ww"_qs, u"vs"_qs};
    const QStringView text = line.text();
    for (const Span& run : runs(line, isAsciiLetter)) {
        const QStringView letters = text.sliced(run.start, run.end - run.start);
        if (letters.size() > 2 || letters.toString().toLower() != letters || known.contains(letters))
            continue;
        if (run.start == 0 || !isJapaneseLetter(codePointAt(text, run.start - 1)))
            continue;
        if (run.end < text.size()) {
            const char32_t after = codePointAt(text, run.end);
            if (!isJapaneseLetter(after) && !isSentenceEnd(after) && after != u'、' && after != u'」' &&
                after != u'』')
                continue;
        }
        found.add(run, u"stray-latin", resString(Str::ProofStrayLatin).arg(letters), QString());
    }
}

void checkPhrases(const Line& line, std::span<const Phrase> table, const char16_t* rule, int message,
                  Findings& found)
{
    const QStringView text = line.text();
    for (const Phrase& phrase : table) {
        const QStringView wrong(phrase.found);
        for (qsizetype at = text.indexOf(wrong); at >= 0; at = text.indexOf(wrong, at + wrong.size())) {
            const Span span{at, at + wrong.size()};
            if (!line.overlapsSkipped(span))
                found.add(span, rule, resString(message).arg(wrong, QStringView(phrase.instead)),
                          QString::fromUtf16(phrase.instead));
        }
    }
}

void checkUnencodable(const Line& line, const DocumentEncoding& encoding, Findings& found)
{
    const QStringView text = line.text();
    const Encodings::UnrepresentableScan scan = Encodings::findUnrepresentable(text, encoding);
    if (scan.isEmpty())
        return;
    QSet<char32_t> lacking;
    for (const Encodings::Unrepresentable& c : scan.characters)
        lacking.insert(c.codePoint);
    const bool listedAll = scan.moreDistinct == 0;
    for (qsizetype i = 0; i < text.size(); i += widthAt(text, i)) {
        const char32_t c = codePointAt(text, i);
        const qsizetype width = widthAt(text, i);
        if (!lacking.contains(c) &&
            (listedAll || c < 0x80 ||
             Encodings::findUnrepresentable(text.sliced(i, width), encoding).isEmpty()))
            continue;
        lacking.insert(c);
        found.add({i, i + width}, u"unencodable",
                  resString(Str::ProofUnencodable)
                      .arg(codePointText(c), Encodings::codePointName(c), encoding.displayName()));
    }
}

void checkRaNuki(const QList<Token>& tokens, Findings& found)
{
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.partOfSpeech != u"動詞")
            continue;
        // IPADIC keeps these two as verbs of their own.
        if (t.baseForm == u"見れる" || t.baseForm == u"来れる" || t.baseForm == u"これる") {
            QString correct = t.surface;
            correct.insert(correct.indexOf(u'れ'), u'ら');
            found.add({t.start, t.end}, u"ra-nuki", resString(Str::ProofRaNuki).arg(correct), correct);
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
        found.add({t.start, next.end}, u"ra-nuki", resString(Str::ProofRaNuki).arg(correct), correct);
    }
}

void checkRepeatedWords(const QList<Token>& tokens, Findings& found)
{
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
        found.add({a.start, b.end}, u"repeated-word", resString(Str::ProofRepeatedWord).arg(a.surface),
                  a.surface);
        ++i; // 毛布毛布毛布 is one finding per pair
    }
}

// The index past the tokens from `first` whose surfaces, side by side, spell `phrase`; -1
// when they do not.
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

// The potential stem of a verb in its dictionary form, for …ことができる: 読む → 読め,
// 食べる → 食べられ, 来る → 来られ. Empty where there is none to offer: する has its own
// entry in the phrase table, and 分かる or 見える have no potential form.
QString potentialStem(const Token& verb)
{
    static const QStringList none = {u"分かる"_qs,   u"わかる"_qs, u"解る"_qs,  u"判る"_qs,
                                     u"知る"_qs,     u"ある"_qs,   u"要る"_qs,  u"見える"_qs,
                                     u"聞こえる"_qs, u"できる"_qs, u"出来る"_qs};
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
void checkPotentialPhrases(const Line& line, const QList<Token>& tokens, Findings& found)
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
        if (line.overlapsSkipped(span))
            continue;
        found.add(span, u"redundant",
                  resString(Str::ProofRedundant)
                      .arg(line.text().sliced(span.start, span.end - span.start), potential),
                  potential);
        i += 3;
    }
}

bool isNegative(const Token& t)
{
    return t.baseForm == u"ない" && (t.partOfSpeech == u"助動詞" || t.partOfSpeech == u"形容詞");
}

void checkDoubleNegatives(const QList<Token>& tokens, Findings& found)
{
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (!isNegative(tokens[i]))
            continue;
        for (const char16_t* phrase : doubleNegatives()) {
            const qsizetype end = tokensSpell(tokens, i, QStringView(phrase));
            if (end < 0 || !isNegative(tokens[end - 1]))
                continue;
            found.add({tokens[i].start, tokens[end - 1].end}, u"double-negative",
                      resString(Str::ProofDoubleNegative).arg(QStringView(phrase)));
            i = end - 1;
            break;
        }
    }
}

QList<Token> tokensIn(const QList<Token>& tokens, Span span)
{
    QList<Token> inSpan;
    for (const Token& t : tokens)
        if (t.start >= span.start && t.end <= span.end)
            inSpan.append(t);
    return inSpan;
}

void checkDoubledGa(const Line& line, const QList<Token>& tokens, Findings& found)
{
    for (const Span& sentence : line.sentences()) {
        int seen = 0;
        for (const Token& t : tokensIn(tokens, sentence))
            if (t.surface == u"が" && t.partOfSpeech == u"助詞" && t.subtype == u"接続助詞" && ++seen > 1)
                found.add({t.start, t.end}, u"doubled-ga", resString(Str::ProofDoubledGa));
    }
}

void checkWeakPhrases(const Line& line, const QList<Token>& tokens, Findings& found)
{
    for (qsizetype i = 0; i < tokens.size(); ++i)
        for (const char16_t* phrase : weakPhrases()) {
            const qsizetype end = tokensSpell(tokens, i, QStringView(phrase));
            if (end < 0 || line.overlapsSkipped({tokens[i].start, tokens[end - 1].end}))
                continue;
            found.add({tokens[i].start, tokens[end - 1].end}, u"weak-phrase",
                      resString(Str::ProofWeakPhrase).arg(QStringView(phrase)));
            i = end - 1;
            break;
        }
}

bool isComma(const Token& t)
{
    return t.surface == u"、" || t.surface == u"，";
}

// A word that can be an item of a bare list: a noun that is not an adverb of time or a
// dependent noun.
bool isListNoun(const Token& t)
{
    return t.partOfSpeech == u"名詞" && t.subtype != u"副詞可能" && t.subtype != u"非自立" &&
           t.subtype != u"接続詞的";
}

void checkTooManyCommas(const Line& line, const QList<Token>& tokens, int most, Findings& found)
{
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
            found.add(sentence, u"too-many-commas",
                      resString(Str::ProofTooManyCommas).arg(counted).arg(most));
    }
}

bool isPredicate(const Token& t)
{
    return t.partOfSpeech == u"動詞" || t.partOfSpeech == u"形容詞" || t.partOfSpeech == u"助動詞";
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

void checkDoubledParticles(const Line& line, const QList<Token>& tokens, Findings& found)
{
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
                    found.add({t.start, t.end}, u"doubled-particle",
                              resString(Str::ProofDoubledParticle).arg(t.surface));
            }
            seen.insert(t.surface, i);
        }
    }
}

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
void collectStyleVotes(const Line& line, const QList<Token>& tokens, LineFacts& facts)
{
    if (isListLine(line))
        return;
    for (const Span& sentence : line.sentences()) {
        QList<Token> words;
        int quoted = 0;
        for (const Token& t : tokensIn(tokens, sentence)) {
            if (t.surface == u"「" || t.surface == u"『")
                ++quoted;
            else if ((t.surface == u"」" || t.surface == u"』") && quoted > 0)
                --quoted;
            else if (quoted == 0)
                words.append(t);
        }
        qsizetype last = words.size() - 1;
        while (last >= 0 &&
               (words[last].partOfSpeech == u"記号" ||
                (words[last].partOfSpeech == u"助詞" && words[last].subtype.contains(u"終助詞"))))
            --last;
        if (last < 0 || !isPredicate(words[last]))
            continue;
        // A sentence ends in a finished form: 行った, 寒い, だ, です, ください. A verb's stem
        // as a noun (今年のふりかえり) or a form cut short votes for neither.
        const QString& form = words[last].conjugationForm;
        if (form != u"基本形" && form != u"音便基本形" && !form.startsWith(u"命令"))
            continue;
        qsizetype first = last;
        while (first > 0 && words[first].partOfSpeech == u"助動詞" && isPredicate(words[first - 1]))
            --first;
        bool polite = false;
        for (qsizetype i = first; i <= last; ++i)
            polite = polite || words[i].baseForm == u"です" || words[i].baseForm == u"ます" ||
                     words[i].baseForm == u"くださる";
        facts.styleVotes.append({{words[first].start, words[last].end}, polite});
    }
}

// Titles and headings are not sentences, whatever they end in: the entry's first line when it
// is one sentence without a period, and a short line without a sentence end or a 、 in an
// entry whose lines end their sentences with one. Where the writer leaves the marks off,
// such a line is a sentence and votes.
void leaveOutHeadings(const QStringList& lines, const QList<LineResult>& results, const QStringList& markup,
                      QList<bool>& votes)
{
    QList<qsizetype> headings;
    int closed = 0;
    int open = 0;
    for (qsizetype i = 0; i < results.size(); ++i) {
        if (results[i].facts.styleVotes.isEmpty())
            continue;
        // Most lines end in 。 and need no closer look; this runs after every keystroke.
        const QStringView raw = QStringView(lines[i]).trimmed();
        if (i > 0 && !raw.isEmpty() && raw.back().unicode() > 0x7F && isSentenceEnd(raw.back().unicode())) {
            ++closed;
            continue;
        }
        const Line line(lines[i], markup);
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

void collectFacts(const Line& line, const CheckContext& context, LineResult& result, Findings& found)
{
    const QStringView text = line.text();
    if (context.rules.isOn(u"mixed-width-digits")) {
        for (const Span& number : runs(line, isDigit)) {
            const QStringView digits = text.sliced(number.start, number.end - number.start);
            const bool anyFull =
                std::any_of(digits.begin(), digits.end(), [](QChar c) { return c.unicode() > 0x7F; });
            const bool anyHalf =
                std::any_of(digits.begin(), digits.end(), [](QChar c) { return c.unicode() < 0x80; });
            if (anyFull && anyHalf)
                found.add(number, u"mixed-width-digits", resString(Str::ProofMixedDigits).arg(digits),
                          digits.toString().normalized(QString::NormalizationForm_KC));
            else
                result.facts.singleWidthNumbers.append({number, anyFull});
        }
    }
    if (context.rules.isOn(u"doubled-conjunction")) {
        for (const Span& sentence : line.sentences()) {
            qsizetype start = sentence.start;
            while (start < sentence.end &&
                   (line.isSkipped(start) || text[start].isSpace() || text[start] == u'　'))
                ++start;
            LineFacts::SentenceStart first;
            const QStringView rest = text.sliced(start, sentence.end - start);
            for (const char16_t* conjunction : sentenceConjunctions()) {
                const QStringView word(conjunction);
                if (rest.startsWith(word) && rest.size() > word.size() &&
                    (rest[word.size()] == u'、' || rest[word.size()] == u'，'))
                    first = {word.toString(), {start, start + word.size()}};
            }
            result.facts.sentenceStarts.append(first);
        }
    }
}

} // namespace

Line::Line(QStringView text, const QStringList& markup) : content(text)
{
    QList<Span> found;
    for (qsizetype at = text.indexOf(u"://"); at >= 0; at = text.indexOf(u"://", at + 3)) {
        qsizetype start = at;
        while (start > 0 && text[start - 1].unicode() < 0x80 && text[start - 1].isLetter())
            --start;
        if (start < at)
            found.append({start, urlEnd(text, start)});
    }
    for (qsizetype at = text.indexOf(u'<'); at >= 0 && at + 1 < text.size();
         at = text.indexOf(u'<', at + 1)) {
        const QChar next = text[at + 1];
        if (!(next.unicode() < 0x80 && (next.isLetter() || next == u'/' || next == u'!')))
            continue;
        const qsizetype close = text.indexOf(u'>', at + 1);
        const qsizetype reopen = text.indexOf(u'<', at + 1);
        if (close > 0 && (reopen < 0 || close < reopen))
            found.append({at, close + 1});
    }
    // Most characters start no markup text: look at those that do.
    QString firsts;
    for (const QString& tag : markup)
        if (!tag.isEmpty() && !firsts.contains(tag[0]))
            firsts.append(tag[0]);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!firsts.contains(text[i]))
            continue;
        qsizetype longest = 0;
        for (const QString& tag : markup)
            if (tag.size() > longest && text.sliced(i).startsWith(tag))
                longest = tag.size();
        if (longest > 0) {
            found.append({i, i + longest});
            i += longest - 1;
        }
    }
    std::sort(found.begin(), found.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    for (const Span& span : found) {
        if (!skips.isEmpty() && span.start <= skips.back().end)
            skips.back().end = std::max(skips.back().end, span.end);
        else
            skips.append(span);
    }

    qsizetype start = 0;
    int quoted = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isSkipped(i))
            continue;
        const QChar c = text[i];
        if (c == u'「' || c == u'『')
            ++quoted;
        else if ((c == u'」' || c == u'』') && quoted > 0)
            --quoted;
        else if (quoted == 0 && isSentenceEnd(c.unicode())) {
            while (i + 1 < text.size() && !isSkipped(i + 1) && isSentenceEnd(text[i + 1].unicode()))
                ++i;
            sentenceSpans.append({start, i + 1});
            start = i + 1;
        }
    }
    if (start < text.size())
        sentenceSpans.append({start, text.size()});
}

bool Line::isSkipped(qsizetype position) const
{
    return inside(skips, position);
}

bool Line::overlapsSkipped(Span span) const
{
    return std::any_of(skips.begin(), skips.end(),
                       [&](const Span& s) { return s.start < span.end && span.start < s.end; });
}

int Line::visibleLength(Span span) const
{
    int length = 0;
    for (qsizetype i = span.start; i < span.end; i += widthAt(content, i))
        if (!isSkipped(i))
            ++length;
    return length;
}

int Line::column(qsizetype position) const
{
    int column = 0;
    for (qsizetype i = 0; i < position; i += widthAt(content, i))
        ++column;
    return column;
}

LineResult checkLine(QStringView text, const CheckContext& context, bool firstLine)
{
    LineResult result;
    const Line line(text, context.markup);
    Findings found(line, result.findings);
    const RuleChoice& rules = context.rules;

    checkCharacters(line, context, firstLine, found);
    const QList<Span> faces = faceSpans(text);
    if (rules.isOn(u"halfwidth-kana"))
        checkHalfwidthKana(line, faces, found);
    if (rules.isOn(u"unmatched-bracket"))
        checkUnmatchedBrackets(line, faces, found);
    if (rules.isOn(u"stray-latin"))
        checkStrayLatin(line, found);
    if (rules.isOn(u"exclamation"))
        for (const Span& run :
             runs(line, [](char32_t c) { return c == u'！' || c == u'？' || c == u'!' || c == u'?'; }))
            found.add(run, u"exclamation",
                      resString(Str::ProofExclamation).arg(text.sliced(run.start, run.end - run.start)));
    if (rules.isOn(u"kanji-run")) {
        const int most = rules.threshold(u"kanji-run");
        for (const Span& run : runs(line, isHan))
            if (const int length = line.visibleLength(run); length > most)
                found.add(run, u"kanji-run", resString(Str::ProofKanjiRun).arg(length).arg(most));
    }
    if (rules.isOn(u"long-sentence")) {
        const int most = rules.threshold(u"long-sentence");
        for (const Span& sentence : line.sentences())
            if (const int length = line.visibleLength(sentence); length > most)
                found.add(sentence, u"long-sentence",
                          resString(Str::ProofLongSentence).arg(length).arg(most));
    }
    if (rules.isOn(u"misuse"))
        checkPhrases(line, misusePhrases(), u"misuse", Str::ProofMisuse, found);
    if (rules.isOn(u"redundant"))
        checkPhrases(line, redundantPhrases(), u"redundant", Str::ProofRedundant, found);
    if (rules.isOn(u"unencodable"))
        checkUnencodable(line, context.encoding, found);
    const auto applies = [&](QStringView id) { return rules.isOn(id) && !findRule(id)->planned; };
    const QStringList needing = rules.needingAnalyser();
    if (context.analyser && (!needing.isEmpty() || rules.isOn(u"redundant"))) {
        const QList<Token> tokens = tokensOf(line, *context.analyser);
        if (rules.isOn(u"redundant"))
            checkPotentialPhrases(line, tokens, found);
        if (rules.isOn(u"ra-nuki"))
            checkRaNuki(tokens, found);
        if (rules.isOn(u"repeated-word"))
            checkRepeatedWords(tokens, found);
        if (applies(u"double-negative"))
            checkDoubleNegatives(tokens, found);
        if (applies(u"doubled-ga"))
            checkDoubledGa(line, tokens, found);
        if (applies(u"weak-phrase"))
            checkWeakPhrases(line, tokens, found);
        if (applies(u"too-many-commas"))
            checkTooManyCommas(line, tokens, rules.threshold(u"too-many-commas"), found);
        if (applies(u"doubled-particle"))
            checkDoubledParticles(line, tokens, found);
        if (applies(u"mixed-style"))
            collectStyleVotes(line, tokens, result.facts);
    }
    collectFacts(line, context, result, found);
    std::stable_sort(result.findings.begin(), result.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.column < b.column; });
    return result;
}

QList<Token> tokensOf(const Line& line, const Analyser& analyser)
{
    QList<Token> tokens;
    const QStringView text = line.text();
    qsizetype start = 0;
    const auto analyseUpTo = [&](qsizetype end) {
        if (end > start)
            for (Token token : analyser.analyse(text.sliced(start, end - start))) {
                token.start += start;
                token.end += start;
                tokens.append(std::move(token));
            }
    };
    for (const Span& skip : line.skipped()) {
        analyseUpTo(skip.start);
        start = skip.end;
    }
    analyseUpTo(text.size());
    return tokens;
}

Checker::Checker(CheckContext context) : settings(std::move(context)) {}

void Checker::setContext(CheckContext context)
{
    settings = std::move(context);
    cache.clear();
}

QList<Finding> Checker::check(const QStringList& lines)
{
    QList<Finding> all;
    QHash<QString, LineResult> kept;
    // Copies share their lists with the cache.
    QList<LineResult> results;
    results.reserve(lines.size());
    freshLines = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& text = lines[i];
        // A byte-order mark is allowed at the start of the first line only, so that line is
        // kept apart from the same text elsewhere.
        if (i == 0 && text.startsWith(QChar(0xFEFF))) {
            results.append(checkLine(text, settings, true));
            ++freshLines;
        } else if (auto k = kept.constFind(text); k != kept.cend()) {
            results.append(*k);
        } else if (auto c = cache.constFind(text); c != cache.cend()) {
            results.append(*kept.insert(text, *c));
        } else {
            ++freshLines;
            results.append(*kept.insert(text, checkLine(text, settings, false)));
        }
        for (Finding finding : results.back().findings) {
            finding.line = int(i);
            all.append(std::move(finding));
        }
    }

    const qsizetype lineFindings = all.size();

    // One number in full-width digits among numbers that are otherwise half-width.
    if (settings.rules.isOn(u"mixed-width-digits")) {
        int full = 0;
        int half = 0;
        for (const LineResult& result : results)
            for (const LineFacts::Number& number : result.facts.singleWidthNumbers)
                ++(number.fullWidth ? full : half);
        // Half-width digits are the rule in horizontal text, so they win a tie.
        if (full > 0 && half >= full)
            for (qsizetype i = 0; i < results.size(); ++i) {
                const QString& text = lines[i];
                const Line line(text, {});
                for (const LineFacts::Number& number : results[i].facts.singleWidthNumbers)
                    if (number.fullWidth) {
                        const QString digits =
                            text.sliced(number.span.start, number.span.end - number.span.start);
                        all.append({int(i), line.column(number.span.start), line.column(number.span.end),
                                    u"mixed-width-digits"_qs,
                                    resString(Str::ProofFullWidthDigits).arg(digits),
                                    digits.normalized(QString::NormalizationForm_KC)});
                    }
            }
    }
    // Two sentences in a row, across line breaks but not across an empty line.
    if (settings.rules.isOn(u"doubled-conjunction")) {
        QString previous;
        for (qsizetype i = 0; i < results.size(); ++i) {
            const auto& starts = results[i].facts.sentenceStarts;
            if (starts.isEmpty())
                previous.clear();
            for (const LineFacts::SentenceStart& start : starts) {
                if (!start.conjunction.isEmpty() && start.conjunction == previous) {
                    const Line line(lines[i], {});
                    all.append({int(i), line.column(start.span.start), line.column(start.span.end),
                                u"doubled-conjunction"_qs,
                                resString(Str::ProofDoubledConjunction).arg(start.conjunction),
                                std::nullopt});
                }
                previous = start.conjunction;
            }
        }
    }

    // The style most sentences use wins; on a tie, the first sentence's.
    if (settings.rules.isOn(u"mixed-style") && !findRule(u"mixed-style")->planned) {
        QList<bool> votes(results.size(), true);
        int polite = 0;
        int plain = 0;
        std::optional<bool> firstPolite;
        const auto tally = [&] {
            polite = plain = 0;
            firstPolite.reset();
            for (qsizetype i = 0; i < results.size(); ++i)
                for (const LineFacts::StyleVote& vote : results[i].facts.styleVotes)
                    if (votes[i]) {
                        ++(vote.polite ? polite : plain);
                        if (!firstPolite)
                            firstPolite = vote.polite;
                    }
        };
        tally();
        // Only a mix needs the titles and headings set apart, and leaving them out cannot make one.
        if (polite > 0 && plain > 0) {
            leaveOutHeadings(lines, results, settings.markup, votes);
            tally();
        }
        if (polite > 0 && plain > 0) {
            const bool politeWins = polite > plain || (polite == plain && *firstPolite);
            for (qsizetype i = 0; i < results.size(); ++i)
                for (const LineFacts::StyleVote& vote : results[i].facts.styleVotes)
                    if (votes[i] && vote.polite != politeWins) {
                        const Line line(lines[i], {});
                        all.append(
                            {int(i), line.column(vote.ending.start), line.column(vote.ending.end),
                             u"mixed-style"_qs,
                             resString(vote.polite ? Str::ProofMixedStylePolite : Str::ProofMixedStylePlain),
                             std::nullopt});
                    }
        }
    }

    cache = std::move(kept);
    // The lines' findings stand in order already; the folds' few join them in place.
    const auto byPlace = [](const Finding& a, const Finding& b) {
        return std::tie(a.line, a.column) < std::tie(b.line, b.column);
    };
    std::stable_sort(all.begin() + lineFindings, all.end(), byPlace);
    std::inplace_merge(all.begin(), all.begin() + lineFindings, all.end(), byPlace);
    return all;
}

QStringList splitLines(QStringView text)
{
    QStringList lines;
    for (QStringView line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        lines.append(line.toString());
    }
    return lines;
}

QStringList markupTexts(const FormatTable& table)
{
    QStringList texts;
    auto add = [&](const QString& stored) {
        const QString text = insertedForm(stored);
        if (!text.trimmed().isEmpty() && !texts.contains(text))
            texts.append(text);
    };
    for (const FormatTable::Pair& pair : table.base) {
        add(pair.begin);
        add(pair.end);
    }
    for (const FormatTable::UserFormat& format : table.user) {
        add(format.begin);
        add(format.end);
    }
    return texts;
}

} // namespace Proofread
