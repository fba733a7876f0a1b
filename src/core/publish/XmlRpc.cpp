/*
 * Writes XML-RPC method calls from QVariants and reads method responses and RSD documents back.
 * call() writes each parameter through appendValue, which maps variant types to XML-RPC types and
 * escapes text through appendEscaped. readReply strips a byte-order mark and leading whitespace,
 * then hands the body to Reader. Reader walks it with one QXmlStreamReader, keeps the first
 * problem it meets in `problem`, and stops at that problem. readRsd picks an API address from an
 * RSD list, and readDateTime turns ISO 8601 variants into UTC.
 */
#include "core/publish/XmlRpc.h"

#include <QXmlStreamReader>

namespace XmlRpc {
namespace {
// Deeper nesting than any blog sends; it bounds the reader's recursion.
constexpr int MaxDepth = 64;

bool xmlChar(char32_t c)
{
    // These are the characters XML 1.0 allows at all; anything outside cannot be written even as a
    // reference.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

void appendEscaped(QByteArray& out, const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // A valid surrogate pair is copied whole. A lone surrogate or a disallowed character is
        // dropped without notice.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            escaped += text[i];
            escaped += text[i + 1];
            ++i;
            continue;
        }
        if (!xmlChar(c) || QChar::isSurrogate(c))
            continue;
        switch (c) {
        case u'<':
            escaped += QLatin1String("&lt;");
            break;
        case u'>':
            escaped += QLatin1String("&gt;");
            break;
        case u'&':
            escaped += QLatin1String("&amp;");
            break;
        // A raw CR would be turned into LF by the reader's line-end handling, so it is written as
        // a character reference.
        case u'\r':
            escaped += QLatin1String("&#13;");
            break;
        default:
            escaped += text[i];
        }
    }
    out += escaped.toUtf8();
}

void appendValue(QByteArray& out, const QVariant& v)
{
    out += "<value>";
    switch (v.typeId()) {
    case QMetaType::Bool:
        out += "<boolean>" + QByteArray(v.toBool() ? "1" : "0") + "</boolean>";
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        // Int, LongLong and UInt are all written as <int>, holding the full 64-bit value.
        out += "<int>" + QByteArray::number(v.toLongLong()) + "</int>";
        break;
    case QMetaType::Double:
        // Seventeen significant digits let the double be read back to the same value.
        out += "<double>" + QByteArray::number(v.toDouble(), 'g', 17) + "</double>";
        break;
    case QMetaType::QDateTime:
        // Written in UTC with no zone, in the compact date form.
        out += "<dateTime.iso8601>" + v.toDateTime().toUTC().toString(u"yyyyMMdd'T'HH:mm:ss").toLatin1() +
               "</dateTime.iso8601>";
        break;
    case QMetaType::QByteArray:
        out += "<base64>" + v.toByteArray().toBase64() + "</base64>";
        break;
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        out += "<array><data>";
        for (const QVariant& item : v.toList())
            appendValue(out, item);
        out += "</data></array>";
        break;
    case QMetaType::QVariantMap: {
        out += "<struct>";
        const QVariantMap map = v.toMap();
        // Members are written in the map's key order, not the order the values were added.
        for (auto it = map.begin(); it != map.end(); ++it) {
            out += "<member><name>";
            appendEscaped(out, it.key());
            out += "</name>";
            appendValue(out, it.value());
            out += "</member>";
        }
        out += "</struct>";
        break;
    }
    // Every other type, a QString included, is written as a string through toString().
    default:
        out += "<string>";
        appendEscaped(out, v.toString());
        out += "</string>";
    }
    out += "</value>";
}

class Reader {
public:
    explicit Reader(QByteArrayView body) : xml(body.toByteArray()) {}

    Reply read()
    {
        Reply reply;
        // The reply must be a methodResponse holding either a fault with one value or
        // params/param/value.
        if (!nextElement() || xml.name() != u"methodResponse")
            return failed(reply, QStringLiteral("no methodResponse"));
        if (!nextElement())
            return failed(reply, QStringLiteral("empty methodResponse"));
        if (xml.name() == u"fault") {
            if (!nextElement() || xml.name() != u"value")
                return failed(reply, QStringLiteral("fault without a value"));
            const QVariant v = value(0);
            if (!problem.isEmpty())
                return failed(reply, problem);
            // A fault struct is read for faultCode and faultString; missing members give 0 and
            // empty text.
            const QVariantMap fault = v.toMap();
            reply.fault = true;
            reply.faultCode = fault.value(QStringLiteral("faultCode")).toLongLong();
            reply.faultString = fault.value(QStringLiteral("faultString")).toString();
            return reply;
        }
        if (xml.name() != u"params" || !nextElement() || xml.name() != u"param" || !nextElement() ||
            xml.name() != u"value")
            return failed(reply, QStringLiteral("no params"));
        reply.value = value(0);
        if (!problem.isEmpty())
            return failed(reply, problem);
        return reply;
    }

