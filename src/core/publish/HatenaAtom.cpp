/*
 * Writes Hatena Blog's AtomPub entries and reads what the server returns: service documents,
 * feeds, single entries and category documents. Each reader starts with openRoot, which checks the
 * root element and refuses a DTD. It then walks children with readNextStartElement, skipping
 * unknown ones, and ends with close, which checks that the rest is well-formed. A feed's entries
 * and a lone entry share readEntryElement. On the writing side, xmlSafe and writeText keep text
 * within what XML can carry. Dates go out through dateText and come back through readDate.
 * rootEndpoint turns what the writer typed into the blog's API root.
 */
#include "core/publish/HatenaAtom.h"

#include "core/publish/Web.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace HatenaAtom {
namespace {
// Nine hours in seconds, Japan's offset from UTC. readDate applies it to a time written without an
// offset.
constexpr int JapanOffset = 9 * 3600;

BlogError bad(const QString& why)
{
    return failure(BlogError::BadResponse, why);
}

bool xmlChar(char32_t c)
{
    // The character ranges XML 1.0 allows: tab, LF, CR, and the rest minus other controls,
    // surrogates, U+FFFE and U+FFFF.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Characters XML cannot carry are left out; they have no meaning in a blog entry.
QString xmlSafe(const QString& text)
{
    QString safe;
    safe.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A high surrogate is kept only with the low surrogate after it, and both are copied
        // together. A lone surrogate of either kind is dropped, so characters beyond U+FFFF come
        // through this branch as pairs.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            safe += c;
            safe += text[++i];
        } else if (!c.isSurrogate() && xmlChar(c.unicode())) {
            safe += c;
        }
    }
    return safe;
}

// Element text, with each CR as a reference: a literal one would reach the server as LF.
void writeText(QXmlStreamWriter& w, const QString& text)
{
    // For example, "a\r\nb" splits into "a" and "\nb". These are written as "a", then &#13;, then
    // the LF as text. A leading or trailing CR gives an empty part, which writes nothing but still
    // gets its reference.
    const QStringList parts = xmlSafe(text).split(u'\r');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            w.writeEntityReference(QStringLiteral("#13"));
        if (!parts[i].isEmpty())
            w.writeCharacters(parts[i]);
    }
}

void textElement(QXmlStreamWriter& w, QStringView ns, const QString& name, const QString& text)
{
    w.writeStartElement(ns.toString(), name);
    writeText(w, text);
    w.writeEndElement();
}

QString yesNo(bool b)
{
    return b ? QStringLiteral("yes") : QStringLiteral("no");
}

// Both namespace and local name must match, so a same-named element from another namespace does
// not count.
bool is(const QXmlStreamReader& x, QStringView ns, QStringView name)
{
    return x.namespaceUri() == ns && x.name() == name;
}

QString text(QXmlStreamReader& x)
{
    // IncludeChildElements gathers the text of nested elements too, instead of stopping with an
    // error at markup inside the element.
    return x.readElementText(QXmlStreamReader::IncludeChildElements);
}

// The document's root element, or an error when the body is no such XML document. A DTD
// is refused: no server of ours sends one, and its entities are no business of a reader.
BlogError openRoot(QXmlStreamReader& x, QStringView ns, QStringView name)
{
    // Passes over the XML declaration, comments and whitespace up to the first start element. On
    // success the reader is left standing on the root.
    while (!x.atEnd()) {
        switch (x.readNext()) {
        case QXmlStreamReader::DTD:
            return bad(QStringLiteral("a document type declaration"));
        case QXmlStreamReader::StartElement:
            if (!is(x, ns, name))
                return bad(QStringLiteral("not an Atom %1 document: <%2> in %3")
                               .arg(name, x.qualifiedName(),
                                    x.namespaceUri().isEmpty() ? QStringLiteral("no namespace")
                                                               : x.namespaceUri().toString()));
            return {};
        default:
            break;
        }
    }
    // The loop ended without a start element. That means a parse error or a body with no element
    // at all, such as empty input.
    return bad(x.hasError() ? x.errorString() : QStringLiteral("no XML document"));
}

