/*
 * Converts document text between the pane's form and file bytes for five encodings, guesses an
 * encoding from raw bytes, and writes and reads encoding descriptions. Decoding and encoding both
 * use one cached ICU converter per kind and thread; the two Japanese code pages are set to give
 * "?" for what they lack. Detection goes from BOM, to BOM-less UTF-16, to pure ASCII, to
 * well-formed UTF-8, then ICU's charset detector, then the well-formedness of the two code pages.
 * Pane text keeps a CR before every LF, and fileBytes drops all CRs and writes LF or CRLF as the
 * encoding says. findUnrepresentable reuses the conversion with a collecting callback to list what
 * a code page would lose.
 */
#include "core/document/Encoding.h"
#include "core/base/IcuConverters.h"

#include <QHash>
#include <array>
#include <memory>
#include <stdexcept>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucsdet.h>
#include <unicode/utf16.h>

using Kind = DocumentEncoding::Kind;

namespace {
// toString reads kindNames[size_t(kind)], which holds only while the entries follow Kind's values
// in order; fromString matches by name and does not depend on the order.
constexpr std::array<std::pair<Kind, const char16_t*>, 5> kindNames{{
    {Kind::ShiftJis, u"Shift_JIS"},
    {Kind::Utf8, u"UTF-8"},
    {Kind::EucJp, u"EUC-JP"},
    {Kind::Utf16Le, u"UTF-16LE"},
    {Kind::Utf16Be, u"UTF-16BE"},
}};

// Shift_JIS is opened as ICU's windows-31j, the code page 932 mapping; the return after the switch
// covers a value outside the enum.
const char* icuName(Kind kind)
{
    switch (kind) {
    case Kind::ShiftJis:
        return "windows-31j";
    case Kind::Utf8:
        return "UTF-8";
    case Kind::EucJp:
        return "EUC-JP";
    case Kind::Utf16Le:
        return "UTF-16LE";
    case Kind::Utf16Be:
        return "UTF-16BE";
    }
    return "windows-31j";
}

bool isJapaneseCodePage(Kind kind)
{
    return kind == Kind::ShiftJis || kind == Kind::EucJp;
}

UConverter* converter(Kind kind)
{
    // A UConverter keeps conversion state, so each thread gets its own, one slot per kind found by
    // the kind's value, opened on first use and kept for the thread's life.
    thread_local std::array<std::unique_ptr<UConverter, IcuConverters::Closer>, kindNames.size()> cache;
    auto& slot = cache[size_t(kind)];
    if (!slot) {
        UErrorCode err = U_ZERO_ERROR;
        UConverter* c = ucnv_open(icuName(kind), &err);
        if (U_FAILURE(err) || !c)
            throw std::runtime_error(std::string("ICU has no converter ") + icuName(kind));
        slot.reset(c);
        if (isJapaneseCodePage(kind)) {
            // As for the clipboard's code page: "?" for what is missing, no best fits.
            ucnv_setFallback(c, false);
            // These calls do nothing once err has failed, so the single check after them catches a
            // failure in any of them.
            ucnv_setSubstChars(c, "?", 1, &err);
            ucnv_setToUCallBack(c, IcuConverters::toUnicodeQuestionMark, nullptr, nullptr, nullptr, &err);
        }
        if (U_FAILURE(err))
            throw std::runtime_error(std::string("cannot configure the converter ") + icuName(kind));
    }
    return slot.get();
}

// Collects the code points a conversion substitutes, then substitutes them as usual.
struct MissingCollector {
    // Start of the text being converted, so the callback can turn ICU's source pointer into an
    // offset into that text.
    const UChar* base = nullptr;
    Encodings::UnrepresentableScan* scan = nullptr;
    QHash<char32_t, int> seen; // code point -> index in scan->characters, or -1 beyond the list
    QList<qsizetype>* firstPositions = nullptr;
};

void U_CALLCONV fromUnicodeCollect(const void* context, UConverterFromUnicodeArgs* args, const UChar* units,
                                   int32_t length, UChar32 codePoint, UConverterCallbackReason reason,
                                   UErrorCode* err)
{
    // Only unassigned, illegal and irregular input is counted and substituted; later reasons such
    // as reset, close and clone are ICU's housekeeping calls and pass straight through.
    if (reason > UCNV_IRREGULAR)
        return;
    auto* collector = static_cast<MissingCollector*>(const_cast<void*>(context));
    Encodings::UnrepresentableScan& scan = *collector->scan;
    ++scan.total;
    const auto cp = char32_t(codePoint);
    const auto it = collector->seen.constFind(cp);
    // A repeat only adds to its count when it made the list; one beyond the list adds only to
    // total.
    if (it != collector->seen.cend()) {
        if (*it >= 0)
            ++scan.characters[*it].count;
    } else if (scan.characters.size() < Encodings::UnrepresentableScan::Listed) {
        collector->seen.insert(cp, int(scan.characters.size()));
        Encodings::Unrepresentable u;
        u.codePoint = cp;
        u.count = 1;
        // The source has already moved past the character.
        u.position = qsizetype(args->source - collector->base) - length;
        scan.characters.append(u);
    } else {
        collector->seen.insert(cp, -1);
        ++scan.moreDistinct;
    }
    // The usual substitution then writes the converter's "?", so the output matches a plain
    // conversion.
    UCNV_FROM_U_CALLBACK_SUBSTITUTE(nullptr, args, units, length, codePoint, reason, err);
}

// The converter is reset first so that no state from an earlier conversion leaks in. A collector's
// callback is installed for this call only, and the previous callback and context are restored
// afterwards, so later plain conversions substitute without counting. Empty text appends nothing.
void appendConverted(QStringView text, Kind kind, QByteArray& out, MissingCollector* collector = nullptr)
{
    if (text.isEmpty())
        return;
    UConverter* c = converter(kind);
    ucnv_resetFromUnicode(c);
    UConverterFromUCallback oldAction = nullptr;
    const void* oldContext = nullptr;
    UErrorCode err = U_ZERO_ERROR;
    if (collector) {
        ucnv_setFromUCallBack(c, fromUnicodeCollect, collector, &oldAction, &oldContext, &err);
        collector->base = reinterpret_cast<const UChar*>(text.utf16());
    }
    IcuConverters::appendFromUnicode(c, text, out, 3);
    if (collector) {
        err = U_ZERO_ERROR;
        ucnv_setFromUCallBack(c, oldAction, oldContext, nullptr, nullptr, &err);
    }
}

// The text as it is written: CRs dropped, LFs as the encoding's line break.
QString withFileLineBreaks(QStringView paneText, DocumentEncoding::LineBreak lineBreak)
{
    QString out;
    out.reserve(paneText.size() + paneText.size() / 16);
    for (const QChar c : paneText) {
        if (c == u'\r')
            continue;
        // Pane text "a\r\nb" gives "a\r\nb" with CrLf and "a\nb" with Lf; a lone CR is dropped
        // either way.
        if (c == u'\n' && lineBreak == DocumentEncoding::LineBreak::CrLf)
            out += u'\r';
        out += c;
    }
    return out;
}

// The code page 932 lead byte ranges; each such byte takes one trail byte, and every other byte
// stands alone.
bool isSjisLead(uchar b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Well-formed as code page 932: lead bytes with a trail byte, no bytes the code page leaves out.
bool wellFormedShiftJis(QByteArrayView bytes, bool truncated)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes[i]);
        if (isSjisLead(b)) {
            // A lead byte at the very end is accepted only when the bytes were cut off, since its
            // trail may lie beyond the cut.
            if (i + 1 == bytes.size())
                return truncated;
            const uchar t = uchar(bytes[++i]);
            if (t < 0x40 || t == 0x7F || t > 0xFC)
                return false;
        } else if (b == 0x80 || b == 0xA0 || b >= 0xFD) {
            return false;
        }
    }
    return true;
}

