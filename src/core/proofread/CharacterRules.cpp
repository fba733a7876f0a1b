// The rules that read characters, not words.
#include "core/proofread/RuleKit.h"
#include "core/res/Strings.h"

#include <QSet>

#include <algorithm>

namespace Proofread::Rule {

// Steps by widthAt so a surrogate pair is read as one code point.
void invisibleSpace(LineCheck& check)
{
    const QStringView text = check.line.text();
    // These break search, links and saves wherever they stand, tags and URLs included.
    for (qsizetype i = 0; i < text.size(); i += widthAt(text, i)) {
        const char32_t c = codePointAt(text, i);
        // Flags U+200B..U+200D and U+2060 anywhere, and U+FEFF everywhere except at the very start
        // of the first line, where it stands as a byte-order mark.
        if ((c >= 0x200B && c <= 0x200D) || c == 0x2060 || (c == 0xFEFF && !(check.firstLine && i == 0)))
            check.add({i, i + widthAt(text, i)},
                      resString(Str::ProofInvisibleSpace).arg(Encodings::codePointName(c)), QString());
    }
}

// Each match is a C0 control other than tab, LF or CR, DEL, or a C1 control; all lie below U+0100,
// so one UTF-16 unit covers the span.
void controlCharacter(LineCheck& check)
{
    const QStringView text = check.line.text();
    for (qsizetype i = 0; i < text.size(); i += widthAt(text, i)) {
        const char32_t c = codePointAt(text, i);
        if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || (c >= 0x7F && c <= 0x9F))
            check.add({i, i + 1}, resString(Str::ProofControlCharacter).arg(Encodings::codePointName(c)),
                      QString());
    }
}

// The radical blocks U+2E80..U+2FDF lie in the BMP, so one unit is one character and the loop can
// step by one.
void kangxiRadical(LineCheck& check)
{
    const QStringView text = check.line.text();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char32_t c = text[i].unicode();
        if (c < 0x2E80 || c > 0x2FDF || check.line.isSkipped(i))
            continue;
        // NFKC maps a radical with a compatibility mapping to its ideograph; when it leaves the
        // character unchanged, the finding is made with no suggestion.
        const QString ideograph = codePointText(c).normalized(QString::NormalizationForm_KC);
        std::optional<QString> suggestion;
        if (ideograph != codePointText(c))
            suggestion = ideograph;
        check.add({i, i + 1},
                  resString(Str::ProofKangxiRadical).arg(codePointText(c), Encodings::codePointName(c)),
                  suggestion);
    }
}

// Starts at 1 because a combining mark needs a preceding character to attach to.
void decomposedKana(LineCheck& check)
{
    const QStringView text = check.line.text();
    for (qsizetype i = 1; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Only U+3099 and U+309A after a kana count, and not when the unit before is itself a
        // sound mark in U+3099..U+309C, so a run of marks gives no finding for its second mark.
        if ((c != 0x3099 && c != 0x309A) || check.line.isSkipped(i) || !isKana(text[i - 1].unicode()) ||
            (text[i - 1] >= QChar(0x3099) && text[i - 1] <= QChar(0x309C)))
            continue;
        const QString pair = text.sliced(i - 1, 2).toString();
        const QString composed = pair.normalized(QString::NormalizationForm_C);
        std::optional<QString> suggestion;
        // NFC composes か plus U+3099 into the single が, which becomes the suggestion; a pair
        // without a precomposed form stays two units and gets none.
        if (composed.size() == 1)
            suggestion = composed;
        check.add({i - 1, i + 1}, resString(Str::ProofDecomposedKana).arg(pair), suggestion);
    }
}

void halfwidthKana(LineCheck& check)
{
    for (const Span& run : runs(check.line, isHalfwidthKana)) {
        // A run starting inside a face is part of that face and is left alone.
        if (inside(check.faces(), run.start))
            continue;
        const QString kana = check.line.text().sliced(run.start, run.end - run.start).toString();
        // NFKC widens the run and composes its voiced marks, so ｶﾞ is suggested as ガ.
        check.add(run, resString(Str::ProofHalfwidthKana).arg(kana),
                  kana.normalized(QString::NormalizationForm_KC));
    }
}