// After the root element was read: the rest must be well-formed too.
BlogError close(QXmlStreamReader& x)
{
    // Reading stops at the first parse error, which is then reported.
    while (!x.atEnd() && !x.hasError())
        if (x.readNext() == QXmlStreamReader::DTD)
            return bad(QStringLiteral("a document type declaration"));
    if (x.hasError())
        return bad(x.errorString());
    return {};
}

// app:draft and hatenablog:scheduled decide whether an entry is public: a value that is
// neither yes nor no is not guessed at.
bool readFlag(QXmlStreamReader& x, bool& flag)
{
    // Case-insensitive after trimming, so " YES " counts as yes. On any other value the flag keeps
    // its old value, and the caller turns the false into an error.
    const QString v = text(x).trimmed();
    if (v.compare(u"yes", Qt::CaseInsensitive) == 0)
        flag = true;
    else if (v.compare(u"no", Qt::CaseInsensitive) == 0)
        flag = false;
    else
        return false;
    return true;
}

// The children of an <entry> the reader stands on.
BlogError readEntryElement(QXmlStreamReader& x, const QUrl& base, AtomEntry& e)
{
    // Each pass stands on one child start element. Every branch either reads that child's text or
    // skips it, so the next pass begins after it and the loop ends at </entry>.
    while (x.readNextStartElement()) {
        const QStringView ns = x.namespaceUri();
        const QStringView name = x.name();
        if (ns == AtomNs) {
            if (name == u"title") {
                e.title = text(x);
            } else if (name == u"id") {
                e.id = text(x).trimmed();
            } else if (name == u"link") {
                const QXmlStreamAttributes a = x.attributes();
                // A link with no rel counts as alternate, as in Atom.
                const QString rel = a.hasAttribute(QLatin1String("rel"))
                                        ? a.value(QLatin1String("rel")).trimmed().toString()
                                        : QStringLiteral("alternate");
                const QUrl href = Web::webAddress(base, a.value(QLatin1String("href")));
                const QStringView type = a.value(QLatin1String("type"));
                // An alternate link counts only when its type is missing or HTML, so an alternate
                // in another format cannot replace the page address. A later link of the same rel
                // overwrites an earlier one.
                if (rel == u"edit")
                    e.editUrl = href;
                else if (rel == u"alternate" && (type.isEmpty() || type.startsWith(u"text/html")))
                    e.alternateUrl = href;
                else if (rel == u"preview")
                    e.previewUrl = href;
                x.skipCurrentElement();
            } else if (name == u"author") {
                // Only atom:name inside author is kept.
                while (x.readNextStartElement()) {
                    if (is(x, AtomNs, u"name"))
                        e.authorName = text(x).trimmed();
                    else
                        x.skipCurrentElement();
                }
            } else if (name == u"content") {
                // The raw type is kept, parameters included. syntaxOf reads only the part before
                // the semicolon.
                e.contentType = x.attributes().value(QLatin1String("type")).trimmed().toString();
                e.content = text(x);
            } else if (name == u"summary") {
                e.summary = text(x);
            } else if (name == u"updated") {
                e.updated = readDate(text(x));
            } else if (name == u"published") {
                e.published = readDate(text(x));
            } else if (name == u"category") {
                const QString term = x.attributes().value(QLatin1String("term")).toString();
                // Categories with no term are dropped, and a repeated term is kept once, in
                // first-seen order.
                if (!term.isEmpty() && !e.categories.contains(term))
                    e.categories.append(term);
                x.skipCurrentElement();
            } else {
                x.skipCurrentElement();
            }
        } else if (ns == AppNs && name == u"edited") {
            e.edited = readDate(text(x));
        } else if (ns == AppNs && name == u"control") {
            while (x.readNextStartElement()) {
                // app:draft and hatenablog:scheduled must be yes or no. app:preview is read
                // leniently: anything but yes means false.
                if (is(x, AppNs, u"draft")) {
                    if (!readFlag(x, e.draft))
                        return bad(QStringLiteral("app:draft is neither yes nor no"));
                } else if (is(x, HatenaBlogNs, u"scheduled")) {
                    if (!readFlag(x, e.scheduled))
                        return bad(QStringLiteral("hatenablog:scheduled is neither yes nor no"));
                } else if (is(x, AppNs, u"preview")) {
                    e.preview = text(x).trimmed().compare(u"yes", Qt::CaseInsensitive) == 0;
                } else {
                    x.skipCurrentElement();
                }
            }
        } else if (ns == HatenaBlogNs && name == u"custom-url") {
            e.customUrl = text(x).trimmed();
        } else {
            // hatena:formatted-content among them: the rendered HTML, never the source.
            x.skipCurrentElement();
        }
    }
    // readNextStartElement stops both at the end of the element and at an error. Only the error
    // state tells the two apart.
    if (x.hasError())
        return bad(x.errorString());
    return {};
}

} // namespace