// 0x8E takes one half-width katakana byte in A1–DF, 0x8F takes two row bytes, an A1–FE byte takes
// one more, and bytes below 0x80 stand alone; a character cut by the end passes only when
// truncated.
bool wellFormedEucJp(QByteArrayView bytes, bool truncated)
{
    const auto isRow = [](uchar b) { return b >= 0xA1 && b <= 0xFE; };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar b = uchar(bytes[i]);
        if (b < 0x80)
            continue;
        int trail = 0;
        bool katakana = false;
        if (b == 0x8E) {
            trail = 1;
            katakana = true;
        } else if (b == 0x8F) {
            trail = 2;
        } else if (isRow(b)) {
            trail = 1;
        } else {
            return false;
        }
        for (int k = 0; k < trail; ++k) {
            if (++i == bytes.size())
                return truncated;
            const uchar t = uchar(bytes[i]);
            if (katakana ? (t < 0xA1 || t > 0xDF) : !isRow(t))
                return false;
        }
    }
    return true;
}

// Length of the UTF-8 sequence starting at i, 0 when ill-formed, -1 when cut by the end.
int utf8SequenceLength(QByteArrayView bytes, qsizetype i)
{
    const uchar b = uchar(bytes[i]);
    int length = 0;
    // low and high bound only the second byte: after E0 it must be at least A0, after ED at most
    // 9F, after F0 at least 90 and after F4 at most 8F; C0, C1 and F5 upward never lead. So "E0 80
    // 80" gives 0.
    uchar low = 0x80, high = 0xBF;
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF)
        length = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        if (b == 0xE0)
            low = 0xA0;
        if (b == 0xED)
            high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        if (b == 0xF0)
            low = 0x90;
        if (b == 0xF4)
            high = 0x8F;
    } else
        return 0;
    for (int k = 1; k < length; ++k) {
        if (i + k >= bytes.size())
            return -1;
        const uchar t = uchar(bytes[i + k]);
        if (t < (k == 1 ? low : 0x80) || t > (k == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

// A sequence cut by the end decides the answer: "41 E3 81" ends in -1, so it is well-formed only
// when truncated.
bool wellFormedUtf8(QByteArrayView bytes, bool truncated)
{
    for (qsizetype i = 0; i < bytes.size();) {
        const int length = utf8SequenceLength(bytes, i);
        if (length < 0)
            return truncated;
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// The detector's confident answer between the two Japanese code pages, if any.
std::optional<Kind> detectorAnswer(QByteArrayView bytes)
{
    struct DetectorCloser {
        void operator()(UCharsetDetector* d) const { ucsdet_close(d); }
    };
    // The detector is opened once per thread and kept; a failure to open it throws rather than
    // guessing.
    thread_local std::unique_ptr<UCharsetDetector, DetectorCloser> detector = [] {
        UErrorCode err = U_ZERO_ERROR;
        UCharsetDetector* d = ucsdet_open(&err);
        if (U_FAILURE(err) || !d)
            throw std::runtime_error("ICU has no charset detector");
        return std::unique_ptr<UCharsetDetector, DetectorCloser>(d);
    }();
    // The detector's work grows with its input, and only the non-ASCII text tells the two
    // code pages apart: it sees a sample that starts at the first such byte, which in either
    // code page begins a character, so a long ASCII head cannot hide the Japanese text.
    constexpr qsizetype Sample = 1024;
    const auto firstHigh = std::find_if(bytes.begin(), bytes.end(), [](char b) { return uchar(b) >= 0x80; });
    // When every byte is ASCII, firstHigh is the end and the sample is empty.
    const QByteArrayView sample =
        bytes.sliced(firstHigh - bytes.begin()).first(std::min(Sample, qsizetype(bytes.end() - firstHigh)));
    UErrorCode err = U_ZERO_ERROR;
    ucsdet_setText(detector.get(), sample.data(), int32_t(sample.size()), &err);
    int32_t found = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &found, &err);
    if (U_FAILURE(err))
        return std::nullopt;
    for (int32_t i = 0; i < found; ++i) {
        const char* name = ucsdet_getName(matches[i], &err);
        const int32_t confidence = ucsdet_getConfidence(matches[i], &err);
        if (U_FAILURE(err) || !name)
            return std::nullopt;
        const QByteArrayView n(name);
        // Other encodings the detector names are passed over; only the two Japanese code pages are
        // weighed here.
        if (n != "Shift_JIS" && n != "EUC-JP")
            continue;
        // Matches come best first: the first Japanese one is the detector's answer.
        if (confidence < Encodings::ConfidentDetection)
            return std::nullopt;
        return n == "EUC-JP" ? Kind::EucJp : Kind::ShiftJis;
    }
    return std::nullopt;
}
} // namespace

// Both UTF-16 orders show as "UTF-16", and only UTF-8 shows its BOM; toString keeps the byte order
// and BOM that this leaves out.
QString DocumentEncoding::displayName() const
{
    switch (kind) {
    case Kind::ShiftJis:
        return QStringLiteral("Shift_JIS");
    case Kind::Utf8:
        return bom ? QStringLiteral("UTF-8 (BOM)") : QStringLiteral("UTF-8");
    case Kind::EucJp:
        return QStringLiteral("EUC-JP");
    case Kind::Utf16Le:
    case Kind::Utf16Be:
        return QStringLiteral("UTF-16");
    }
    return {};
}

QString DocumentEncoding::lineBreakName() const
{
    return lineBreak == LineBreak::Lf ? QStringLiteral("LF") : QStringLiteral("CRLF");
}

// UTF-8 with BOM and LF gives "UTF-8;BOM;LF"; BOM-less UTF-16BE with CRLF gives
// "UTF-16BE;NOBOM;CRLF".
QString DocumentEncoding::toString() const
{
    QString text = QString::fromUtf16(kindNames[size_t(kind)].second);
    if (kind == Kind::Utf8 && bom)
        text += QStringLiteral(";BOM");
    if (isUtf16() && bomless)
        text += QStringLiteral(";NOBOM");
    text += u';' + lineBreakName();
    return text;
}

// Reads toString's form in any letter case. The first part must name a kind; BOM counts only for
// UTF-8 and NOBOM only where isUtf16(). CRLF leaves the line break as constructed, and any other
// part fails the whole text. Flags may come in any order or be absent, so "utf-8" alone parses;
// empty text names no kind and fails.
std::optional<DocumentEncoding> DocumentEncoding::fromString(QStringView text)
{
    const QList<QStringView> parts = text.split(u';');
    DocumentEncoding e;
    bool named = false;
    for (const auto& [k, name] : kindNames)
        if (parts.constFirst().compare(QStringView(name), Qt::CaseInsensitive) == 0) {
            e.kind = k;
            named = true;
        }
    if (!named)
        return std::nullopt;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        if (parts[i].compare(u"BOM", Qt::CaseInsensitive) == 0)
            e.bom = e.kind == Kind::Utf8;
        else if (parts[i].compare(u"NOBOM", Qt::CaseInsensitive) == 0)
            e.bomless = e.isUtf16();
        else if (parts[i].compare(u"LF", Qt::CaseInsensitive) == 0)
            e.lineBreak = LineBreak::Lf;
        else if (parts[i].compare(u"CRLF", Qt::CaseInsensitive) != 0)
            return std::nullopt;
    }
    return e;
}

namespace Encodings {
// Picks an encoding for a file's bytes. truncated says the bytes are only the file's head, so a
// character cut at the end does not count against an encoding. A BOM decides at once; pure ASCII,
// and anything no test claims, keep the default-constructed encoding.
DocumentEncoding detect(QByteArrayView bytes, bool truncated)
{
    DocumentEncoding e;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return DocumentEncoding::utf8(true);
    if (bytes.startsWith("\xFF\xFE")) {
        e.kind = Kind::Utf16Le;
        return e;
    }
    if (bytes.startsWith("\xFE\xFF")) {
        e.kind = Kind::Utf16Be;
        return e;
    }
    // Zero bytes are no ASCII text: they are UTF-16's before anything else may take them,
    // unless the other bytes make well-formed UTF-8 (UTF-16 of Japanese text hardly does).
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char b) { return uchar(b) < 0x80; });
    const bool utf8 = !ascii && wellFormedUtf8(bytes, truncated);
    // UTF-16 of ASCII "ab" is 61 00 62 00: all bytes below 0x80, so utf8 stays false and the
    // BOM-less UTF-16 test takes it.
    if (const std::optional<Kind> utf16 = utf16WithoutBom(bytes, truncated); utf16 && !utf8) {
        e.kind = *utf16;
        e.bomless = true;
        return e;
    }
    if (ascii)
        return e;
    if (utf8) {
        e.kind = Kind::Utf8;
        return e;
    }
    if (const std::optional<Kind> answer = detectorAnswer(bytes)) {
        e.kind = *answer;
        return e;
    }
    // Only bytes ill-formed as code page 932 yet well-formed as EUC-JP turn to EUC-JP; otherwise e
    // keeps its default kind.
    if (!wellFormedShiftJis(bytes, truncated) && wellFormedEucJp(bytes, truncated))
        e.kind = Kind::EucJp;
    return e;
}

std::optional<Kind> utf16WithoutBom(QByteArrayView bytes, bool truncated)
{
    qsizetype size = bytes.size();
    // An odd size cannot be UTF-16 unless the bytes were cut, in which case the last byte is left
    // out of every count.
    if (size % 2 != 0) {
        if (!truncated)
            return std::nullopt;
        --size;
    }
    const uchar* data = reinterpret_cast<const uchar*>(bytes.data());
    qsizetype evenZeros = 0, oddZeros = 0;
    for (qsizetype i = 0; i < size; i += 2) {
        evenZeros += data[i] == 0;
        oddZeros += data[i + 1] == 0;
    }
    // One zero in a longer file is as likely a stray zero byte as a line's end.
    if (evenZeros + oddZeros < (size == 2 ? 1 : 2))
        return std::nullopt;
    // ASCII and line breaks put their zero into the high byte, kana their 0x30; a few
    // characters (U+3000, 一 U+4E00) put a zero into the low byte. So Japanese text read in
    // its own byte order is full of ASCII, kana and punctuation, and read the other way
    // round it has next to none; neither has a code page's text.
    const auto plausible = [](char16_t u) {
        return (u >= 0x20 && u < 0x7F) || u == u'\t' || u == u'\n' || u == u'\r' ||
               (u >= 0xA0 && u <= 0xFF) || (u >= 0x3000 && u <= 0x30FF) || (u >= 0xFF01 && u <= 0xFF9F);
    };
    qsizetype le = 0, be = 0;
    for (qsizetype i = 0; i < size; i += 2) {
        le += plausible(char16_t(data[i] | data[i + 1] << 8));
        be += plausible(char16_t(data[i] << 8 | data[i + 1]));
    }
    // Fails when both orders score alike, or when the better one finds fewer than a quarter of the
    // units plausible: 100 bytes are 50 units, so 13 plausible units pass and 12 do not.
    if (le == be || std::max(le, be) * 4 < size / 2)
        return std::nullopt;
    const Kind kind = le > be ? Kind::Utf16Le : Kind::Utf16Be;
    // Text has its surrogates in pairs.
    bool expectLow = false;
    // A low surrogate must follow a high one and nothing else may; a high surrogate left open at
    // the end passes only when truncated.
    for (qsizetype i = 0; i < size; i += 2) {
        const char16_t unit = kind == Kind::Utf16Le ? char16_t(data[i] | data[i + 1] << 8)
                                                    : char16_t(data[i] << 8 | data[i + 1]);
        if (QChar::isLowSurrogate(unit) != expectLow)
            return std::nullopt;
        expectLow = QChar::isHighSurrogate(unit);
    }
    if (expectLow && !truncated)
        return std::nullopt;
    return kind;
}

QByteArrayView bomBytes(const DocumentEncoding& encoding)
{
    switch (encoding.kind) {
    case Kind::Utf8:
        return encoding.bom ? QByteArrayView("\xEF\xBB\xBF") : QByteArrayView();
    case Kind::Utf16Le:
        return encoding.bomless ? QByteArrayView() : QByteArrayView("\xFF\xFE");
    case Kind::Utf16Be:
        return encoding.bomless ? QByteArrayView() : QByteArrayView("\xFE\xFF");
    default:
        return {};
    }
}

// The to-Unicode state is reset so a partial sequence left by an earlier decode is not carried in;
// replaced is handed on to IcuConverters::toUnicode.
QString decode(QByteArrayView bytes, Kind kind, CodePage::Replacements* replaced)
{
    if (bytes.isEmpty())
        return {};
    UConverter* c = converter(kind);
    ucnv_resetToUnicode(c);
    // A byte gives at most one UTF-16 unit, except a 4-byte UTF-8 sequence, which gives two.
    return IcuConverters::toUnicode(c, bytes, bytes.size() + 1, replaced);
}

// What decoding puts in place of bytes it cannot read: "?" for the Japanese code pages, as
// converter() sets up, and U+FFFD for UTF-8 and UTF-16.
QChar replacementCharacter(Kind kind)
{
    return isJapaneseCodePage(kind) ? QChar(u'?') : QChar(QChar::ReplacementCharacter);
}

TextPlace placeAt(QStringView text, qsizetype position)
{
    TextPlace place{1, 1};
    position = std::min(position, text.size());
    for (qsizetype i = 0; i < position; ++i) {
        const QChar c = text[i];
        if (c == u'\n') {
            ++place.line;
            place.column = 1;
        } else if (c != u'\r' && !c.isLowSurrogate()) {
            ++place.column;
        }
    }
    return place;
}

// Any CR LF pair gives CrLf, even after bare LFs. Lf needs at least one LF and no CR before any of
// them, and text with no LF at all gets CrLf.
DocumentEncoding::LineBreak lineBreakOf(QStringView text)
{
    // indexOf skips the text between line breaks far faster than a loop over every unit.
    bool bareLf = false;
    for (qsizetype i = text.indexOf(u'\n'); i >= 0; i = text.indexOf(u'\n', i + 1)) {
        if (i > 0 && text[i - 1] == u'\r')
            return DocumentEncoding::LineBreak::CrLf;
        bareLf = true;
    }
    return bareLf ? DocumentEncoding::LineBreak::Lf : DocumentEncoding::LineBreak::CrLf;
}

// Puts a CR before every LF that lacks one and leaves CR LF pairs alone: "a\nb\r\nc" gives
// "a\r\nb\r\nc". Each bare LF begins the next slice, so it is copied after the CR just added.
QString toPaneText(QStringView text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16);
    qsizetype from = 0;
    for (qsizetype i = text.indexOf(u'\n'); i >= 0; i = text.indexOf(u'\n', i + 1)) {
        if (i > 0 && text[i - 1] == u'\r')
            continue;
        out += text.sliced(from, i - from);
        out += u'\r';
        from = i;
    }
    out += text.sliced(from);
    return out;
}

