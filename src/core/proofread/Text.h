#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringView>
#include <algorithm>

// Characters and columns: what the rules ask of a single character, and where a UTF-16
// position stands in code points.
namespace Proofread {

// A stretch of one line in UTF-16 units, end exclusive.
struct Span {
    qsizetype start = 0;
    qsizetype end = 0;
    friend bool operator==(const Span&, const Span&) = default;
};

inline char32_t codePointAt(QStringView text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[i + 1]);
    return c.unicode();
}

inline qsizetype widthAt(QStringView text, qsizetype i)
{
    return codePointAt(text, i) > 0xFFFF ? 2 : 1;
}

// The code-point column of a UTF-16 position.
int columnOf(QStringView text, qsizetype position);

inline bool isHan(char32_t c)
{
    // The common blocks first: the script lookup is the slow path.
    if (c < 0x2E80)
        return false;
    if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF))
        return true;
    if (c >= 0x3040 && c <= 0x30FF)
        return false;
    return QChar::script(c) == QChar::Script_Han;
}

inline bool isHiragana(char32_t c)
{
    return c >= 0x3041 && c <= 0x309F;
}

inline bool isKatakana(char32_t c)
{
    return (c >= 0x30A0 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF);
}

inline bool isKana(char32_t c)
{
    return isHiragana(c) || isKatakana(c);
}

inline bool isJapaneseLetter(char32_t c)
{
    return isKana(c) || isHan(c);
}

inline bool isHalfwidthKana(char32_t c)
{
    return c >= 0xFF61 && c <= 0xFF9F;
}

inline bool isSentenceEnd(char32_t c)
{
    return c == u'。' || c == u'！' || c == u'？' || c == u'!' || c == u'?' || c == u'．';
}

inline bool isAsciiLetter(char32_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

inline bool isDigit(char32_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'０' && c <= u'９');
}

// The marks a face is drawn with: punctuation and symbols, not the ones that close a
// sentence or open and close quotes.
bool isFaceMark(char32_t c);

inline QString codePointText(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

inline bool inside(const QList<Span>& spans, qsizetype position)
{
    return std::any_of(spans.begin(), spans.end(),
                       [&](const Span& s) { return position >= s.start && position < s.end; });
}

} // namespace Proofread
