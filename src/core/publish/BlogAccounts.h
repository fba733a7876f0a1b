#pragma once

#include "core/publish/BlogTypes.h"

#include <optional>
#include <vector>

class ProfileStore;

// The writer's blog accounts, in a settings section of their own. The password is no part
// of it: the keyring keeps it under passwordKey().
//
// Each account has an ID of its own and its own keys; the list of IDs is read from the file
// again just before it is written, so two running copies that add or remove accounts keep
// each other's changes.
struct StoredAccount {
    QString id;
    QString name;
    BlogKind kind = BlogKind::WordPress;
    QUrl site;
    QString user;
    // Hosts to which the writer agreed to send the password over plain http.
    QStringList plainHttpHosts;
    // Hatena Blog: Basic in place of WSSE. Kept only for Hatena accounts.
    bool basicAuth = false;

    BlogAccount account(const QString& password) const;
    // The keyring entry's name: the kind, the user and the site, so that the entry still
    // finds its account after the account's name is changed.
    QString passwordKey() const;
};

namespace BlogAccounts {
std::vector<StoredAccount> load(const ProfileStore& store);
// Adds the account (an empty ID gets a new one) or writes over the one with its ID.
// Returns the account as stored, with its ID.
// With `asRead`, the account as this copy read it before the writer edited it, only the
// fields the writer changed are written, so that what another copy changed meanwhile in
// the others stays; an account another copy removed meanwhile comes back whole.
StoredAccount save(ProfileStore& store, StoredAccount account, const StoredAccount* asRead = nullptr);
void remove(ProfileStore& store, const QString& id);

// The kind's name in the settings file, and back; nothing for a name this copy does not
// know (an account another version made), which is then left alone rather than taken for
// another kind.
QString kindName(BlogKind kind);
std::optional<BlogKind> kindNamed(const QString& name);
} // namespace BlogAccounts
