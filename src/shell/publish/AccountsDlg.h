#pragma once

#include "core/publish/BlogAccounts.h"
#include "shell/dialogs/DialogBuilder.h"

#include <functional>

class PasswordStore;
class ProfileStore;
class QComboBox;
class QListWidget;

// Logs in with an account and answers with the blog's name, or with the Japanese
// message of what went wrong; `ok` tells which.
using ConnectionTest =
    std::function<void(const BlogAccount& account, std::function<void(bool ok, QString text)> done)>;

// One account: name, kind, site, user and password, with a connection test.
class AccountDlg : public TemplateDialog {
    Q_OBJECT
public:
    AccountDlg(ConnectionTest test, QWidget* parent = nullptr);

    StoredAccount account;
    // Empty on OK: the password stays as it is (for an account being edited).
    QString password;
    bool editing = false;

    QComboBox* kindBox = nullptr;
    // The account as the controls now describe it.
    StoredAccount entered() const;

    void accept() override;

protected:
    void initDialog() override;

private:
    void kindChosen();
    void runTest();

    ConnectionTest test;
    int testsRun = 0;
};

// The list of accounts: add, edit and remove. Changes are written at once, each after
// reading the section afresh; passwords go to the keyring, never into a file.
class AccountsDlg : public TemplateDialog {
    Q_OBJECT
public:
    AccountsDlg(ProfileStore& store, PasswordStore& passwords, ConnectionTest test,
                QWidget* parent = nullptr);

    QListWidget* list = nullptr;

Q_SIGNALS:
    // A password went to the keyring (or into memory for the run), or nothing was to go.
    void passwordStored();

protected:
    void initDialog() override;

private:
    void reload(const QString& selectId = {});
    void add();
    void edit();
    void removeChosen();
    // Puts the password under the account's key, moving the old entry when the key changed:
    // the old one goes only once the new one is written. The keyring answers later.
    void storePassword(const StoredAccount& before, const StoredAccount& after, const QString& password);

    ProfileStore& store;
    PasswordStore& passwords;
    ConnectionTest test;
    std::vector<StoredAccount> accounts;
};
