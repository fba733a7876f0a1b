/*
 * Stores blog accounts in one settings section: each account sits under keys made of "Account",
 * its ID and a field name, and a comma-separated ID list sits under Accounts. load reads that list
 * and keeps only the accounts whose kind is known and whose site is a valid, non-empty address.
 * save and remove run inside a ProfileStore::Batch and read the ID list from the store again just
 * before writing it back. save writes only the fields that changed when it is given the account as
 * it was read, then reads the account back from the store.
 */
#include "core/publish/BlogAccounts.h"

#include "core/publish/Web.h"

#include "core/res/Strings.h"
#include "core/settings/ProfileStore.h"

#include <QRandomGenerator>

namespace {
const QString Ids = QStringLiteral("Accounts");
const QString Name = QStringLiteral("Name");
const QString Kind = QStringLiteral("Kind");
const QString Site = QStringLiteral("Site");
const QString User = QStringLiteral("User");
// The consent for the site's host alone, as copies before the host list wrote it.
const QString PlainHttp = QStringLiteral("PlainHttp");
// A comma-separated host list; read() also adds the site's host to it when the older PlainHttp
// flag is nonzero.
const QString PlainHttpHosts = QStringLiteral("PlainHttpHosts");
// Hatena accounts only: "basic" or "wsse".
const QString Auth = QStringLiteral("Auth");
// read() takes any stored Auth value other than "basic", an empty one included, as WSSE.
const QString AuthBasic = QStringLiteral("basic");
const QString AuthWsse = QStringLiteral("wsse");

QString section()
{
    return resString(Str::SectionBlogAccounts);
}

// "Account<id><field>": the keys of one account.
QString key(const QString& id, const QString& field)
{
    return QStringLiteral("Account") + id + field;
}

// Entries are trimmed and kept once, in first-seen order, and empty ones are dropped: "a, b,,a"
// gives [a, b].
QStringList readIds(const ProfileStore& store)
{
    QStringList ids;
    for (const QString& id : store.readString(section(), Ids, QString()).split(u',', Qt::SkipEmptyParts))
        if (!ids.contains(id.trimmed()))
            ids.append(id.trimmed());
    return ids;
}

// Nothing for an account of a kind this copy does not know.
std::optional<StoredAccount> read(const ProfileStore& store, const QString& id)
{
    const QString s = section();
    StoredAccount a;
    a.id = id;
    a.name = store.readString(s, key(id, Name), QString());
    // The name is read before the kind is checked, but an unknown kind still discards the whole
    // account.
    const std::optional<BlogKind> kind =
        BlogAccounts::kindNamed(store.readString(s, key(id, Kind), QString()));
    if (!kind)
        return std::nullopt;
    a.kind = *kind;
    // basicAuth is read only for Hatena accounts; every other kind keeps false.
    if (a.kind == BlogKind::Hatena)
        a.basicAuth = store.readString(s, key(id, Auth), QString()) == AuthBasic;
    a.site = QUrl(store.readString(s, key(id, Site), QString()));
    a.user = store.readString(s, key(id, User), QString());
    // Hosts are trimmed and added once, with duplicates judged by Web::hostListed.
    for (const QString& host :
         store.readString(s, key(id, PlainHttpHosts), QString()).split(u',', Qt::SkipEmptyParts))
        if (!Web::hostListed(a.plainHttpHosts, host.trimmed()))
            a.plainHttpHosts.append(host.trimmed());
    // Migrates the older per-account flag: a nonzero PlainHttp adds the site's host unless it is
    // already listed.
    if (store.readInt(s, key(id, PlainHttp), 0) != 0 && !Web::hostListed(a.plainHttpHosts, a.site.host()))
        a.plainHttpHosts.append(a.site.host());
    return a;
}

// A random 32-bit value in hex, zero-padded to eight digits (0x1a2b gives "00001a2b"), drawn again
// until it matches no taken ID.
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
    a.plainHttpHosts = plainHttpHosts;
    // Basic auth passes through only for Hatena, even if a non-Hatena account has the flag set.
    a.basicAuth = kind == BlogKind::Hatena && basicAuth;
    return a;
}

QString StoredAccount::passwordKey() const
{
    // Kind name, a space, the user, '@' and the fully encoded site address; the account's display
    // name is not part of it.
    return BlogAccounts::kindName(kind) + u' ' + user + u'@' + site.toString(QUrl::FullyEncoded);
}