void unmatchedBracket(LineCheck& check)
{
    // The nth opener pairs with the nth closer; both hold six characters, and the trailing null is
    // never searched.
    static constexpr char16_t openers[] = u"「『（(【“";
    static constexpr char16_t closers[] = u"」』）)】”";
    const Line& line = check.line;
    const QStringView text = line.text();
    QList<qsizetype> open;
    QList<qsizetype> unmatched;
    // A stack of opener positions: a closer reaches back to the nearest open bracket of its own
    // kind, and every opener it passes over is unmatched. In 「（」, at 」 the stack holds 0 and 1; k
    // stops at 0, position 1 goes to unmatched and the stack is emptied.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const bool opener = std::char_traits<char16_t>::find(openers, 6, c);
        const char16_t* closer = std::char_traits<char16_t>::find(closers, 6, c);
        if ((!opener && !closer) || line.isSkipped(i) || inside(check.faces(), i))
            continue;
        if (opener) {
            open.append(i);
            continue;
        }
        const char16_t pair = openers[closer - closers];
        qsizetype k = open.size() - 1;
        while (k >= 0 && text[open[k]] != pair)
            --k;
        if (k < 0) {
            unmatched.append(i);
            continue;
        }
        unmatched.append(open.mid(k + 1));
        open.resize(k);
    }
    // Openers still open at the end of the line are unmatched too; sorting puts the findings in
    // line order.
    unmatched.append(open);
    std::sort(unmatched.begin(), unmatched.end());
    for (qsizetype i : unmatched) {
        const QChar c = text[i];
        // A bracket written as code (\( in roff, a name such as )E) or closing an item's mark
        // (a) 1) ①）) is no bracket.
        if (i > 0 && text[i - 1] == u'\\')
            continue;
        if (c == u')' && i + 1 < text.size() && text[i + 1].unicode() < 0x80 &&
            text[i + 1].isLetterOrNumber())
            continue;
        // An item mark such as "a)" or "1）" stands at the start of the line or after a space, with
        // one letter or digit below U+3000 before the bracket.
        if ((c == u')' || c == u'）') && i > 0 && (text[i - 1].isLetterOrNumber()) &&
            (i == 1 || text[i - 2].isSpace() || text[i - 2] == u'　') && text[i - 1].unicode() < 0x3000)
            continue;
        // The lone bracket of a face such as (^^ゞ or ^^).
        if ((c == u'(' || c == u'（') && i + 1 < text.size() && isFaceMark(codePointAt(text, i + 1)))
            continue;
        if ((c == u')' || c == u'）') && i > 0 && isFaceMark(text[i - 1].unicode()))
            continue;
        check.add({i, i + 1}, resString(Str::ProofUnmatchedBracket).arg(c));
    }
}

void strayLatin(LineCheck& check)
{
    static const QStringList known = {u"e"_qs, u"i"_qs, u"w"_qs, u"ww"_qs, u"vs"_qs};
    const QStringView text = check.line.text();
    const QList<Span> all = runs(check.line, isAsciiLetter);
    for (const Span& run : all) {
        const QStringView letters = text.sliced(run.start, run.end - run.start);
        // Runs longer than two letters or with any capital are skipped, so names such as "OK" pass
        // untouched.
        if (letters.size() > 2 || letters.toString().toLower() != letters || known.contains(letters))
            continue;
        // Letters the line writes again on their own are a name it uses (サブプロセスx … x が f
        // のとき), not a slip of the input mode.
        if (std::count_if(all.begin(), all.end(), [&](const Span& other) {
                return text.sliced(other.start, other.end - other.start) == letters;
            }) > 1)
            continue;
        // The letters must follow a Japanese letter and, unless they end the line, come before a
        // Japanese letter, a sentence end, 、 or a closing 」 or 』.
        if (run.start == 0 || !isJapaneseLetter(codePointAt(text, run.start - 1)))
            continue;
        if (run.end < text.size()) {
            const char32_t after = codePointAt(text, run.end);
            if (!isJapaneseLetter(after) && !isSentenceEnd(after) && after != u'、' && after != u'」' &&
                after != u'』')
                continue;
        }
        check.add(run, resString(Str::ProofStrayLatin).arg(letters), QString());
    }
}

void exclamation(LineCheck& check)
{
    const QStringView text = check.line.text();
    // A whole run of marks, in either width, gives a single finding covering the run.
    for (const Span& run :
         runs(check.line, [](char32_t c) { return c == u'！' || c == u'？' || c == u'!' || c == u'?'; }))
        check.add(run, resString(Str::ProofExclamation).arg(text.sliced(run.start, run.end - run.start)));
}

void kanjiRun(LineCheck& check)
{
    // The length is the run's visible length, compared against the check's threshold.
    for (const Span& run : runs(check.line, isHan))
        if (const int length = check.line.visibleLength(run); length > check.threshold)
            check.add(run, resString(Str::ProofKanjiRun).arg(length).arg(check.threshold));
}

void longSentence(LineCheck& check)
{
    for (const Span& sentence : check.line.sentences())
        if (const int length = check.line.visibleLength(sentence); length > check.threshold)
            check.add(sentence, resString(Str::ProofLongSentence).arg(length).arg(check.threshold));
}

void unencodable(LineCheck& check)
{
    const QStringView text = check.line.text();
    const DocumentEncoding& encoding = check.context.encoding;
    // The scan lists distinct lacking code points; moreDistinct counts those beyond its list.
    const Encodings::UnrepresentableScan scan = Encodings::findUnrepresentable(text, encoding);
    if (scan.isEmpty())
        return;
    QSet<char32_t> lacking;
    for (const Encodings::Unrepresentable& c : scan.characters)
        lacking.insert(c.codePoint);
    const bool listedAll = scan.moreDistinct == 0;
    // With a complete list only listed characters are flagged; otherwise each non-ASCII character
    // not yet known is tested on its own, and a failure joins the set, so its repeats are flagged
    // without another scan. ASCII is taken as representable when the list is partial.
    for (qsizetype i = 0; i < text.size(); i += widthAt(text, i)) {
        const char32_t c = codePointAt(text, i);
        const qsizetype width = widthAt(text, i);
        if (!lacking.contains(c) &&
            (listedAll || c < 0x80 ||
             Encodings::findUnrepresentable(text.sliced(i, width), encoding).isEmpty()))
            continue;
        lacking.insert(c);
        check.add({i, i + width},
                  resString(Str::ProofUnencodable)
                      .arg(codePointText(c), Encodings::codePointName(c), encoding.displayName()));
    }
}

} // namespace Proofread::Rule