// Only kind and detail are set; code and httpStatus stay at their defaults.
BlogError failure(BlogError::Kind kind, const QString& detail)
{
    BlogError e;
    e.kind = kind;
    e.detail = detail;
    return e;
}

Syntax syntaxOf(QStringView contentType)
{
    // Parameters after a semicolon are cut and the rest is compared without case.
    // "text/x-markdown; charset=utf-8" gives Markdown; an empty or other type gives Unknown.
    const QStringView type = contentType.split(u';').front().trimmed();
    if (type.compare(u"text/x-hatena-syntax", Qt::CaseInsensitive) == 0)
        return Syntax::Hatena;
    if (type.compare(u"text/x-markdown", Qt::CaseInsensitive) == 0)
        return Syntax::Markdown;
    if (type.compare(u"text/html", Qt::CaseInsensitive) == 0)
        return Syntax::Html;
    return Syntax::Unknown;
}

QByteArray entryXml(const AtomEntry& entry)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    // Declared on the root, so children use the default Atom namespace and the app and hatenablog
    // prefixes.
    w.writeDefaultNamespace(AtomNs.toString());
    w.writeNamespace(AppNs.toString(), QStringLiteral("app"));
    w.writeNamespace(HatenaBlogNs.toString(), QStringLiteral("hatenablog"));
    const QString atom = AtomNs.toString();
    w.writeStartElement(atom, QStringLiteral("entry"));
    textElement(w, AtomNs, QStringLiteral("title"), entry.title);
    if (!entry.authorName.isEmpty()) {
        w.writeStartElement(atom, QStringLiteral("author"));
        textElement(w, AtomNs, QStringLiteral("name"), entry.authorName);
        w.writeEndElement();
    }
    w.writeStartElement(atom, QStringLiteral("content"));
    // An empty type goes out as text/plain. Attribute values pass through xmlSafe, and the writer
    // escapes them.
    w.writeAttribute(QStringLiteral("type"),
                     entry.contentType.isEmpty() ? QStringLiteral("text/plain") : xmlSafe(entry.contentType));
    writeText(w, entry.content);
    w.writeEndElement();
    // Written only when valid, in the time's own offset.
    if (entry.updated.isValid())
        textElement(w, AtomNs, QStringLiteral("updated"), QString::fromLatin1(dateText(entry.updated)));
    for (const QString& term : entry.categories) {
        w.writeStartElement(atom, QStringLiteral("category"));
        w.writeAttribute(QStringLiteral("term"), xmlSafe(term));
        w.writeEndElement();
    }
    // All three flags are always written as yes or no, so every request states each one
    // explicitly.
    w.writeStartElement(AppNs.toString(), QStringLiteral("control"));
    textElement(w, AppNs, QStringLiteral("draft"), yesNo(entry.draft));
    textElement(w, AppNs, QStringLiteral("preview"), yesNo(entry.preview));
    textElement(w, HatenaBlogNs, QStringLiteral("scheduled"), yesNo(entry.scheduled));
    w.writeEndElement();
    if (!entry.customUrl.isEmpty())
        textElement(w, HatenaBlogNs, QStringLiteral("custom-url"), entry.customUrl);
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

