/*
 * Implements two dialogs for blog accounts: AccountDlg edits one account and AccountsDlg lists the
 * stored ones. AccountsDlg opens AccountDlg from add and edit, saves its account through
 * BlogAccounts into the profile store, then passes the typed password to storePassword, which
 * writes it to the PasswordStore asynchronously. AccountDlg's OK runs a chain: accept validates,
 * then tryHttps for a bare host, agreeToSite for plain-http consent, checkApiHost for the
 * discovered API's host, and finish. The network steps run on a BlogWorker made by setChecking,
 * and every asynchronous callback holds a QPointer so it does nothing once the dialog is gone.
 */
#include "shell/publish/AccountsDlg.h"

#include "core/publish/HatenaAtom.h"
#include "core/publish/Web.h"
#include "core/res/ControlIds.h"
#include "core/res/Strings.h"
#include "shell/publish/BlogWorker.h"
#include "shell/publish/PasswordStore.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

AccountDlg::AccountDlg(ConnectionTest connectionTest, QWidget* parent)
    : TemplateDialog(DialogTemplates::BlogAccount, parent), test(std::move(connectionTest))
{
    // The item order matters: indices 0, 1 and 2 mean WordPress, XML-RPC and Hatena, both in
    // kind() and in initDialog's reverse mapping.
    kindBox = controlAs<QComboBox>(ControlIds::AccountKind);
    kindBox->addItem(QStringLiteral("WordPress"));
    kindBox->addItem(QStringLiteral("XML-RPC (MetaWeblog)"));
    kindBox->addItem(resString(Str::AccountKindHatena));
    // Index 1 means Basic; entered() reads this box only for Hatena.
    authBox = controlAs<QComboBox>(ControlIds::AccountAuth);
    authBox->addItem(resString(Str::AccountAuthWsse));
    authBox->addItem(resString(Str::AccountAuthBasic));
    // The template's labels, for the kinds that use them.
    for (const int id :
         {ControlIds::AccountSiteLabel, ControlIds::AccountUserLabel, ControlIds::AccountPasswordLabel})
        labels.append(controlText(id));
    connect(controlAs<QPushButton>(ControlIds::AccountTest), &QPushButton::clicked, this,
            &AccountDlg::runTest);
}

AccountDlg::~AccountDlg() = default;

void AccountDlg::initDialog()
{
    // The caller sets account, password and editing before exec; this copies them into the
    // controls.
    setControlText(ControlIds::AccountName, account.name);
    setControlText(ControlIds::AccountSite, account.site.toDisplayString());
    // The endpoint names the owner; the owner's field is for building one from a domain.
    setControlText(ControlIds::AccountOwner, QString());
    setControlText(ControlIds::AccountUser, account.user);
    setControlText(ControlIds::AccountPassword, password);
    // When editing, the field starts empty, and an empty field on OK leaves password empty, which
    // storePassword takes as "keep the stored one".
    if (editing)
        controlAs<QLineEdit>(ControlIds::AccountPassword)->setPlaceholderText(QStringLiteral("(変更しない)"));
    kindBox->setCurrentIndex(account.kind == BlogKind::Hatena ? 2 : account.kind == BlogKind::XmlRpc ? 1 : 0);
    authBox->setCurrentIndex(account.basicAuth ? 1 : 0);
    // Connected after the index is set, and kindChosen is called once directly, because setting
    // index 0 on a box already at 0 emits no change signal.
    connect(kindBox, &QComboBox::currentIndexChanged, this, &AccountDlg::kindChosen);
    kindChosen();
}

BlogKind AccountDlg::kind() const
{
    // Any other index, including -1 for no item, counts as WordPress.
    switch (kindBox->currentIndex()) {
    case 1:
        return BlogKind::XmlRpc;
    case 2:
        return BlogKind::Hatena;
    default:
        return BlogKind::WordPress;
    }
}

void AccountDlg::kindChosen()
{
    const BlogKind k = kind();
    const bool hatena = k == BlogKind::Hatena;
    setControlText(ControlIds::AccountNote, resString(hatena                  ? Str::AccountHatenaNote
                                                      : k == BlogKind::XmlRpc ? Str::AccountXmlRpcNote
                                                                              : Str::AccountWordPressNote));
    // labels holds the template texts read in the constructor, so switching back from Hatena
    // restores them; value() yields an empty string for a missing entry.
    setControlText(ControlIds::AccountSiteLabel,
                   hatena ? resString(Str::AccountHatenaEndpoint) : labels.value(0));
    setControlText(ControlIds::AccountUserLabel, hatena ? resString(Str::AccountHatenaId) : labels.value(1));
    setControlText(ControlIds::AccountPasswordLabel,
                   hatena ? resString(Str::AccountHatenaKey) : labels.value(2));
    for (const int id : {ControlIds::AccountOwnerLabel, ControlIds::AccountOwner,
                         ControlIds::AccountAuthLabel, ControlIds::AccountAuth})
        control(id)->setVisible(hatena);
}

