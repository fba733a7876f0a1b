/*
 * Keeps the link between a document and its post on a blog, either in the profile store or as one
 * line of text. fieldsOf and linkOf are the two directions of the same list of fields. remember
 * writes every field under keys built from a digest of the document's path, and also stores the
 * path itself; find reads the fields back only when that stored path matches. toText and fromText
 * carry the same field names as percent-encoded name=value pairs joined by '&'. forget writes a
 * default link over the fields and does not remove the keys.
 */
#include "core/publish/PostLinks.h"

#include "core/res/Strings.h"
#include "core/settings/ProfileStore.h"

#include <QCryptographicHash>
#include <QHash>
#include <functional>
#include <utility>
#include <vector>

namespace {
const QString Path = QStringLiteral("Path");
const QString Post = QStringLiteral("Post");
const QString Draft = QStringLiteral("Draft");

using Fields = std::vector<std::pair<QString, QString>>;

QString timeText(const QDateTime& time)
{
    // An invalid time is stored as empty text; a valid one as UTC with milliseconds.
    return time.isValid() ? time.toUTC().toString(Qt::ISODateWithMs) : QString();
}

QDateTime timeOf(const QString& text)
{
    // Empty or unreadable text gives an invalid time, which is returned as it is.
    QDateTime t = QDateTime::fromString(text, Qt::ISODate);
    if (t.isValid())
        t = t.toUTC();
    return t;
}

// Every field of a link by its key. A category's name may hold a comma; a tab it cannot.
Fields fieldsOf(const PostLink& link)
{
    // The order here is the order of the pairs in toText.
    return {
        {QStringLiteral("Account"), link.accountId},
        {QStringLiteral("Blog"), link.blog.toText()},
        {Post, link.postId},
        {QStringLiteral("Edit"), link.editAddress.toString(QUrl::FullyEncoded)},
        {QStringLiteral("Modified"), timeText(link.modified)},
        {QStringLiteral("Title"), link.title},
        {QStringLiteral("Link"), link.link},
        {QStringLiteral("Categories"), link.categories.join(u'\t')},
        {QStringLiteral("Tags"), link.tags},
        // Kept for a copy of the program from before statuses, which reads only this.
        {Draft, link.status == PostStatus::Draft || link.status == PostStatus::Pending ? QStringLiteral("1")
                                                                                       : QStringLiteral("0")},
        {QStringLiteral("Status"), postStatusName(link.status)},
        {QStringLiteral("Date"), timeText(link.date)},
        {QStringLiteral("Slug"), link.slug},
        {QStringLiteral("Excerpt"), link.excerpt},
        {QStringLiteral("Featured"), link.featuredPath},
        {QStringLiteral("FeaturedMedia"), link.featuredMediaId},
        {QStringLiteral("SentDigest"), link.sentDigest},
        {QStringLiteral("ReturnedDigest"), link.returnedDigest},
        {QStringLiteral("UnsettledAccount"), link.unsettled.accountId},
        {QStringLiteral("UnsettledBlog"), link.unsettled.blog.toText()},
        {QStringLiteral("UnsettledTitle"), link.unsettled.title},
        {QStringLiteral("UnsettledSince"), timeText(link.unsettled.started)},
    };
}

// `field` answers empty text for a key it lacks, so any field a record does not hold reads as
// empty.
PostLink linkOf(const std::function<QString(const QString&)>& field)
{
    PostLink link;
    link.accountId = field(QStringLiteral("Account"));
    link.blog = BlogIdentity::fromText(field(QStringLiteral("Blog")));
    link.postId = field(Post);
    // In strict mode, a stored address that is malformed gives an invalid QUrl instead of a
    // corrected one.
    link.editAddress = QUrl(field(QStringLiteral("Edit")), QUrl::StrictMode);
    link.modified = timeOf(field(QStringLiteral("Modified")));
    link.title = field(QStringLiteral("Title"));
    link.link = field(QStringLiteral("Link"));
    // Skipping empty parts makes an empty Categories field an empty list, not a list holding one
    // empty name.
    link.categories = field(QStringLiteral("Categories")).split(u'\t', Qt::SkipEmptyParts);
    link.tags = field(QStringLiteral("Tags"));
    // The fallback comes from the older Draft field: "0" means Publish, and anything else,
    // including a missing field, means Draft.
    link.status = postStatusOf(field(QStringLiteral("Status")),
                               field(Draft) == u"0" ? PostStatus::Publish : PostStatus::Draft);
    link.date = timeOf(field(QStringLiteral("Date")));
    link.slug = field(QStringLiteral("Slug"));
    link.excerpt = field(QStringLiteral("Excerpt"));
    link.featuredPath = field(QStringLiteral("Featured"));
    link.featuredMediaId = field(QStringLiteral("FeaturedMedia"));
    link.sentDigest = field(QStringLiteral("SentDigest"));
    link.returnedDigest = field(QStringLiteral("ReturnedDigest"));
    link.unsettled.accountId = field(QStringLiteral("UnsettledAccount"));
    link.unsettled.blog = BlogIdentity::fromText(field(QStringLiteral("UnsettledBlog")));
    link.unsettled.title = field(QStringLiteral("UnsettledTitle"));
    link.unsettled.started = timeOf(field(QStringLiteral("UnsettledSince")));
    return link;
}

QString section()
{
    return resString(Str::SectionPostLinks);
}

// A path may hold "=", ";" or "[" and any case, none of which an INI key keeps safely, so
// each document's keys begin with a digest of its path; the path itself is kept to check.
QString key(const QString& documentPath, const QString& field)
{
    const QByteArray digest = QCryptographicHash::hash(documentPath.toUtf8(), QCryptographicHash::Sha256);
    // The first 32 hex characters of the SHA-256, followed by the field name, for example "<32
    // hex>Title".
    return QString::fromLatin1(digest.toHex().left(32)) + field;
}

QString encoded(const QString& value)
{
    // Only unreserved characters stay as they are, so '&', '=' and '%' in a value cannot break the
    // pairs apart in fromText.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}
} // namespace

QString PostLink::shownId() const
{
    const QUrl url(postId);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return postId;
    const QString last = url.path().section(u'/', -1, -1, QString::SectionSkipEmpty);
    return last.isEmpty() ? postId : last;
}

namespace PostLinks {

QString fileName()
{
    return QStringLiteral("KumorialPosts.ini");
}

PostLink find(const ProfileStore& store, const QString& documentPath)
{
    const QString s = section();
    // The stored path must equal this one, which rules out both a missing record and another
    // document that shares the digest prefix.
    if (documentPath.isEmpty() || store.readString(s, key(documentPath, Path), QString()) != documentPath)
        return {};
    return linkOf(
        [&](const QString& field) { return store.readString(s, key(documentPath, field), QString()); });
}

void remember(ProfileStore& store, const QString& documentPath, const PostLink& link)
{
    if (documentPath.isEmpty())
        return;
    const QString s = section();
    ProfileStore::Batch batch(store);
    store.writeString(s, key(documentPath, Path), documentPath);
    // Empty values are written too, so fields left over from an earlier link are overwritten.
    for (const auto& [field, value] : fieldsOf(link))
        store.writeString(s, key(documentPath, field), value);
}

void forget(ProfileStore& store, const QString& documentPath)
{
    // The path stays stored, so a later find reads a link holding only a default link's values.
    remember(store, documentPath, PostLink{});
}

QString toText(const PostLink& link)
{
    if (link.empty())
        return {};
    QStringList parts;
    // Empty values are left out. A title "A&B" becomes "Title=A%26B".
    for (const auto& [name, value] : fieldsOf(link))
        if (!value.isEmpty())
            parts.append(name + u'=' + encoded(value));
    return parts.join(u'&');
}

PostLink fromText(const QString& text)
{
    QHash<QString, QString> fields;
    for (const QString& part : text.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(u'=');
        // A part with no name before '=' is ignored; when a name repeats, the later value replaces
        // the earlier one.
        if (eq > 0)
            fields.insert(part.left(eq), QUrl::fromPercentEncoding(part.mid(eq + 1).toLatin1()));
    }
    const PostLink link = linkOf([&](const QString& field) { return fields.value(field); });
    // A link that reads as empty comes back as a default one.
    return link.empty() ? PostLink{} : link;
}

} // namespace PostLinks
