#include "core/publish/BlogAccounts.h"

#include "core/res/Strings.h"
#include "core/settings/ProfileStore.h"

#include <QRandomGenerator>

namespace {
const QString Ids = QStringLiteral("Accounts");
const QString Name = QStringLiteral("Name");
const QString Kind = QStringLiteral("Kind");
const QString Site = QStringLiteral("Site");
const QString User = QStringLiteral("User");
const QString PlainHttp = QStringLiteral("PlainHttp");

QString section()
{
    return resString(Str::SectionBlogAccounts);
}

// "Account<id><field>": the keys of one account.
QString key(const QString& id, const QString& field)
{
    return QStringLiteral("Account") + id + field;
}

QStringList readIds(const ProfileStore& store)
{
    QStringList ids;
    for (const QString& id : store.readString(section(), Ids, QString()).split(u',', Qt::SkipEmptyParts))
        if (!ids.contains(id.trimmed()))
            ids.append(id.trimmed());
    return ids;
}

QString newId(const QStringList& taken)
{
    QString id;
    do
        id = QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, u'0');
    while (taken.contains(id));
    return id;
}
} // namespace

BlogAccount StoredAccount::account(const QString& password) const
{
    BlogAccount a;
    a.kind = kind;
    a.site = site;
    a.user = user;
    a.password = password;
    a.plainHttpConsent = plainHttpConsent;
    return a;
}

QString StoredAccount::passwordKey() const
{
    return BlogAccounts::kindName(kind) + u' ' + user + u'@' + site.toString(QUrl::FullyEncoded);
}

namespace BlogAccounts {

QString kindName(BlogKind kind)
{
    return kind == BlogKind::XmlRpc ? QStringLiteral("xmlrpc") : QStringLiteral("wordpress");
}

std::vector<StoredAccount> load(const ProfileStore& store)
{
    std::vector<StoredAccount> accounts;
    const QString s = section();
    for (const QString& id : readIds(store)) {
        StoredAccount a;
        a.id = id;
        a.name = store.readString(s, key(id, Name), QString());
        a.kind = store.readString(s, key(id, Kind), QString()) == kindName(BlogKind::XmlRpc)
                     ? BlogKind::XmlRpc
                     : BlogKind::WordPress;
        a.site = QUrl(store.readString(s, key(id, Site), QString()));
        a.user = store.readString(s, key(id, User), QString());
        a.plainHttpConsent = store.readInt(s, key(id, PlainHttp), 0) != 0;
        if (a.site.isValid() && !a.site.isEmpty())
            accounts.push_back(a);
    }
    return accounts;
}

StoredAccount save(ProfileStore& store, StoredAccount account)
{
    const QString s = section();
    ProfileStore::Batch batch(store);
    QStringList ids = readIds(store);
    if (account.id.isEmpty())
        account.id = newId(ids);
    store.writeString(s, key(account.id, Name), account.name);
    store.writeString(s, key(account.id, Kind), kindName(account.kind));
    store.writeString(s, key(account.id, Site), account.site.toString(QUrl::FullyEncoded));
    store.writeString(s, key(account.id, User), account.user);
    store.writeInt(s, key(account.id, PlainHttp), account.plainHttpConsent ? 1 : 0);
    if (!ids.contains(account.id)) {
        ids.append(account.id);
        store.writeString(s, Ids, ids.join(u','));
    }
    return account;
}

void remove(ProfileStore& store, const QString& id)
{
    const QString s = section();
    ProfileStore::Batch batch(store);
    QStringList ids = readIds(store);
    if (ids.removeAll(id) == 0)
        return;
    store.writeString(s, Ids, ids.join(u','));
    for (const QString& field : {Name, Kind, Site, User})
        store.writeString(s, key(id, field), QString());
    store.writeInt(s, key(id, PlainHttp), 0);
}

} // namespace BlogAccounts