// The BOM, if any, comes first, then the text with the encoding's line breaks; the Japanese code
// pages write "?" for what they lack.
QByteArray fileBytes(QStringView paneText, const DocumentEncoding& encoding)
{
    QByteArray out(bomBytes(encoding).toByteArray());
    appendConverted(withFileLineBreaks(paneText, encoding.lineBreak), encoding.kind, out);
    return out;
}

// The count comes from encoding the whole text, so it costs as much as the conversion for a save.
qsizetype encodedByteCount(QStringView paneText, const DocumentEncoding& encoding)
{
    return fileBytes(paneText, encoding).size();
}

// Returns the longest prefix of at most limit bytes that ends on a character boundary by the
// kind's rules and does not split CR LF. With Shift_JIS bytes "41 82 A0" and limit 2 it gives 1,
// because the two-byte character at offset 1 would end at 3.
qsizetype wholeCharacterPrefix(QByteArrayView bytes, Kind kind, qsizetype limit)
{
    // Through a plain pointer: this walks up to the whole limit byte by byte.
    const uchar* data = reinterpret_cast<const uchar*>(bytes.data());
    const auto at = [data](qsizetype i) { return data[i]; };
    const bool utf16 = kind == Kind::Utf16Le || kind == Kind::Utf16Be;
    const auto unit = [&](qsizetype i) {
        return kind == Kind::Utf16Le ? char16_t(at(i) | at(i + 1) << 8) : char16_t(at(i) << 8 | at(i + 1));
    };
    qsizetype i = 0;
    // Where the last character taken began when it was a CR, else -1.
    qsizetype lastCr = -1;
    while (i < bytes.size()) {
        qsizetype width = 1;
        switch (kind) {
        case Kind::ShiftJis:
            width = isSjisLead(at(i)) ? 2 : 1;
            break;
        case Kind::EucJp:
            width = at(i) == 0x8F ? 3 : (at(i) == 0x8E || (at(i) >= 0xA1 && at(i) <= 0xFE)) ? 2 : 1;
            break;
        case Kind::Utf8: {
            const int n = utf8SequenceLength(bytes, i);
            // An ill-formed or cut UTF-8 byte is taken as a character of one byte.
            width = n > 0 ? n : 1;
            break;
        }
        case Kind::Utf16Le:
        case Kind::Utf16Be:
            width = 2;
            if (i + 3 < bytes.size() && QChar::isHighSurrogate(unit(i)) && QChar::isLowSurrogate(unit(i + 2)))
                width = 4;
            break;
        }
        // A character cut by the end of the bytes counts as the bytes that are left.
        width = std::min(width, bytes.size() - i);
        if (i + width > limit)
            break;
        const bool isCr = utf16 ? width == 2 && unit(i) == u'\r' : at(i) == '\r';
        lastCr = isCr ? i : -1;
        i += width;
    }
    // A CR whose LF did not fit stays out with it.
    if (lastCr >= 0 && i < bytes.size()) {
        // For "a\r\n" with limit 2, the CR is taken and the LF does not fit, so the result falls
        // back from 2 to 1.
        const bool nextIsLf = utf16 ? i + 1 < bytes.size() && unit(i) == u'\n' : at(i) == '\n';
        if (nextIsLf)
            i = lastCr;
    }
    return i;
}

