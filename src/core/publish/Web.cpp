/*
 * Turns what a blog's site and server send back into things the publisher can use, and sets the
 * rules for addresses that carry a password. An API's address is found in a response's Link
 * headers or in a page's <link> elements, and both pass their raw reference through webAddress, so
 * only http and https results come out. The password and redirect checks work on the parsed QUrl
 * alone. pageText reduces an error page to a few readable lines. The two line-break converters map
 * a document's CR LF to the blog's LF and back.
 */
#include "core/publish/Web.h"

#include <QHash>
#include <QRegularExpression>

#include <limits>

namespace Web {
namespace {
// Only these five ASCII blanks count; a vertical tab or any non-ASCII space is kept as part of a
// name or value.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

QByteArrayView trimmed(QByteArrayView v)
{
    while (!v.isEmpty() && isSpace(v.front()))
        v = v.sliced(1);
    while (!v.isEmpty() && isSpace(v.back()))
        v.chop(1);
    return v;
}

// One pair of quotes comes off only when both ends hold the same quote, so "next" gives next while
// 'next" stays as written.
QByteArray unquoted(QByteArrayView v)
{
    v = trimmed(v);
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.sliced(1, v.size() - 2);
    return v.toByteArray();
}

// One link-value's parameters; true when one of its rel values is `rel`.
bool hasRel(QByteArrayView params, QByteArrayView rel)
{
    // Each parameter is split at its first '=', and a rel value is split at spaces, so rel="edit
    // alternate" matches either "edit" or "alternate".
    for (QByteArrayView p : QByteArray(params.toByteArray()).split(';')) {
        p = trimmed(p);
        const qsizetype eq = p.indexOf('=');
        if (eq < 0 || trimmed(p.first(eq)).compare("rel", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray& value : unquoted(p.sliced(eq + 1)).split(' '))
            if (QByteArrayView(value).compare(rel, Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

QUrl resolved(const QUrl& base, const QByteArray& reference)
{
    // Going through webAddress means a reference that resolves to any scheme but http or https
    // gives an empty address.
    return Web::webAddress(base, QString::fromUtf8(reference));
}

// HTML's character references in an attribute, the few that appear in addresses.
QByteArray htmlUnescaped(QByteArray v)
{
    // Only these three spellings of the ampersand are decoded; any other reference stays as
    // written.
    v.replace("&amp;", "&");
    v.replace("&#038;", "&");
    v.replace("&#38;", "&");
    return v;
}
} // namespace

QUrl webAddress(const QUrl& base, QStringView reference)
{
    const QUrl ref = QUrl(reference.trimmed().toString(), QUrl::TolerantMode);
    if (!ref.isValid() || ref.isEmpty())
        return {};
    const QUrl url = base.resolved(ref);
    if (url.scheme() != u"http" && url.scheme() != u"https")
        return {};
    return url;
}

QUrl linkHeaderTarget(const QList<QByteArray>& linkHeaders, QByteArrayView rel, const QUrl& base)
{
    for (const QByteArray& header : linkHeaders) {
        // Entries are separated by commas outside the <…> of their address.
        qsizetype i = 0;
        while (i < header.size()) {
            const qsizetype open = header.indexOf('<', i);
            if (open < 0)
                break;
            const qsizetype close = header.indexOf('>', open);
            if (close < 0)
                break;
            // The entry ends at the first comma outside double quotes, so a comma inside a quoted
            // parameter does not split it.
            qsizetype end = close + 1;
            bool quoted = false;
            while (end < header.size() && (quoted || header[end] != ',')) {
                if (header[end] == '"')
                    quoted = !quoted;
                ++end;
            }
            if (hasRel(QByteArrayView(header).sliced(close + 1, end - close - 1), rel))
                return resolved(base, header.sliced(open + 1, close - open - 1));
            // Skips the comma; when the scan reached the header's end, the loop stops and the next
            // header is tried.
            i = end + 1;
        }
    }
    return {};
}

QUrl htmlLinkTarget(QByteArrayView html, QByteArrayView rel, const QUrl& base)
{
    qsizetype i = 0;
    while (true) {
        const qsizetype lt = html.indexOf('<', i);
        // There must be room for four characters after '<' to compare with "link".
        if (lt < 0 || lt + 5 > html.size())
            return {};
        i = lt + 1;
        // The tag name must be exactly "link": a blank, a '/' or the page's end must follow, so
        // "<linkage" is passed over.
        if (html.sliced(lt + 1, 4).compare("link", Qt::CaseInsensitive) != 0 ||
            (lt + 5 < html.size() && !isSpace(html[lt + 5]) && html[lt + 5] != '/'))
            continue;
        // The element's attributes, up to its '>' outside quotes.
        QByteArray relValue, href;
        qsizetype p = lt + 5;
        while (p < html.size() && html[p] != '>') {
            // Slashes are skipped like blanks, so a self-closing "/>" ends the element normally.
            while (p < html.size() && (isSpace(html[p]) || html[p] == '/'))
                ++p;
            if (p < html.size() && html[p] == '>')
                break;
            const qsizetype nameStart = p;
            while (p < html.size() && !isSpace(html[p]) && html[p] != '=' && html[p] != '>' && html[p] != '/')
                ++p;
            const QByteArrayView name = html.sliced(nameStart, p - nameStart);
            while (p < html.size() && isSpace(html[p]))
                ++p;
            QByteArray value;
            if (p < html.size() && html[p] == '=') {
                ++p;
                while (p < html.size() && isSpace(html[p]))
                    ++p;
                if (p < html.size() && (html[p] == '"' || html[p] == '\'')) {
                    const char quote = html[p];
                    const qsizetype close = html.indexOf(quote, p + 1);
                    // An unclosed quote ends the whole search with no result, and no later element
                    // is looked at.
                    if (close < 0)
                        return {}; // the page ends inside the value
                    value = html.sliced(p + 1, close - p - 1).toByteArray();
                    p = close + 1;
                } else {
                    const qsizetype start = p;
                    while (p < html.size() && !isSpace(html[p]) && html[p] != '>')
                        ++p;
                    value = html.sliced(start, p - start).toByteArray();
                }
            } else if (name.isEmpty()) {
                // With no name and no '=', p would not move, so one character is stepped over to
                // keep the loop going.
                ++p; // a stray character: step over it
            }
            // A repeated rel or href keeps its last value.
            if (name.compare("rel", Qt::CaseInsensitive) == 0)
                relValue = value;
            else if (name.compare("href", Qt::CaseInsensitive) == 0)
                href = value;
        }
        if (p >= html.size())
            return {}; // the page ends inside the element
        i = p;
        // The rel value is split on runs of whitespace, so rel=" EditURI  alternate" matches
        // "edituri". A matching element with an empty href is passed over, and the search goes on
        // after its '>'.
        for (const QByteArray& r : relValue.simplified().split(' '))
            if (QByteArrayView(r).compare(rel, Qt::CaseInsensitive) == 0 && !href.isEmpty())
                return resolved(base, htmlUnescaped(href));
    }
}

QUrl siteFolder(const QUrl& site)
{
    QUrl url = site;
    url.setQuery(QString());
    url.setFragment(QString());
    if (!url.path().endsWith(u'/'))
        url.setPath(url.path() + u'/');
    return url;
}

bool isLoopback(const QUrl& url)
{
    const QString host = url.host();
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    // Qt Core has no address parser: the loopback forms are few enough to spell out.
    static const QRegularExpression v4(QStringLiteral("^(?:::ffff:)?127\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}$"),
                                       QRegularExpression::CaseInsensitiveOption);
    // The pattern also takes the IPv4-mapped form ::ffff:127.x.y.z. Its groups only have one to
    // three digits each; their size is not checked.
    return host == u"::1" || host == u"0:0:0:0:0:0:0:1" || v4.match(host).hasMatch();
}

TypedSite typedSite(const QString& text)
{
    TypedSite site;
    QString t = text.trimmed();
    // Blank text gives an empty address with both flags false.
    if (t.isEmpty())
        return site;
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (!scheme.match(t).hasMatch()) {
        site.bare = true;
        t.prepend(QStringLiteral("https://"));
    }
    site.url = QUrl(t, QUrl::TolerantMode);
    // The user name and password have fields of their own; in the address they would be
    // written to the settings file in the clear.
    site.hadUserInfo = !site.url.userInfo().isEmpty();
    // The user info is always cleared; hadUserInfo is left so the caller can tell the writer it
    // was dropped.
    site.url.setUserInfo(QString());
    return site;
}

bool hostListed(const QStringList& hosts, const QString& host)
{
    // An empty host is never listed, even when the list holds an empty entry.
    return !host.isEmpty() && hosts.contains(host, Qt::CaseInsensitive);
}

bool passwordMayGo(const QUrl& url, const QStringList& plainHttpHosts)
{
    if (url.scheme() == u"https")
        return true;
    // Plain http needs a loopback host or a listed one; any other scheme never carries the
    // password.
    return url.scheme() == u"http" && (isLoopback(url) || hostListed(plainHttpHosts, url.host()));
}

bool redirectAllowed(const QUrl& from, const QUrl& to, bool carriesPassword)
{
    if (to.scheme() != u"https" && to.scheme() != u"http")
        return false;
    if (from.scheme() == u"https" && to.scheme() == u"http")
        return false;
    if (!carriesPassword)
        return true;
    if (from.host().compare(to.host(), Qt::CaseInsensitive) != 0)
        return false;
    const int fromPort = from.port(from.scheme() == u"https" ? 443 : 80);
    const int toPort = to.port(to.scheme() == u"https" ? 443 : 80);
    // The same server, or the same host's https on its usual port.
    return (from.scheme() == to.scheme() && fromPort == toPort) || (to.scheme() == u"https" && toPort == 443);
}

QByteArray basicAuthorization(const QString& user, const QString& password)
{
    return "Basic " + (user + u':' + password).toUtf8().toBase64();
}

int uploadTimeoutMs(qint64 bodyBytes)
{
    // A body below zero counts as zero. 1 MiB gives 30000 + 1048576·1000/32768 = 62000 ms, and the
    // result is capped at the largest int.
    const qint64 ms = 30000 + qMax<qint64>(bodyBytes, 0) * 1000 / (32 * 1024);
    return int(qMin<qint64>(ms, std::numeric_limits<int>::max()));
}

namespace {
QString decodedReferences(const QString& text)
{
    // A reference is one of three forms: hex with up to six digits, decimal with up to seven, or a
    // name of two to eight letters. Names match in any case, and an unknown name stays as written.
    static const QRegularExpression reference(
        QStringLiteral("&(#[xX][0-9a-fA-F]{1,6}|#[0-9]{1,7}|[a-zA-Z]{2,8});"));
    static const QHash<QString, QString> named{
        {QStringLiteral("amp"), QStringLiteral("&")},  {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},   {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")}, {QStringLiteral("nbsp"), QStringLiteral(" ")}};
    QString out;
    qsizetype last = 0;
    for (QRegularExpressionMatchIterator it = reference.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1);
        QString replacement = m.captured(0);
        if (name.startsWith(u'#')) {
            bool ok = false;
            const uint code = name.startsWith(QStringLiteral("#x"), Qt::CaseInsensitive)
                                  ? name.mid(2).toUInt(&ok, 16)
                                  : name.mid(1).toUInt(&ok);
            // A zero, a surrogate or a value past the last code point leaves the reference as
            // written.
            if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF))
                replacement = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        } else if (const auto n = named.constFind(name.toLower()); n != named.cend()) {
            replacement = *n;
        }
        // The output is built from the text between matches plus each match's replacement, so
        // "&lt;b&gt;" gives "<b>".
        out += QStringView(text).sliced(last, m.capturedStart() - last);
        out += replacement;
        last = m.capturedEnd();
    }
    out += QStringView(text).sliced(last);
    return out;
}
} // namespace

QString pageText(QByteArrayView body, int maxLines)
{
    // An error page says what it has to say near its top.
    constexpr qsizetype MaxRead = 256 * 1024;
    constexpr qsizetype MaxLine = 200;
    // Only the first 256 KiB are decoded.
    QString text = QString::fromUtf8(body.first(qMin(body.size(), MaxRead)));
    static const QRegularExpression hidden(QStringLiteral("<(script|style)\\b.*?</\\1\\s*>|<!--.*?-->"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression block(
        QStringLiteral(
            "<(br|p|div|h[1-6]|li|tr|td|th|title|hr|center|pre|table|ul|ol|dt|dd|body|blockquote)\\b[^>]*>|"
            "</(p|div|h[1-6]|li|tr|title|center|pre|table|ul|ol|dt|dd|blockquote)\\s*>"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tag(QStringLiteral("</?[A-Za-z!?][^>]*>"));
    // This order matters. Scripts, styles and comments go first so their contents never show as
    // text. Block tags become line breaks before the other tags are dropped, so paragraphs stay on
    // separate lines. References are decoded last, so an escaped "&lt;p&gt;" stays text.
    text.remove(hidden);
    text.replace(block, QStringLiteral("\n"));
    text.remove(tag);
    text = decodedReferences(text);

    QStringList lines;
    for (const QString& raw : text.split(u'\n')) {
        QString line;
        for (const QChar c : raw)
            line += c.category() == QChar::Other_Control ? u' ' : c;
        line = line.simplified();
        // Only a line equal to the one just kept is dropped; a repeat further down stays.
        if (line.isEmpty() || (!lines.isEmpty() && lines.back() == line))
            continue;
        if (line.size() > MaxLine)
            line = line.left(line[MaxLine - 1].isHighSurrogate() ? MaxLine - 1 : MaxLine) + u'…';
        lines.append(line);
        // A maxLines of zero or less never matches the count, so every line is kept.
        if (lines.size() == maxLines)
            break;
    }
    return lines.join(u'\n');
}

QString toBlogText(const QString& documentText)
{
    QString text = documentText;
    // Only CR LF pairs change: "a\r\nb\rc" becomes "a\nb\rc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QString toDocumentText(const QString& blogText)
{
    QString text;
    // Leaves room for one added CR in every sixteen characters.
    text.reserve(blogText.size() + blogText.size() / 16);
    for (qsizetype i = 0; i < blogText.size(); ++i) {
        const QChar c = blogText[i];
        // A CR LF already present is copied as it is, so it does not become CR CR LF. A lone LF
        // becomes CR LF and a lone CR stays: "a\nb\r\nc" gives "a\r\nb\r\nc".
        if (c == u'\r' && i + 1 < blogText.size() && blogText[i + 1] == u'\n') {
            text += QStringLiteral("\r\n");
            ++i;
        } else if (c == u'\n') {
            text += QStringLiteral("\r\n");
        } else {
            text += c;
        }
    }
    return text;
}

} // namespace Web