StoredAccount AccountDlg::entered() const
{
    // Starting from the stored account keeps fields the form does not show, such as id and
    // plainHttpHosts.
    StoredAccount a = account;
    a.name = controlText(ControlIds::AccountName).trimmed();
    a.kind = kind();
    a.user = controlText(ControlIds::AccountUser).trimmed();
    // Basic authentication is false for every kind but Hatena, whatever authBox shows.
    a.basicAuth = a.kind == BlogKind::Hatena && authBox->currentIndex() == 1;
    if (a.kind == BlogKind::Hatena) {
        // The endpoint as the blog's settings show it, or built from the blog's domain with
        // the owner's ID: a member signs in as themselves on the owner's blog.
        const QString owner = controlText(ControlIds::AccountOwner).trimmed();
        // With the owner field empty the user's own ID is used as owner; runTest and acceptHatena
        // treat an empty result as a bad endpoint.
        a.site =
            HatenaAtom::rootEndpoint(controlText(ControlIds::AccountSite), owner.isEmpty() ? a.user : owner);
    } else {
        a.site = Web::typedSite(controlText(ControlIds::AccountSite)).url;
    }
    return a;
}

void AccountDlg::runTest()
{
    // Without a test function the button does nothing.
    if (!test)
        return;
    // A site typed with user information is refused before anything is sent.
    if (Web::typedSite(controlText(ControlIds::AccountSite)).hadUserInfo) {
        setControlText(ControlIds::AccountTestResult, resString(Str::AccountSiteHasUserInfo));
        return;
    }
    if (kind() == BlogKind::Hatena && entered().site.isEmpty()) {
        setControlText(ControlIds::AccountTestResult, resString(Str::AccountHatenaBadEndpoint));
        return;
    }
    // An empty field falls back to the stored password, so an edited account can be tested without
    // retyping it.
    QString typed = controlText(ControlIds::AccountPassword);
    if (typed.isEmpty())
        typed = password;
    setControlText(ControlIds::AccountTestResult, resString(Str::AccountTesting));
    // Each click gets a new number: after two clicks testsRun is 2, so the first test's answer,
    // arriving late, is dropped.
    const int run = ++testsRun;
    QPointer<AccountDlg> self(this);
    // The ok flag is ignored; the text is shown either way.
    test(entered().account(typed), [self, run](bool, const QString& text) {
        // Only the last test's answer counts, and none after the dialog is gone.
        if (self && run == self->testsRun)
            self->setControlText(ControlIds::AccountTestResult, text);
    });
}

void AccountDlg::accept()
{
    // A second OK while a check runs is ignored.
    if (checkRunning)
        return;
    const Web::TypedSite typed = Web::typedSite(controlText(ControlIds::AccountSite));
    if (typed.hadUserInfo) {
        QMessageBox::warning(this, resString(Str::AppTitle), resString(Str::AccountSiteHasUserInfo));
        return;
    }
    const StoredAccount a = entered();
    if (a.kind == BlogKind::Hatena) {
        acceptHatena(a);
        return;
    }
    // Both a web scheme and a host are needed, so an ftp address or one with no host counts as
    // incomplete.
    const bool web = (a.site.scheme() == u"http" || a.site.scheme() == u"https") && !a.site.host().isEmpty();
    if (a.name.isEmpty() || !a.site.isValid() || !web || a.user.isEmpty()) {
        QMessageBox::warning(this, resString(Str::AppTitle), resString(Str::AccountIncomplete));
        return;
    }
    // Only a bare host is tried over https first; a typed scheme goes straight to the consent step
    // with no prior agreement.
    if (typed.bare)
        tryHttps(a);
    else
        agreeToSite(a, false);
}

