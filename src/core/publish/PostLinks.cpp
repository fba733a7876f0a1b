#include "core/publish/PostLinks.h"

#include "core/res/Strings.h"
#include "core/settings/ProfileStore.h"

#include <QCryptographicHash>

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

} // namespace PostLinks
