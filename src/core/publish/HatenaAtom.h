#pragma once

#include "core/publish/BlogTypes.h"
#include "core/view/BlogSyntax.h"

#include <QByteArrayView>
#include <vector>

// Hatena Blog's AtomPub documents (RFC 5023, with the blog's own elements) as bytes: the
// entry sent for a create or a replace, and readers for what the server answers. The
// readers go by namespace, never by prefix, and step over elements they do not know.
namespace HatenaAtom {

inline constexpr QStringView AtomNs = u"http://www.w3.org/2005/Atom";
inline constexpr QStringView AppNs = u"http://www.w3.org/2007/app";
inline constexpr QStringView HatenaNs = u"http://www.hatena.ne.jp/info/xmlns#";
inline constexpr QStringView HatenaBlogNs = u"http://www.hatena.ne.jp/info/xmlns#hatenablog";

// How the blog reads an entry's body. The blog's editing mode decides it, not the request;
// the server tells it in content/@type of the entries it returns.
using Syntax = BlogSyntax;
Syntax syntaxOf(QStringView contentType);

// An entry as the server keeps it. A replace (PUT) takes the whole entry, and what it leaves
// out is reset or removed, so this holds every field that must go back unchanged.
struct AtomEntry {
    QString id;        // atom:id, a tag: URI
    QUrl editUrl;      // rel="edit": where the entry is read, replaced and deleted
    QUrl alternateUrl; // rel="alternate": the public address (a draft's changes on each edit)
    QUrl previewUrl;   // rel="preview": a draft's share link
    QString title;
    QString authorName;
    QString content;     // the body's source exactly as stored, LF line breaks
    QString contentType; // the blog's editing mode for this entry; see syntaxOf
    QString summary;
    QDateTime updated;   // the entry's date, which the writer may set; keeps its offset
    QDateTime published; // the first publication (provisional on drafts)
    QDateTime edited;    // app:edited: the last change, whoever made it
    QStringList categories;
    bool draft = false;
    bool preview = false;   // a draft asks for a share link
    bool scheduled = false; // a draft goes public by itself at `updated`
    QString customUrl;      // the public address's last part, in place of the date
};

// The entry for a POST to the collection or a PUT to its edit address, in UTF-8 without a
// byte order mark. The draft, preview and schedule flags always go, since a flag left out
// means "no" (a draft would be published). `updated`, the author and the custom URL go only
// when set: left out, the server keeps what it has. The content type is the entry's own, or
// text/plain for a new one; the blog's mode decides how the body is read either way.
QByteArray entryXml(const AtomEntry& entry);

struct Collection {
    QUrl href;
    QString title;
    QStringList accept;
    QUrl categories; // an out-of-line category document, when the service names one
};
struct Service {
    QString title; // the blog's
    std::vector<Collection> collections;
};
// Addresses are resolved against `base`, the document's own; only http and https are kept.
BlogResult<Service> readService(QByteArrayView xml, const QUrl& base);

struct Feed {
    QString title;
    QString id;
    QUrl first;
    QUrl next; // present only while older entries remain
    QUrl alternate;
    std::vector<AtomEntry> entries;
};
BlogResult<Feed> readFeed(QByteArrayView xml, const QUrl& base);
BlogResult<AtomEntry> readEntry(QByteArrayView xml, const QUrl& base);

struct Categories {
    bool fixed = false; // only these may be used
    QStringList terms;
};
BlogResult<Categories> readCategories(QByteArrayView xml);

// What the Hatena readers and the client share: an error of `kind`. Addresses in a document
// are resolved by Web::webAddress, and error bodies read by Web::pageText.
BlogError failure(BlogError::Kind kind, const QString& detail = {});

// The blog's root endpoint from what the writer gave: the endpoint as the blog's settings
// show it (anything below it is cut off), or the blog's domain or address, from which it is
// built with `hatenaId`. Invalid when neither fits.
QUrl rootEndpoint(const QString& given, const QString& hatenaId);

// "2026-12-24T20:00:00+09:00": to the second, always with the offset, so that the server
// never has to guess a time zone.
QByteArray dateText(const QDateTime& time);
// An RFC 3339 date, with or without fractions. One without an offset is taken as Japan's
// time, the blog's own. Invalid when unreadable.
QDateTime readDate(QStringView text);

} // namespace HatenaAtom
