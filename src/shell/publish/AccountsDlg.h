#pragma once

#include "core/publish/BlogAccounts.h"
#include "shell/dialogs/DialogBuilder.h"

#include <functional>

class BlogWorker;
class PasswordStore;
class ProfileStore;
class QComboBox;
class QListWidget;

// Logs in with an account and answers with the blog's name, or with the Japanese
// message of what went wrong; `ok` tells which.
using ConnectionTest =
    std::function<void(const BlogAccount& account, std::function<void(bool ok, QString text)> done)>;

// One account: name, kind, site, user and password, with a connection test.
//
// OK checks the site before it is kept: a bare host name is tried over https first, and
// plain http is used only when the writer agrees; a password goes over plain http only to
// hosts the writer agreed to, the API's host included when it is found on another host.
// While that check is under way, the dialog stays open and says so.
class AccountDlg : public TemplateDialog {
    Q_OBJECT
public:
    AccountDlg(ConnectionTest test, QWidget* parent = nullptr);
    ~AccountDlg() override;

    StoredAccount account;
    // Empty on OK: the password stays as it is (for an account being edited).
    QString password;
    bool editing = false;

    QComboBox* kindBox = nullptr;
    QComboBox* authBox = nullptr;
    BlogKind kind() const;
    // The account as the controls now describe it.
    StoredAccount entered() const;

    void accept() override;
    // A check of the site, begun by OK, is under way.
    bool checking() const { return checkRunning; }

protected:
    void initDialog() override;

private:
    void kindChosen();
    void runTest();
    // The steps of OK: https for a bare host, the site's consent, the API's host.
    void tryHttps(StoredAccount a);
    void agreeToSite(StoredAccount a, bool agreed);
    void checkApiHost(StoredAccount a);
    void finish(const StoredAccount& a);
    // A Hatena Blog account goes over https (or to this computer) and needs no API to find.
    void acceptHatena(StoredAccount a);
    void setChecking(bool on);

    ConnectionTest test;
    QStringList labels;
    int testsRun = 0;
    std::unique_ptr<BlogWorker> checker;
    bool checkRunning = false;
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
