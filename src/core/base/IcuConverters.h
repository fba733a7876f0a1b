#pragma once

#include "core/base/CodePage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

// What the code page and the other document encodings share of ICU's converters.
namespace IcuConverters {
// Bytes that are ill-formed or have no character read as one "?" each.
inline void U_CALLCONV toUnicodeQuestionMark(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                                             UConverterCallbackReason reason, UErrorCode* err)
{
    if (reason > UCNV_IRREGULAR)
        return;
    *err = U_ZERO_ERROR;
    const UChar q = u'?';
    ucnv_cbToUWriteUChars(args, &q, 1, 0, err);
}

struct Closer {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
// Appends `text` converted by `c` to `out`, starting from room for `bytesPerUnit` bytes a
// UTF-16 code unit and growing as the converter asks.
inline void appendFromUnicode(UConverter* c, QStringView text, QByteArray& out, qsizetype bytesPerUnit)
{
    const qsizetype base = out.size();
    out.resize(base + text.size() * bytesPerUnit);
    char* target = out.data() + base;
    const UChar* source = reinterpret_cast<const UChar*>(text.utf16());
    const UChar* sourceEnd = source + text.size();
    for (;;) {
        UErrorCode err = U_ZERO_ERROR;
        ucnv_fromUnicode(c, &target, out.data() + out.size(), &source, sourceEnd, nullptr, true, &err);
        if (err != U_BUFFER_OVERFLOW_ERROR)
            break;
        const qsizetype used = target - out.data();
        out.resize(out.size() * 2);
        target = out.data() + used;
    }
    out.resize(target - out.data());
}

// Counts the sequences a conversion to Unicode replaces, then lets the converter's own
// callback replace them.
struct ReplacementCounter {
    CodePage::Replacements* counted = nullptr;
    // The start of the output, which moves when the output grows.
    UChar* const* begin = nullptr;
    UConverterToUCallback next = nullptr;
    const void* nextContext = nullptr;
};

inline void U_CALLCONV toUnicodeCounting(const void* context, UConverterToUnicodeArgs* args,
                                         const char* units, int32_t length, UConverterCallbackReason reason,
                                         UErrorCode* err)
{
    const auto* counter = static_cast<const ReplacementCounter*>(context);
    if (reason <= UCNV_IRREGULAR) {
        CodePage::Replacements& r = *counter->counted;
        r.last = args->target - *counter->begin;
        if (r.count++ == 0)
            r.first = r.last;
    }
    if (counter->next)
        counter->next(counter->nextContext, args, units, length, reason, err);
}

// `bytes` converted by `c`, starting from room for `initialUnits` UTF-16 code units and
// growing as the converter asks. `replaced`, when given, counts what the converter replaced.
inline QString toUnicode(UConverter* c, QByteArrayView bytes, qsizetype initialUnits,
                         CodePage::Replacements* replaced = nullptr)
{
    QString out(initialUnits, Qt::Uninitialized);
    UChar* begin = reinterpret_cast<UChar*>(out.data());
    UChar* target = begin;
    const char* source = bytes.data();
    const char* sourceEnd = source + bytes.size();
    ReplacementCounter counter;
    if (replaced) {
        counter.counted = replaced;
        counter.begin = &begin;
        ucnv_getToUCallBack(c, &counter.next, &counter.nextContext);
        UErrorCode err = U_ZERO_ERROR;
        ucnv_setToUCallBack(c, toUnicodeCounting, &counter, nullptr, nullptr, &err);
    }
    for (;;) {
        UErrorCode err = U_ZERO_ERROR;
        ucnv_toUnicode(c, &target, begin + out.size(), &source, sourceEnd, nullptr, true, &err);
        if (err != U_BUFFER_OVERFLOW_ERROR)
            break;
        const qsizetype used = target - begin;
        out.resize(out.size() * 2);
        begin = reinterpret_cast<UChar*>(out.data());
        target = begin + used;
    }
    if (replaced) {
        UErrorCode err = U_ZERO_ERROR;
        ucnv_setToUCallBack(c, counter.next, counter.nextContext, nullptr, nullptr, &err);
    }
    out.resize(target - begin);
    return out;
}
} // namespace IcuConverters