void AccountDlg::acceptHatena(StoredAccount a)
{
    // The raw site text is checked so an empty field reports "incomplete" rather than a bad
    // endpoint.
    if (a.name.isEmpty() || a.user.isEmpty() || controlText(ControlIds::AccountSite).trimmed().isEmpty()) {
        QMessageBox::warning(this, resString(Str::AppTitle), resString(Str::AccountIncomplete));
        return;
    }
    if (!a.site.isValid() || a.site.isEmpty()) {
        QMessageBox::warning(this, resString(Str::AppTitle), resString(Str::AccountHatenaBadEndpoint));
        return;
    }
    // The key goes nowhere in the clear: the client would refuse it at every call.
    if (a.site.scheme() != u"https" && !Web::isLoopback(a.site)) {
        QMessageBox::warning(this, resString(Str::AppTitle), resString(Str::AccountHatenaPlainHttp));
        return;
    }
    // Hatena needs no plain-http consent, so any hosts carried over from the stored account are
    // dropped.
    a.plainHttpHosts.clear();
    finish(a);
}

void AccountDlg::setChecking(bool on)
{
    checkRunning = on;
    setControlText(ControlIds::AccountTestResult, on ? resString(Str::AccountChecking) : QString());
    // The worker is made on the first check and kept for later ones; its limits apply to every
    // check this dialog runs.
    if (on && !checker)
        checker = std::make_unique<BlogWorker>(NetworkTransport::Limits{15000, 1024 * 1024, 5});
}

