#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Windows code page 932 (Shift_JIS with the Windows extensions), the code page of
// documents and of the clipboard text.
//
// Encoding: a character the code page lacks becomes "?" (0x3F); no best-fit fallbacks.
// Decoding: every ill-formed or unassigned byte sequence becomes one "?", the same
// character that unmappable text encodes to, so decoding, encoding and decoding again
// gives the text of the first decoding. Decoding never fails.
namespace CodePage {
// The byte sequences a decoding could not read, each replaced by one character: how many,
// and where the first and the last replacement stand in the decoded text.
struct Replacements {
    int count = 0;
    qsizetype first = -1;
    qsizetype last = -1;
};

QByteArray fromUnicode(QStringView text);
// `replaced`, when given, counts what the decoding replaced.
QString toUnicode(QByteArrayView bytes, Replacements* replaced = nullptr);

// Appends the conversion to `out` without intermediate copies.
void appendFromUnicode(QStringView text, QByteArray& out);

// The length of fromUnicode(text), counted without building it.
qsizetype byteCount(QStringView text);
} // namespace CodePage