    QXmlStreamReader xml;
    QString problem;

    Reply failed(Reply& reply, const QString& why)
    {
        reply = {};
        // The XML reader's own error, when there is one, is preferred over `why`.
        reply.malformed = xml.hasError() ? xml.errorString() : why;
        return reply;
    }

    // Moves to the next start element; false at an end element, the end or an error.
    bool nextElement()
    {
        while (!xml.atEnd()) {
            switch (xml.readNext()) {
            case QXmlStreamReader::StartElement:
                return true;
            case QXmlStreamReader::EndElement:
                return false;
            case QXmlStreamReader::DTD:
                // Entities declared in the document are not wanted from a server.
                xml.raiseError(QStringLiteral("a DTD"));
                return false;
            default:
                break;
            }
        }
        return false;
    }

    QString text()
    {
        // A nested element inside a scalar is an error rather than being skipped.
        QString t = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml.hasError())
            fail(xml.errorString());
        return t;
    }

    void fail(const QString& why)
    {
        // Only the first problem is kept; later ones are dropped.
        if (problem.isEmpty())
            problem = why;
    }

    // At <value>; returns at its end element.
    QVariant value(int depth)
    {
        // Depth grows by one for each array item or struct member, so at most 64 levels of nesting
        // are read.
        if (depth > MaxDepth) {
            fail(QStringLiteral("nested too deep"));
            return {};
        }
        // Example: "<value> <int>3</int> </value>" collects " " here, then reads the int. The
        // closing nextElement skips the trailing space and returns false at </value>.
        QString loose;
        while (!xml.atEnd() && problem.isEmpty()) {
            switch (xml.readNext()) {
            case QXmlStreamReader::Characters:
                loose += xml.text();
                break;
            case QXmlStreamReader::EndElement:
                return loose; // a value without a type is a string
            case QXmlStreamReader::StartElement: {
                const QVariant v = typed(depth);
                if (problem.isEmpty() && nextElement())
                    fail(QStringLiteral("two types in one value"));
                return v;
            }
            case QXmlStreamReader::DTD:
                fail(QStringLiteral("a DTD"));
                break;
            default:
                break;
            }
        }
        fail(xml.hasError() ? xml.errorString() : QStringLiteral("unfinished value"));
        return {};
    }

    QVariant typed(int depth)
    {
        const QString type = xml.name().toString();
        if (type == u"string")
            return text();
        if (type == u"int" || type == u"i4" || type == u"i8") {
            bool ok = false;
            // int, i4 and i8 are all read as 64-bit; surrounding whitespace is trimmed first.
            const qlonglong n = text().trimmed().toLongLong(&ok);
            if (!ok)
                fail(QStringLiteral("bad integer"));
            return n;
        }
        if (type == u"boolean") {
            const QString t = text().trimmed();
            // Only 0 and 1 are accepted; "true" fails.
            if (t != u"0" && t != u"1")
                fail(QStringLiteral("bad boolean"));
            return t == u"1";
        }
        if (type == u"double") {
            bool ok = false;
            const double d = text().trimmed().toDouble(&ok);
            if (!ok)
                fail(QStringLiteral("bad double"));
            return d;
        }
        if (type == u"dateTime.iso8601")
            return readDateTime(text().trimmed());
        if (type == u"base64")
            return QByteArray::fromBase64(text().toLatin1());
        // nil reads its (empty) text to reach its end element and gives a null variant.
        if (type == u"nil") {
            text();
            return {};
        }
        if (type == u"array") {
            QVariantList list;
            // <data> must be the array's first child. Values are read until </data>, and then the
            // next step must reach </array>.
            if (!nextElement() || xml.name() != u"data") {
                fail(QStringLiteral("array without data"));
                return {};
            }
            while (problem.isEmpty() && nextElement()) {
                if (xml.name() != u"value") {
                    fail(QStringLiteral("array item is no value"));
                    return {};
                }
                list.append(value(depth + 1));
            }
            if (problem.isEmpty() && nextElement())
                fail(QStringLiteral("more than data in an array"));
            return list;
        }
        if (type == u"struct") {
            QVariantMap map;
            while (problem.isEmpty() && nextElement()) {
                if (xml.name() != u"member") {
                    fail(QStringLiteral("struct item is no member"));
                    return {};
                }
                QString name;
                QVariant v;
                bool named = false, valued = false;
                // A member takes one name and one value in either order; a second of either, or
                // any other element, is an error.
                while (problem.isEmpty() && nextElement()) {
                    if (xml.name() == u"name" && !named) {
                        name = text();
                        named = true;
                    } else if (xml.name() == u"value" && !valued) {
                        v = value(depth + 1);
                        valued = true;
                    } else {
                        fail(QStringLiteral("unexpected element in a member"));
                    }
                }
                if (problem.isEmpty() && !(named && valued))
                    fail(QStringLiteral("member without name or value"));
                // With duplicate names, the first member's value is the one kept.
                if (!map.contains(name)) // the first of a name counts
                    map.insert(name, v);
            }
            return map;
        }
        fail(QStringLiteral("unknown type ") + type);
        return {};
    }
};
} // namespace