// Only the Japanese code pages can lose characters, so for the others the scan comes back empty.
// The converted bytes are thrown away; only the collector's counts and first positions are kept.
UnrepresentableScan findUnrepresentable(QStringView paneText, const DocumentEncoding& encoding)
{
    UnrepresentableScan scan;
    if (!isJapaneseCodePage(encoding.kind))
        return scan;
    MissingCollector collector;
    collector.scan = &scan;
    QByteArray discarded;
    appendConverted(paneText, encoding.kind, discarded, &collector);
    // Lines and columns of the first occurrences, in one walk: they come in text order.
    int line = 1, column = 1;
    qsizetype p = 0;
    for (Unrepresentable& u : scan.characters) {
        // p carries over from one character to the next, so the text is walked once; CRs take no
        // column, as in placeAt.
        for (; p < u.position; ++p) {
            const QChar c = paneText[p];
            if (c == u'\n') {
                ++line;
                column = 1;
            } else if (c != u'\r' && !c.isLowSurrogate()) {
                ++column;
            }
        }
        u.line = line;
        u.column = column;
    }
    return scan;
}

// Maps an index in the list of choices to an encoding. 0 and any unknown index give Shift_JIS, and
// UTF-16 is offered only as little-endian. choiceIndex puts both byte orders at 4, so a round trip
// turns UTF-16BE into UTF-16LE.
DocumentEncoding choice(int index)
{
    switch (index) {
    case 1:
        return DocumentEncoding::utf8();
    case 2:
        return DocumentEncoding::utf8(true);
    case 3:
        return {Kind::EucJp, false, DocumentEncoding::LineBreak::CrLf};
    case 4:
        return {Kind::Utf16Le, false, DocumentEncoding::LineBreak::CrLf};
    default:
        return DocumentEncoding::shiftJis();
    }
}

int choiceIndex(const DocumentEncoding& encoding)
{
    switch (encoding.kind) {
    case Kind::ShiftJis:
        return 0;
    case Kind::Utf8:
        return encoding.bom ? 2 : 1;
    case Kind::EucJp:
        return 3;
    case Kind::Utf16Le:
    case Kind::Utf16Be:
        return 4;
    }
    return 0;
}

// The code point is padded to at least four hex digits and upper-cased: 0x2460 gives "U+2460" and
// 0x1F600 gives "U+1F600".
QString codePointName(char32_t codePoint)
{
    return QStringLiteral("U+%1").arg(uint(codePoint), 4, 16, QLatin1Char('0')).toUpper();
}
} // namespace Encodings
