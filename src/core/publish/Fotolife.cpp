/*
 * Builds the Atom 0.3 entry that uploads a picture to Hatena Fotolife, reads the entry the server
 * answers with into a Picture, and turns a Picture into text for a post body. uploadXml writes a
 * title, the base64 content and an optional dc:subject folder. readPicture requires an Atom 0.3
 * entry as root and refuses a DTD. It keeps the syntax, image address, two links and title, and it
 * checks the rest of the document. isSyntax decides which syntax is kept, and markup chooses
 * between that syntax in brackets and an <img> tag.
 */
#include "core/publish/Fotolife.h"

#include "core/publish/Web.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace Fotolife {
namespace {
BlogError bad(const QString& why)
{
    return HatenaAtom::failure(BlogError::BadResponse, why);
}

// A file name or folder as element text: control characters have no place there.
QString printable(const QString& s)
{
    QString t;
    // Drops C0 controls (tab and line breaks included), DEL and Unicode noncharacters, so "a\nb"
    // is written as "ab".
    for (const QChar c : s)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f && !c.isNonCharacter())
            t += c;
    return t;
}

QString attributeEscaped(const QString& s)
{
    QString e = s.toHtmlEscaped();
    // toHtmlEscaped covers <, >, & and the double quote. Line breaks become character references,
    // so the attribute holds no literal break.
    e.replace(u'\n', QStringLiteral("&#10;"));
    e.replace(u'\r', QStringLiteral("&#13;"));
    return e;
}
} // namespace

QUrl postUrl()
{
    return QUrl(QStringLiteral("https://f.hatena.ne.jp/atom/post"));
}

QString blogFolder()
{
    return QStringLiteral("Hatena Blog");
}

QByteArray uploadXml(const QString& title, const QByteArray& mimeType, const QByteArray& data,
                     const QString& folder)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    const QString atom = Atom03Ns.toString();
    w.writeStartDocument();
    w.writeDefaultNamespace(atom);
    // The dc prefix is declared only when a dc:subject element will use it.
    if (!folder.isEmpty())
        w.writeNamespace(DcNs.toString(), QStringLiteral("dc"));
    w.writeStartElement(atom, QStringLiteral("entry"));
    w.writeTextElement(atom, QStringLiteral("title"), printable(title));
    w.writeStartElement(atom, QStringLiteral("content"));
    // Base64 mode marks the element text as the encoded bytes rather than readable content.
    w.writeAttribute(QStringLiteral("mode"), QStringLiteral("base64"));
    w.writeAttribute(QStringLiteral("type"), QString::fromLatin1(mimeType));
    w.writeCharacters(QString::fromLatin1(data.toBase64()));
    w.writeEndElement();
    if (!folder.isEmpty())
        w.writeTextElement(DcNs.toString(), QStringLiteral("subject"), printable(folder));
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

BlogResult<Picture> readPicture(QByteArrayView xml, const QUrl& base)
{
    QXmlStreamReader x(xml.toByteArray());
    bool rooted = false;
    Picture p;
    // The first start element decides. It must be an Atom 0.3 entry, and a DTD before it ends
    // reading with an error.
    while (!x.atEnd() && !rooted) {
        const QXmlStreamReader::TokenType t = x.readNext();
        if (t == QXmlStreamReader::DTD)
            return bad(QStringLiteral("a document type declaration"));
        if (t != QXmlStreamReader::StartElement)
            continue;
        if (x.namespaceUri() != Atom03Ns || x.name() != u"entry")
            return bad(QStringLiteral("not an Atom 0.3 entry: <%1>").arg(x.qualifiedName()));
        rooted = true;
    }
    // No root was found: the body held no start element, or it failed to parse first.
    if (!rooted)
        return bad(x.hasError() ? x.errorString() : QStringLiteral("no XML document"));
    while (x.readNextStartElement()) {
        const QString ns = x.namespaceUri().toString();
        const QString name = x.name().toString();
        if (ns == HatenaAtom::HatenaNs && name == u"syntax") {
            p.syntax = x.readElementText().trimmed();
        } else if (ns == HatenaAtom::HatenaNs && name == u"imageurl") {
            p.imageUrl = Web::webAddress(base, x.readElementText());
        } else if (ns == Atom03Ns && name == u"title") {
            p.title = x.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (ns == Atom03Ns && name == u"link") {
            const QXmlStreamAttributes a = x.attributes();
            const QUrl href = Web::webAddress(base, a.value(QLatin1String("href")));
            // Only these two rel values are kept. Links with any other rel are read and ignored.
            if (a.value(QLatin1String("rel")) == u"service.edit")
                p.editUrl = href;
            else if (a.value(QLatin1String("rel")) == u"alternate")
                p.pageUrl = href;
            x.skipCurrentElement();
        } else {
            x.skipCurrentElement();
        }
    }
    // Reading on after the entry checks that the rest is well-formed and holds no DTD.
    while (!x.atEnd() && !x.hasError())
        if (x.readNext() == QXmlStreamReader::DTD)
            return bad(QStringLiteral("a document type declaration"));
    if (x.hasError())
        return bad(x.errorString());
    // A syntax that is present must match isSyntax. The quoted value is cut to 100 characters to
    // bound the message.
    if (!p.syntax.isEmpty() && !isSyntax(p.syntax))
        return bad(QStringLiteral("an unknown picture syntax: %1").arg(p.syntax.left(100)));
    // Either one alone is enough for markup to produce text.
    if (p.syntax.isEmpty() && p.imageUrl.isEmpty())
        return bad(QStringLiteral("neither the picture's syntax nor its address"));
    return p;
}

bool isSyntax(const QString& syntax)
{
    // Anchored at both ends: "f:id:", an ID that starts with a letter, at least 14 digits with an
    // optional lowercase letter, then ":image". Any extra text fails.
    static const QRegularExpression form(
        QStringLiteral("^f:id:[A-Za-z][A-Za-z0-9_-]*:[0-9]{14,}[a-z]?:image$"));
    return form.match(syntax).hasMatch();
}

QString markup(HatenaAtom::Syntax mode, const Picture& picture, const QString& alt)
{
    const bool bracketed = mode == HatenaAtom::Syntax::Hatena || mode == HatenaAtom::Syntax::Markdown;
    // Brackets are used when the mode reads them and a syntax exists, and also when there is no
    // image address at all. A Picture from readPicture then has a syntax, since it needs one or
    // the other. Otherwise, including the Html and Unknown modes, an <img> tag is used.
    if ((bracketed && !picture.syntax.isEmpty()) || picture.imageUrl.isEmpty())
        return u'[' + picture.syntax + u']';
    // The address is fully percent-encoded before HTML escaping.
    return QStringLiteral("<img src=\"%1\" alt=\"%2\">")
        .arg(attributeEscaped(picture.imageUrl.toString(QUrl::FullyEncoded)), attributeEscaped(alt));
}

} // namespace Fotolife