namespace BlogAccounts {

QString kindName(BlogKind kind)
{
    switch (kind) {
    case BlogKind::XmlRpc:
        return QStringLiteral("xmlrpc");
    case BlogKind::Hatena:
        return QStringLiteral("hatena");
    case BlogKind::WordPress:
        break;
    }
    // WordPress leaves the switch and takes this return, which is also what any value outside the
    // listed cases gets.
    return QStringLiteral("wordpress");
}

std::optional<BlogKind> kindNamed(const QString& name)
{
    // Accounts from before there were kinds have none: WordPress was the only one.
    if (name.isEmpty())
        return BlogKind::WordPress;
    for (const BlogKind kind : {BlogKind::WordPress, BlogKind::XmlRpc, BlogKind::Hatena})
        if (name == kindName(kind))
            return kind;
    return std::nullopt;
}

std::vector<StoredAccount> load(const ProfileStore& store)
{
    std::vector<StoredAccount> accounts;
    for (const QString& id : readIds(store)) {
        const std::optional<StoredAccount> a = read(store, id);
        // Accounts skipped here stay in the file; only the returned list leaves them out.
        if (a && a->site.isValid() && !a->site.isEmpty())
            accounts.push_back(*a);
    }
    return accounts;
}

StoredAccount save(ProfileStore& store, StoredAccount account, const StoredAccount* asRead)
{
    const QString s = section();
    // Never a user name or password in the address: the settings file is no place for them.
    account.site.setUserInfo(QString());
    ProfileStore::Batch batch(store);
    // The ID list is read fresh inside the batch, so the list written at the end builds on the
    // file's current contents.
    QStringList ids = readIds(store);
    if (account.id.isEmpty())
        account.id = newId(ids);
    const bool listed = ids.contains(account.id);
    // The account is written in full when its ID is not in the list, when no earlier read is
    // given, or when that read has another ID. Otherwise put writes a field only where it differs
    // from asRead, so an unchanged name leaves another copy's edit in place.
    const bool whole = !listed || !asRead || asRead->id != account.id;
    const auto put = [&](const QString& field, const QString& value, const QString& before) {
        if (whole || value != before)
            store.writeString(s, key(account.id, field), value);
    };
    // A blank account stands in for the missing read; in that case whole is already true, so it
    // only feeds the comparisons.
    const StoredAccount none;
    const StoredAccount& before = asRead ? *asRead : none;
    put(Name, account.name, before.name);
    put(Kind, kindName(account.kind), kindName(before.kind));
    put(Site, account.site.toString(QUrl::FullyEncoded), before.site.toString(QUrl::FullyEncoded));
    put(User, account.user, before.user);
    const auto siteConsent = [](const StoredAccount& a) {
        return Web::hostListed(a.plainHttpHosts, a.site.host()) ? QStringLiteral("1") : QStringLiteral("0");
    };
    put(PlainHttpHosts, account.plainHttpHosts.join(u','), before.plainHttpHosts.join(u','));
    // The older flag is kept in step as "1" or "0", according to whether the site's host is in the
    // list.
    put(PlainHttp, siteConsent(account), siteConsent(before));
    const auto auth = [](const StoredAccount& a) { return a.basicAuth ? AuthBasic : AuthWsse; };
    // Auth is written only for Hatena. When the earlier read was of another kind, the previous
    // value counts as empty, so switching to Hatena writes it.
    if (account.kind == BlogKind::Hatena)
        put(Auth, auth(account), before.kind == BlogKind::Hatena ? auth(before) : QString());
    // The ID list is written after the fields and only when the ID is new.
    if (!listed) {
        ids.append(account.id);
        store.writeString(s, Ids, ids.join(u','));
    }
    // As the file now holds it, with what another copy changed.
    return read(store, account.id).value_or(account);
}

void remove(ProfileStore& store, const QString& id)
{
    const QString s = section();
    ProfileStore::Batch batch(store);
    QStringList ids = readIds(store);
    // An ID that is not in the list writes nothing at all.
    if (ids.removeAll(id) == 0)
        return;
    store.writeString(s, Ids, ids.join(u','));
    // The fields are cleared by writing empty values, and PlainHttp is reset to 0; Auth is cleared
    // only when it holds something.
    for (const QString& field : {Name, Kind, Site, User, PlainHttpHosts})
        store.writeString(s, key(id, field), QString());
    store.writeInt(s, key(id, PlainHttp), 0);
    if (!store.readString(s, key(id, Auth), QString()).isEmpty())
        store.writeString(s, key(id, Auth), QString());
}

} // namespace BlogAccounts