QByteArray call(const QString& method, const QVariantList& params)
{
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<methodCall><methodName>";
    appendEscaped(out, method);
    out += "</methodName><params>";
    for (const QVariant& p : params) {
        out += "<param>";
        appendValue(out, p);
        out += "</param>";
    }
    out += "</params></methodCall>\n";
    return out;
}

bool makesNew(QStringView method)
{
    // These names are the calls that create something on the server. Any other name gives false.
    static const QStringList creating{
        QStringLiteral("metaWeblog.newPost"),
        QStringLiteral("blogger.newPost"),
        QStringLiteral("wp.newPost"),
        QStringLiteral("wp.newPage"),
        QStringLiteral("metaWeblog.newMediaObject"),
        QStringLiteral("wp.uploadFile"),
        QStringLiteral("wp.newCategory"),
        QStringLiteral("wp.newTerm"),
        QStringLiteral("wp.newComment"),
    };
    return creating.contains(method.toString());
}

Reply readReply(QByteArrayView body)
{
    // A UTF-8 byte-order mark and leading whitespace are removed, since the XML declaration must
    // come first.
    if (body.startsWith("\xEF\xBB\xBF"))
        body = body.sliced(3);
    while (!body.isEmpty() &&
           (body.front() == ' ' || body.front() == '\t' || body.front() == '\r' || body.front() == '\n'))
        body = body.sliced(1);
    Reader reader(body);
    Reply reply = reader.read();
    // A problem recorded without failing read() is still reported.
    if (reply.malformed.isEmpty() && !reader.problem.isEmpty())
        reply.malformed = reader.problem;
    return reply;
}

RsdApi readRsd(QByteArrayView body, const QUrl& base)
{
    QXmlStreamReader xml(body.toByteArray());
    RsdApi first, preferred, metaWeblog;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        // Reading stops at a DTD, keeping only the APIs already seen.
        if (token == QXmlStreamReader::DTD)
            break;
        if (token != QXmlStreamReader::StartElement || xml.name() != u"api")
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        const QUrl link = base.resolved(QUrl(a.value(QLatin1String("apiLink")).toString().trimmed()));
        // Links are resolved against `base` after trimming, and only http and https links are
        // kept.
        if (link.scheme() != u"http" && link.scheme() != u"https")
            continue;
        const RsdApi api{link, a.value(QLatin1String("blogID")).toString()};
        if (first.apiLink.isEmpty())
            first = api;
        if (preferred.apiLink.isEmpty() && a.value(QLatin1String("preferred")) == u"true")
            preferred = api;
        if (metaWeblog.apiLink.isEmpty() &&
            a.value(QLatin1String("name")).compare(u"MetaWeblog", Qt::CaseInsensitive) == 0)
            metaWeblog = api;
    }
    // The order of choice is the first MetaWeblog entry, then the first preferred="true", then the
    // first usable one. With none, the result is empty.
    if (!metaWeblog.apiLink.isEmpty())
        return metaWeblog;
    return preferred.apiLink.isEmpty() ? first : preferred;
}

QDateTime readDateTime(QStringView text)
{
    QString t = text.trimmed().toString();
    const qsizetype tee = t.indexOf(u'T');
    if (tee < 0)
        return {};
    QString date = t.left(tee);
    date.remove(u'-');
    QString time = t.mid(tee + 1);
    // Example: "2014-12-01T03:39:38+02:00" gives date "20141201", time "03:39:38" and an offset of
    // 7200, so the result is 01:39:38 UTC.
    int offset = 0; // seconds east of UTC; a time with no zone or Z is UTC
    if (time.endsWith(u'Z')) {
        time.chop(1);
    } else if (time.size() > 6 && (time[time.size() - 6] == u'+' || time[time.size() - 6] == u'-')) {
        const QStringView zone = QStringView(time).right(6);
        const int sign = zone[0] == u'-' ? -1 : 1;
        bool okH = false, okM = false;
        const int h = zone.mid(1, 2).toInt(&okH), m = zone.mid(4, 2).toInt(&okM);
        // A zone must be exactly ±HH:MM; any other form makes the whole time invalid.
        if (!okH || !okM || zone[3] != u':')
            return {};
        offset = sign * (h * 3600 + m * 60);
        time.chop(6);
    }
    const qsizetype dot = time.indexOf(u'.');
    // Fractions of a second are cut off, so "03:39:38.5" reads as 03:39:38.
    if (dot >= 0)
        time.truncate(dot);
    const QDate d = QDate::fromString(date, u"yyyyMMdd");
    const QTime tm = QTime::fromString(time, u"HH:mm:ss");
    if (!d.isValid() || !tm.isValid())
        return {};
    return QDateTime(d, tm, Qt::OffsetFromUTC, offset).toUTC();
}

} // namespace XmlRpc