void AccountDlg::tryHttps(StoredAccount a)
{
    setChecking(true);
    QPointer<AccountDlg> self(this);
    const QUrl https = a.site;
    checker->runOnTransport<BlogError>(
        [https](HttpTransport& transport) {
            HttpRequest request;
            request.url = https;
            // Only the request's error is kept; any response is dropped.
            return transport.send(request).error;
        },
        [self, a](BlogError error) mutable {
            if (!self)
                return;
            // Cleared before any question box, so OK works again once this step ends.
            self->setChecking(false);
            if (!error.failed()) {
                self->agreeToSite(a, false);
                return;
            }
            // No is the default; declining leaves the dialog open with nothing kept.
            if (QMessageBox::question(
                    self, resString(Str::AppTitle),
                    resString(Str::AccountHttpsFailed).arg(a.site.host(), blogErrorText(error)),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
                return;
            a.site.setScheme(QStringLiteral("http"));
            // Passing true keeps agreeToSite from asking a second time about the host just agreed
            // to.
            self->agreeToSite(a, true);
        });
}

void AccountDlg::agreeToSite(StoredAccount a, bool agreed)
{
    // A password sent in the clear to another machine can be read on the way: only with the
    // writer's say-so, given for this host.
    a.plainHttpHosts.clear();
    // https or a loopback address needs no consent and skips the API-host check.
    if (a.site.scheme() != u"http" || Web::isLoopback(a.site)) {
        finish(a);
        return;
    }
    const QString host = a.site.host();
    // No question when the writer just agreed, or when the stored account already lists the host
    // from an earlier consent.
    if (!agreed && !Web::hostListed(account.plainHttpHosts, host) &&
        QMessageBox::question(this, resString(Str::AppTitle),
                              resString(Str::AccountPlainHttpQuestion).arg(host),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return;
    a.plainHttpHosts.append(host);
    checkApiHost(a);
}

void AccountDlg::checkApiHost(StoredAccount a)
{
    // The site's page names where its API is; the password goes there, so a host other than
    // the site's needs a consent of its own. Finding it takes no password.
    setChecking(true);
    QPointer<AccountDlg> self(this);
    checker->run<QUrl>(
        a.account(QString()),
        [](BlogClient& client) { return client.discover().failed() ? QUrl() : client.endpoint(); },
        [self, a](QUrl api) mutable {
            if (!self)
                return;
            self->setChecking(false);
            const QString host = api.host();
            // With the site on host A and the API over http on host B, the writer is asked about
            // B; an API on A is already listed and passes.
            if (api.scheme() == u"http" && !Web::isLoopback(api) &&
                !Web::hostListed(a.plainHttpHosts, host)) {
                if (!Web::hostListed(self->account.plainHttpHosts, host) &&
                    QMessageBox::question(
                        self, resString(Str::AppTitle),
                        resString(Str::AccountApiPlainHttpQuestion).arg(host, a.site.host()),
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
                    return;
                a.plainHttpHosts.append(host);
            }
            self->finish(a);
        });
}

void AccountDlg::finish(const StoredAccount& a)
{
    account = a;
    // The field's text, not the member, is kept: empty while editing means the stored password
    // stays.
    password = controlText(ControlIds::AccountPassword);
    TemplateDialog::accept();
}

AccountsDlg::AccountsDlg(ProfileStore& profile, PasswordStore& store, ConnectionTest connectionTest,
                         QWidget* parent)
    : TemplateDialog(DialogTemplates::BlogAccounts, parent), store(profile), passwords(store),
      test(std::move(connectionTest))
{
    list = controlAs<QListWidget>(ControlIds::AccountList);
    connect(controlAs<QPushButton>(ControlIds::AccountAdd), &QPushButton::clicked, this, &AccountsDlg::add);
    connect(controlAs<QPushButton>(ControlIds::AccountEdit), &QPushButton::clicked, this, &AccountsDlg::edit);
    connect(controlAs<QPushButton>(ControlIds::AccountRemove), &QPushButton::clicked, this,
            &AccountsDlg::removeChosen);
    connect(list, &QListWidget::itemDoubleClicked, this, &AccountsDlg::edit);
}

void AccountsDlg::initDialog()
{
    reload();
}

void AccountsDlg::reload(const QString& selectId)
{
    // The list is rebuilt from a fresh load each time, so list rows and accounts indices match.
    accounts = BlogAccounts::load(store);
    list->clear();
    for (const StoredAccount& a : accounts) {
        auto* item =
            new QListWidgetItem(QStringLiteral("%1 (%2)").arg(a.name, a.site.toDisplayString()), list);
        // When no row matches selectId the first is chosen; an empty list has no current row.
        if (a.id == selectId)
            list->setCurrentItem(item);
    }
    if (!list->currentItem() && list->count() > 0)
        list->setCurrentRow(0);
}

void AccountsDlg::storePassword(const StoredAccount& before, const StoredAccount& after,
                                const QString& password)
{
    // Only an edited account can move: a new one passes an empty before, whose id is empty.
    const bool moved = !before.id.isEmpty() && before.passwordKey() != after.passwordKey();
    if (password.isEmpty() && !moved)
        return;
    // The keyring answers later: the list takes no other command until it has.
    setEnabled(false);
    QPointer<AccountsDlg> self(this);
    const auto finish = [self] {
        if (self) {
            self->setEnabled(true);
            Q_EMIT self->passwordStored();
        }
    };
    const auto put = [self, before, after, moved, finish](const QString& secret) {
        // An empty secret, such as an old entry the keyring no longer holds, ends without writing.
        if (!self || secret.isEmpty()) {
            finish();
            return;
        }
        self->passwords.write(after.passwordKey(), secret,
                              [self, before, moved, finish](PasswordStore::Saved saved) {
                                  if (!self) {
                                      finish();
                                      return;
                                  }
                                  // A password held for this run only is not in the keyring, so
                                  // the old keyring entry is kept and merely forgotten for the
                                  // run.
                                  if (saved == PasswordStore::Saved::ForThisRunOnly) {
                                      // The old entry stays in the keyring: it is the only one there.
                                      if (moved)
                                          self->passwords.forgetForRun(before.passwordKey());
                                      QMessageBox::information(self, resString(Str::AppTitle),
                                                               resString(Str::AccountPasswordForRun));
                                  } else if (moved) {
                                      // Only once the new entry stands does the old one go.
                                      self->passwords.remove(before.passwordKey());
                                  }
                                  finish();
                              });
    };
    // A typed password is written at once; otherwise the old one is read and written under the new
    // key.
    if (!password.isEmpty())
        put(password);
    else
        passwords.read(before.passwordKey(),
                       [put](std::optional<QString> old) { put(old.value_or(QString())); });
}

void AccountsDlg::add()
{
    AccountDlg dialog(test, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The saved account is the one stored, with its id, which the password key and the reselection
    // use.
    const StoredAccount saved = BlogAccounts::save(store, dialog.account);
    storePassword({}, saved, dialog.password);
    reload(saved.id);
}

void AccountsDlg::edit()
{
    const int row = list->currentRow();
    // Guards against no selection or a list out of step with accounts.
    if (row < 0 || row >= int(accounts.size()))
        return;
    const StoredAccount before = accounts[std::size_t(row)];
    AccountDlg dialog(test, this);
    dialog.account = before;
    dialog.editing = true;
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Only what was changed here: another running copy may have changed the rest meanwhile.
    const StoredAccount saved = BlogAccounts::save(store, dialog.account, &before);
    storePassword(before, saved, dialog.password);
    reload(saved.id);
}

void AccountsDlg::removeChosen()
{
    const int row = list->currentRow();
    if (row < 0 || row >= int(accounts.size()))
        return;
    const StoredAccount gone = accounts[std::size_t(row)];
    if (QMessageBox::question(this, resString(Str::AppTitle),
                              resString(Str::AccountRemoveQuestion).arg(gone.name),
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    BlogAccounts::remove(store, gone.id);
    // The keyring entry goes after the account; reload then selects the first remaining row.
    passwords.remove(gone.passwordKey());
    reload();
}