BlogResult<Service> readService(QByteArrayView xml, const QUrl& base)
{
    QXmlStreamReader x(xml.toByteArray());
    // openRoot leaves the reader on app:service. Only its app:workspace children are entered;
    // everything else is skipped.
    if (const BlogError e = openRoot(x, AppNs, u"service"); e.failed())
        return e;
    Service service;
    while (x.readNextStartElement()) {
        if (!is(x, AppNs, u"workspace")) {
            x.skipCurrentElement();
            continue;
        }
        while (x.readNextStartElement()) {
            if (is(x, AtomNs, u"title")) {
                const QString title = text(x).trimmed();
                // Only the first workspace title names the service; later titles are read and
                // dropped.
                if (service.title.isEmpty())
                    service.title = title;
            } else if (is(x, AppNs, u"collection")) {
                Collection c;
                c.href = Web::webAddress(base, x.attributes().value(QLatin1String("href")));
                while (x.readNextStartElement()) {
                    if (is(x, AtomNs, u"title")) {
                        c.title = text(x).trimmed();
                    } else if (is(x, AppNs, u"accept")) {
                        c.accept.append(text(x).trimmed());
                    } else if (is(x, AppNs, u"categories")) {
                        if (x.attributes().hasAttribute(QLatin1String("href")))
                            c.categories = Web::webAddress(base, x.attributes().value(QLatin1String("href")));
                        x.skipCurrentElement();
                    } else {
                        x.skipCurrentElement();
                    }
                }
                // A collection whose href came out empty is left out of the list.
                if (!c.href.isEmpty())
                    service.collections.push_back(std::move(c));
            } else {
                x.skipCurrentElement();
            }
        }
    }
    if (const BlogError e = close(x); e.failed())
        return e;
    return service;
}

BlogResult<Feed> readFeed(QByteArrayView xml, const QUrl& base)
{
    QXmlStreamReader x(xml.toByteArray());
    if (const BlogError e = openRoot(x, AtomNs, u"feed"); e.failed())
        return e;
    Feed feed;
    while (x.readNextStartElement()) {
        // One bad entry fails the whole feed; no partial list is returned.
        if (is(x, AtomNs, u"entry")) {
            AtomEntry entry;
            if (const BlogError e = readEntryElement(x, base, entry); e.failed())
                return e;
            feed.entries.push_back(std::move(entry));
        } else if (is(x, AtomNs, u"link")) {
            const QXmlStreamAttributes a = x.attributes();
            const QStringView rel = a.value(QLatin1String("rel")).trimmed();
            const QUrl href = Web::webAddress(base, a.value(QLatin1String("href")));
            // The rel is trimmed before comparing. The next link is what a caller follows for the
            // following page.
            if (rel == u"next")
                feed.next = href;
            else if (rel == u"first")
                feed.first = href;
            else if (rel == u"alternate" || !a.hasAttribute(QLatin1String("rel")))
                feed.alternate = href;
            x.skipCurrentElement();
        } else if (is(x, AtomNs, u"title")) {
            feed.title = text(x).trimmed();
        } else if (is(x, AtomNs, u"id")) {
            feed.id = text(x).trimmed();
        } else {
            x.skipCurrentElement();
        }
    }
    if (const BlogError e = close(x); e.failed())
        return e;
    return feed;
}

BlogResult<AtomEntry> readEntry(QByteArrayView xml, const QUrl& base)
{
    QXmlStreamReader x(xml.toByteArray());
    if (const BlogError e = openRoot(x, AtomNs, u"entry"); e.failed())
        return e;
    AtomEntry entry;
    // Reading goes root, then children, then the rest, the same order readFeed and readService
    // use.
    if (const BlogError e = readEntryElement(x, base, entry); e.failed())
        return e;
    if (const BlogError e = close(x); e.failed())
        return e;
    return entry;
}

BlogResult<Categories> readCategories(QByteArrayView xml)
{
    QXmlStreamReader x(xml.toByteArray());
    if (const BlogError e = openRoot(x, AppNs, u"categories"); e.failed())
        return e;
    Categories c;
    // fixed must be exactly "yes" after trimming, case included; any other value leaves the list
    // open.
    c.fixed = x.attributes().value(QLatin1String("fixed")).trimmed() == u"yes";
    while (x.readNextStartElement()) {
        if (is(x, AtomNs, u"category")) {
            const QString term = x.attributes().value(QLatin1String("term")).toString();
            if (!term.isEmpty() && !c.terms.contains(term))
                c.terms.append(term);
        }
        // Called for category elements too, after their term is read. This leaves every child
        // whole and moves the loop to the next sibling.
        x.skipCurrentElement();
    }
    if (const BlogError e = close(x); e.failed())
        return e;
    return c;
}

