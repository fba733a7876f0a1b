#include "core/publish/PostLinks.h"

#include "core/res/Strings.h"
#include "core/settings/ProfileStore.h"

#include <QCryptographicHash>
#include <QHash>
#include <QUrl>
#include <utility>

namespace {
const QString Path = QStringLiteral("Path");
const QString Account = QStringLiteral("Account");
const QString Post = QStringLiteral("Post");
const QString Modified = QStringLiteral("Modified");
const QString Title = QStringLiteral("Title");
const QString Link = QStringLiteral("Link");
const QString Categories = QStringLiteral("Categories");
const QString Tags = QStringLiteral("Tags");
const QString Draft = QStringLiteral("Draft");

QString section()
{
    return resString(Str::SectionPostLinks);
}

// A path may hold "=", ";" or "[" and any case, none of which an INI key keeps safely, so
// each document's keys begin with a digest of its path; the path itself is kept to check.
QString key(const QString& documentPath, const QString& field)
{
    const QByteArray digest = QCryptographicHash::hash(documentPath.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex().left(32)) + field;
}
} // namespace

namespace PostLinks {

QString fileName()
{
    return QStringLiteral("KumorialPosts.ini");
}

PostLink find(const ProfileStore& store, const QString& documentPath)
{
    PostLink link;
    const QString s = section();
    if (documentPath.isEmpty() || store.readString(s, key(documentPath, Path), QString()) != documentPath)
        return link;
    link.accountId = store.readString(s, key(documentPath, Account), QString());
    link.postId = store.readString(s, key(documentPath, Post), QString());
    link.modified =
        QDateTime::fromString(store.readString(s, key(documentPath, Modified), QString()), Qt::ISODate);
    link.title = store.readString(s, key(documentPath, Title), QString());
    link.link = store.readString(s, key(documentPath, Link), QString());
    // A category's name may hold a comma; a tab it cannot.
    link.categories =
        store.readString(s, key(documentPath, Categories), QString()).split(u'\t', Qt::SkipEmptyParts);
    link.tags = store.readString(s, key(documentPath, Tags), QString());
    link.draft = store.readInt(s, key(documentPath, Draft), 1) != 0;
    return link;
}

void remember(ProfileStore& store, const QString& documentPath, const PostLink& link)
{
    if (documentPath.isEmpty())
        return;
    const QString s = section();
    ProfileStore::Batch batch(store);
    store.writeString(s, key(documentPath, Path), documentPath);
    store.writeString(s, key(documentPath, Account), link.accountId);
    store.writeString(s, key(documentPath, Post), link.postId);
    store.writeString(s, key(documentPath, Modified), link.modified.toUTC().toString(Qt::ISODateWithMs));
    store.writeString(s, key(documentPath, Title), link.title);
    store.writeString(s, key(documentPath, Link), link.link);
    store.writeString(s, key(documentPath, Categories), link.categories.join(u'\t'));
    store.writeString(s, key(documentPath, Tags), link.tags);
    store.writeInt(s, key(documentPath, Draft), link.draft ? 1 : 0);
}

void forget(ProfileStore& store, const QString& documentPath)
{
    remember(store, documentPath, PostLink{});
}

namespace {
QString encoded(const QString& value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}
} // namespace

QString toText(const PostLink& link)
{
    if (!link.linked())
        return {};
    const std::pair<QString, QString> fields[] = {
        {Account, link.accountId},
        {Post, link.postId},
        {Modified, link.modified.toUTC().toString(Qt::ISODateWithMs)},
        {Title, link.title},
        {Link, link.link},
        {Categories, link.categories.join(u'\t')},
        {Tags, link.tags},
        {Draft, link.draft ? QStringLiteral("1") : QStringLiteral("0")},
    };
    QStringList parts;
    for (const auto& [name, value] : fields)
        parts.append(name + u'=' + encoded(value));
    return parts.join(u'&');
}

PostLink fromText(const QString& text)
{
    QHash<QString, QString> fields;
    for (const QString& part : text.split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq > 0)
            fields.insert(part.left(eq), QUrl::fromPercentEncoding(part.mid(eq + 1).toLatin1()));
    }
    PostLink link;
    link.postId = fields.value(Post);
    if (!link.linked())
        return {};
    link.accountId = fields.value(Account);
    link.modified = QDateTime::fromString(fields.value(Modified), Qt::ISODate);
    link.title = fields.value(Title);
    link.link = fields.value(Link);
    link.categories = fields.value(Categories).split(u'\t', Qt::SkipEmptyParts);
    link.tags = fields.value(Tags);
    link.draft = fields.value(Draft) != u"0";
    return link;
}

} // namespace PostLinks