QUrl rootEndpoint(const QString& given, const QString& hatenaId)
{
    // Captures the first three path segments when the third is "atom": "/a/b/atom/entry/1" becomes
    // "/a/b/atom".
    static const QRegularExpression endpointPath(QStringLiteral("^(/[^/]+/[^/]+/atom)(?:/.*)?$"));
    static const QRegularExpression idChars(QStringLiteral("^[A-Za-z][A-Za-z0-9_-]*$"));
    static const QRegularExpression domainChars(
        QStringLiteral("^[a-z0-9]([a-z0-9-]*[a-z0-9])?(\\.[a-z0-9]([a-z0-9-]*[a-z0-9])?)+$"));
    const QString text = given.trimmed();
    if (text.isEmpty())
        return {};
    // Text without "://" is read as an https address. StrictMode refuses malformed input instead
    // of repairing it.
    QUrl url(text.contains(QStringLiteral("://")) ? text : QStringLiteral("https://") + text,
             QUrl::StrictMode);
    // Only http or https with a host and no user info passes. Any other input gives an empty QUrl,
    // meaning no endpoint.
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != u"https" && url.scheme() != u"http") ||
        !url.userInfo().isEmpty())
        return {};
    if (const QRegularExpressionMatch m = endpointPath.match(url.path()); m.hasMatch()) {
        url.setPath(m.captured(1));
        // Query and fragment are dropped so that only the endpoint's root remains.
        url.setQuery(QString());
        url.setFragment(QString());
        return url;
    }
    // The blog's own address: its domain is the blog's ID in the endpoint.
    const QString domain = url.host().toLower();
    // The host must be a dotted name of lowercase letters, digits and inner hyphens, and the ID
    // must start with a letter. The API's own host is refused here because its path did not match
    // an endpoint.
    if (!domainChars.match(domain).hasMatch() || !idChars.match(hatenaId).hasMatch() ||
        domain == u"blog.hatena.ne.jp")
        return {};
    // Built with https whatever scheme was given, the domain as the blog's part of the path.
    return QUrl(QStringLiteral("https://blog.hatena.ne.jp/%1/%2/atom").arg(hatenaId, domain));
}

QByteArray dateText(const QDateTime& time)
{
    // Written in the time's own offset. A time at UTC+9 gives "+09:00" (540 minutes as 9 and 0),
    // one at UTC-5:30 gives "-05:30", and UTC gives "+00:00" rather than Z.
    const int offset = time.offsetFromUtc();
    const QDateTime local = time.toOffsetFromUtc(offset);
    const int minutes = std::abs(offset) / 60;
    return local.toString(u"yyyy-MM-dd'T'HH:mm:ss").toLatin1() + (offset < 0 ? '-' : '+') +
           QByteArray::number(minutes / 60).rightJustified(2, '0') + ':' +
           QByteArray::number(minutes % 60).rightJustified(2, '0');
}

QDateTime readDate(QStringView text)
{
    // Accepts T, t or a space between date and time, optional seconds with an optional fraction,
    // and an optional Z, z or signed hours and minutes with or without a colon. Anything else
    // gives an invalid date.
    static const QRegularExpression form(QStringLiteral(
        "^\\d{4}-\\d{2}-\\d{2}[Tt ]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?([Zz]|[+-]\\d{2}:?\\d{2})?$"));
    const QString t = text.trimmed().toString();
    const QRegularExpressionMatch m = form.match(t);
    if (!m.hasMatch())
        return {};
    QString iso = t;
    // The pattern's four, two and two digits fix the separator at index 10. A space or t there
    // becomes the T that ISO parsing expects.
    iso[10] = u'T';
    // A lowercase z is made uppercase before the text goes to ISO parsing, as the T was.
    if (iso.endsWith(u'z'))
        iso.back() = u'Z';
    QDateTime d = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!d.isValid())
        return {};
    // Group 3 is the offset. Without one, the clock time is kept and read as Japan time, UTC+9,
    // rather than as local time or UTC.
    if (m.captured(3).isEmpty())
        d = QDateTime(d.date(), d.time(), Qt::OffsetFromUTC, JapanOffset);
    return d;
}

} // namespace HatenaAtom
