/*
 * Drives publishing, account editing and the opening of recent posts for the window's commands,
 * working between the dialogs, the password store and a worker that runs blog clients away from
 * the window's thread. A publish is a Flight shared by every step's callback: signIn gets the
 * password, showPublishDialog takes the document as it stands, prepare asks the blog for its
 * state, decide settles the writer's questions, upload sends pictures one at a time, deliver sends
 * the post, and delivered ties the result to the document. flight is set while a publish is under
 * way, and busy() makes the commands refuse to start while a flight, a worker call or a keyring
 * read is pending. Posts are tied to files in a links store beside the settings file, or to
 * untitledLink while the document is untitled.
 */
#include "shell/publish/PublishController.h"

#include "core/base/EditPane.h"
#include "core/document/FileCommands.h"
#include "core/format/FormatTable.h"
#include "core/publish/Web.h"
#include "core/res/Strings.h"
#include "shell/framework/CommandRouter.h"
#include "shell/publish/PublishDlg.h"
#include "shell/publish/RecentPostsDlg.h"

#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <algorithm>

namespace {
// The place of the account with `id` in the list, or `fallback` when none has it.
int accountIndexOf(const std::vector<StoredAccount>& accounts, const QString& id, int fallback)
{
    // The first match wins when two accounts share an id.
    for (std::size_t i = 0; i < accounts.size(); ++i)
        if (accounts[i].id == id)
            return int(i);
    return fallback;
}

// Without a settings file the store is an empty one held in memory; otherwise it is the file
// `name` in the settings file's folder.
ProfileStore linksStore(const ProfileStore& settings, const QString& name = PostLinks::fileName())
{
    if (settings.path().isEmpty())
        return ProfileStore::inMemory({});
    return ProfileStore(QFileInfo(settings.path()).dir().filePath(name));
}

QString shownTime(const QDateTime& time)
{
    // Converted to local time for display; an invalid time shows as "?".
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"))
                          : QStringLiteral("?");
}

QString megabytes(qint64 bytes)
{
    // Shown to one decimal place in units of 1024 × 1024 bytes, so 5767168 bytes shows as "5.5".
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1);
}

// A client's features need no connection: a transport that is never used serves to ask.
class NoTransport : public HttpTransport {
public:
    // Every request fails as Canceled, so a client built on this transport can report its features
    // but never reaches a blog.
    HttpResponse send(const HttpRequest&) override
    {
        HttpResponse none;
        none.error.kind = BlogError::Canceled;
        return none;
    }
};
} // namespace

// A publish on its way, from the writer's OK to its end. The document it came from is
// followed through a Save As; its text is as it stood at the OK.
struct PublishController::Flight {
    // Compared with the ids that documentSaved reports, so the flight follows its document through
    // a Save As.
    quint64 documentId = 0;
    QString path;      // the document's file now; empty while it is untitled
    QString startPath; // its file when the publish began
    QString text;
    StoredAccount account;
    BlogAccount blog;
    PublishChoices choices;
    PostLink link;     // the document's tie when the publish began
    PostLink updating; // the post this publish replaces; empty for a new one
    QStringList newCategories;
    // Set only once the writer has said yes to creating the categories; deliver creates them only
    // then.
    bool categoriesAgreed = false;
    BlogIdentity identity;
    // Zero when the blog gives no limit; decide then reports PublishPlan::DefaultMediaLimit in its
    // message.
    qint64 mediaLimit = 0;
    BlogSyntax syntax = BlogSyntax::Unknown;  // how the blog reads the body, where it says
    BlogResult<BlogPost> current;             // the post as the blog has it, for an update
    BlogResult<std::vector<BlogPost>> recent; // the blog's newest, for an unsettled new post
    BlogPost post;
    PublishPlan::Uploads uploads;
    // The index of the next picture in uploads.pending; once it reaches the end, the post itself
    // goes, and upload progress is no longer shown.
    std::size_t uploaded = 0;

    // True until the post carries an id, which assemble takes from `updating`.
    bool creating() const { return post.id.isEmpty(); }
};

PublishController::PublishController(ProfileStore& settingsStore, FileCommands& fileCommands,
                                     EditPane& editPane, QStatusBar& bar, QWidget* parentWindow)
    : settings(settingsStore), links(linksStore(settingsStore)),
      uploads(linksStore(settingsStore, PostImages::fileName())), files(fileCommands), pane(editPane),
      window(parentWindow), statusPanes(new PublishStatus(bar, this))
{
    // During a keyring wait there is no worker call to stop, so the sign-in is dropped instead;
    // otherwise the worker's current call is canceled.
    connect(statusPanes, &PublishStatus::cancelClicked, this, [this] {
        if (signingIn) {
            // The keyring's answer, when it comes, goes to nobody.
            ++signInTicket;
            signingIn = false;
            statusPanes->done(resString(Str::PublishCanceled));
            return;
        }
        blogWorker.cancel();
    });
    // Emitted on the worker's thread: queued to this one.
    connect(&blogWorker, &BlogWorker::uploadProgress, this, [this](qint64 sent, qint64 total) {
        // Progress is shown only while pictures remain to go; the sending of the post itself shows
        // none.
        if (flight && flight->uploaded < flight->uploads.pending.size())
            statusPanes->progress(sent, total);
    });
    // A restored untitled document's post waits in the document until now.
    files.setCompanion(this);
}

// Detaches from the file commands so they make no further calls into a destroyed controller.
PublishController::~PublishController()
{
    files.setCompanion(nullptr);
}

void PublishController::registerCommands(CommandMap& map)
{
    map.on(Cmd::Publish, [this] { Publish(); });
    map.on(Cmd::BlogAccountsDialog, [this] { EditAccounts(); });
    map.on(Cmd::RecentPosts, [this] { OpenRecentPost(); });
}

// An untitled document keeps its tie in memory; a saved one looks it up by file path.
PostLink PublishController::currentLink() const
{
    return files.filePath.isEmpty() ? untitledLink : PostLinks::find(links, files.filePath);
}

void PublishController::documentSaved(quint64 before, quint64 after, const QString& path)
{
    // An untitled document's post goes with it when it is saved; another document has its own.
    if (!untitledLink.empty()) {
        PostLinks::remember(links, path, untitledLink);
        untitledLink = {};
    }
    if (flight && flight->documentId == before) {
        flight->documentId = after;
        flight->path = path;
    }
}

// A new or opened document replaces the untitled one, so its tie is dropped.
void PublishController::documentReplaced(quint64)
{
    untitledLink = {};
}

QString PublishController::untitledState() const
{
    return PostLinks::toText(untitledLink);
}

void PublishController::restoreUntitledState(const QString& text)
{
    untitledLink = PostLinks::fromText(text);
}

// With a path, the tie goes to the links store; without one, it goes to memory, and the file
// commands are told so that the untitled state is saved again.
void PublishController::linkChanged(const QString& path, const PostLink& link)
{
    if (!path.isEmpty()) {
        PostLinks::remember(links, path, link);
        return;
    }
    untitledLink = link;
    if (files.companionChanged)
        files.companionChanged();
}

// Returns false only when the document has gone and was untitled, so that nothing can hold the
// tie; delivered then shows the address in the status text instead.
bool PublishController::tie(quint64 documentId, const QString& path, const PostLink& link)
{
    if (documentId == files.documentId()) {
        linkChanged(files.filePath, link);
        return true;
    }
    // The document is no longer the window's: a file still holds its post; an untitled one
    // that went has nothing to hold it.
    if (!path.isEmpty()) {
        PostLinks::remember(links, path, link);
        return true;
    }
    return false;
}

bool PublishController::busy() const
{
    // A pending keyring read counts as busy even though no worker call has started yet.
    return flight || blogWorker.busy() || signingIn;
}

bool PublishController::refuseWhileBusy()
{
    if (!busy())
        return false;
    // The message says whether the wait is for the keyring or for a publish.
    statusPanes->done(resString(signingIn ? Str::PublishWaitingForKeyring : Str::PublishBusy));
    return true;
}

bool PublishController::mayClose()
{
    if (!flight)
        return true;
    // No is the default button: closing during a publish must be chosen deliberately.
    if (QMessageBox::question(window, resString(Str::AppTitle), resString(Str::PublishCloseQuestion),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
        return false;
    // Closing goes ahead; the worker's call is told to stop.
    blogWorker.cancel();
    return true;
}

BlogFeatures PublishController::featuresOf(const StoredAccount& account) const
{
    // The client is built with an empty password over a transport that sends nothing, and is used
    // only to read its features before both go out of scope.
    NoTransport none;
    return BlogClient::make(account.account({}), none)->features();
}

void PublishController::signIn(const StoredAccount& account,
                               std::function<void(std::optional<BlogAccount>)> then)
{
    // A password already known this run answers at once, before signIn returns, without any status
    // message.
    if (const std::optional<QString> known = passwordStore.known(account.passwordKey())) {
        then(account.account(*known));
        return;
    }
    signingIn = true;
    // Each keyring read gets a number; a newer sign-in or a cancel raises signInTicket, so an
    // older answer finds a different number and is dropped.
    const int ticket = ++signInTicket;
    statusPanes->busy(resString(Str::PublishWaitingForKeyring));
    QPointer<PublishController> self(this);
    passwordStore.read(account.passwordKey(), [self, ticket, account, then](std::optional<QString> stored) {
        if (!self || ticket != self->signInTicket)
            return;
        self->signingIn = false;
        self->statusPanes->done({});
        // Out of the keyring's own signal before anything modal opens.
        QMetaObject::invokeMethod(
            self,
            [self, account, then, stored] {
                // A password found in the keyring is used as it is; only a missing one makes the
                // writer type it in.
                if (stored) {
                    then(account.account(*stored));
                    return;
                }
                bool ok = false;
                const QString typed = QInputDialog::getText(
                    self->window, resString(Str::AppTitle),
                    resString(Str::PublishAskPassword).arg(account.name), QLineEdit::Password, {}, &ok);
                // Canceling the password box ends the command: the callback receives nothing.
                if (!ok) {
                    then(std::nullopt);
                    return;
                }
                // Asked for because no keyring had it: kept in memory for this run only.
                self->passwordStore.keepForRun(account.passwordKey(), typed);
                then(account.account(typed));
            },
            Qt::QueuedConnection);
    });
}

// The index returned is that of the account the current document's post belongs to, or 0 when none
// is tied.
std::optional<std::vector<StoredAccount>> PublishController::commandAccounts(int& index)
{
    if (refuseWhileBusy())
        return std::nullopt;
    std::vector<StoredAccount> accounts = BlogAccounts::load(settings);
    if (accounts.empty()) {
        QMessageBox::warning(window, resString(Str::AppTitle), resString(Str::PublishNoAccount));
        return std::nullopt;
    }
    index = accountIndexOf(accounts, currentLink().accountId, 0);
    return accounts;
}

ConnectionTest PublishController::connectionTest()
{
    // The test runs on the worker; run returns false when a call is already under way, and the
    // dialog is then told that it is busy.
    return [this](const BlogAccount& account, std::function<void(bool, QString)> done) {
        const bool started = blogWorker.run<BlogResult<BlogInfo>>(
            account, [](BlogClient& client) { return client.login(); },
            [done, account](BlogResult<BlogInfo> result) {
                if (result.ok())
                    done(true, resString(Str::AccountTestOk).arg(result.value.name));
                else
                    done(false, blogErrorText(account.kind, result.error));
            });
        if (!started)
            done(false, resString(Str::PublishBusy));
    };
}

void PublishController::EditAccounts()
{
    if (refuseWhileBusy())
        return;
    AccountsDlg dialog(settings, passwordStore, connectionTest(), window);
    dialog.exec();
}

// Runs `go` as soon as the worker has no call under way.
void PublishController::whenFree(std::function<void()> go)
{
    if (!blogWorker.busy()) {
        go();
        return;
    }
    // The connection is held on the heap so that the lambda can disconnect itself the first time
    // it runs.
    auto* waiting = new QMetaObject::Connection;
    *waiting = connect(&blogWorker, &BlogWorker::finished, this, [this, go, waiting] {
        QObject::disconnect(*waiting);
        delete waiting;
        // What the finished call did next may have started another call.
        whenFree(go);
    });
}

// Before each stage the dialog's existence and its current account are checked again, since the
// writer may close the dialog or switch account while the keyring or the worker is busy.
void PublishController::fetchCategories(PublishDlg* dialog, int index)
{
    QPointer<PublishDlg> target(dialog);
    signIn(dialog->accounts[std::size_t(index)], [this, target, index](std::optional<BlogAccount> blog) {
        if (!target || target->accountIndex != index)
            return;
        if (!blog) {
            target->showCategories(index, {}, resString(Str::PublishCanceled));
            return;
        }
        struct Found {
            BlogResult<BlogIdentity> identity;
            BlogResult<std::vector<BlogCategory>> categories;
            BlogSyntax syntax = BlogSyntax::Unknown;
            QString previewLink;
        };
        // The linked post is read for its share address only where one can be had.
        const PostLink link = target->link;
        // Only a Hatena post tied to this same account is read for its share address.
        const bool linked = link.linked() && link.accountId == target->accounts[std::size_t(index)].id &&
                            blog->kind == BlogKind::Hatena;
        whenFree([this, target, index, blog = *blog, link, linked] {
            if (!target || target->accountIndex != index)
                return;
            blogWorker.run<Found>(
                blog,
                [link, linked](BlogClient& client) {
                    Found found;
                    found.identity = client.identify();
                    // When the blog cannot be identified, its error stands in for the category
                    // list's error.
                    found.categories = found.identity.ok() ? client.categories() : found.identity.error;
                    if (!found.categories.ok())
                        return found;
                    found.syntax = client.editingMode().value;
                    // Read only when the post belongs to the blog the account leads to now, so
                    // that its id cannot name a post on another blog.
                    if (linked && PublishPlan::sameBlog(link, found.identity.value))
                        found.previewLink = client.post(link.postId, link.editAddress).value.previewLink;
                    return found;
                },
                [this, target, index, kind = blog.kind](Found found) {
                    if (!target)
                        return;
                    // Each part is shown for the account it was fetched for, even when another
                    // part failed.
                    if (found.identity.ok())
                        target->showBlog(index, found.identity.value);
                    target->showCategories(
                        index, found.categories.value,
                        found.categories.ok() ? QString() : blogErrorText(kind, found.categories.error));
                    target->showSyntax(index, found.syntax, found.previewLink);
                    if (found.syntax != BlogSyntax::Unknown)
                        syntaxFound(found.syntax);
                });
        });
    });
}

// Signs in for the document's account before the dialog opens; a canceled password box opens no
// dialog.
void PublishController::Publish()
{
    int index = 0;
    std::optional<std::vector<StoredAccount>> accounts = commandAccounts(index);
    if (!accounts)
        return;
    // Asked for, when it must be, before the dialog shows, so that its list can come at once.
    QPointer<PublishController> self(this);
    const StoredAccount first = (*accounts)[std::size_t(index)];
    // The account list is moved into the callback, which may run later, once the keyring answers.
    signIn(first, [self, accounts = std::move(*accounts), index](std::optional<BlogAccount> blog) {
        if (self && blog)
            self->showPublishDialog(accounts, index);
    });
}

void PublishController::showPublishDialog(std::vector<StoredAccount> accounts, int index)
{
    // The document as it stands now; typing on while the post is sent changes nothing of it.
    auto f = std::make_shared<Flight>();
    f->documentId = files.documentId();
    f->path = f->startPath = files.filePath;
    f->text = pane.text();
    f->link = currentLink();

    const FormatTable defaults;
    // The marks that wrap a picture come from the format table in use, or from a default table
    // when none is set.
    const FormatTable::Pair& image = (formats ? *formats : defaults).baseFormat(12);
    const QString folder = f->path.isEmpty() ? QString() : QFileInfo(f->path).absolutePath();

    PublishDlg dialog(window);
    dialog.accounts = accounts;
    dialog.link = f->link;
    dialog.choices = PublishPlan::startFrom(f->text, f->link);
    // Each picture path is listed once, however often the text refers to it.
    for (const PostImages::Reference& r :
         PostImages::find(f->text, insertedForm(image.begin), insertedForm(image.end), folder))
        if (!dialog.pictures.contains(r.path))
            dialog.pictures.append(r.path);
    dialog.accountIndex = index;
    dialog.documentText = f->text;
    dialog.formats = formats;
    // The dialog is captured by reference; it lives on this stack for as long as exec runs.
    dialog.featuresOf = [this, &dialog](int i) { return featuresOf(dialog.accounts[std::size_t(i)]); };
    // Asked for once the dialog shows: another account's password may have to be asked for.
    dialog.categoriesWanted = [this, &dialog](int wanted) {
        // Queued on the dialog, so it is dropped if the dialog goes, and the account is checked
        // again in case the writer switched once more in the meantime.
        QMetaObject::invokeMethod(
            &dialog,
            [this, &dialog, wanted] {
                if (dialog.accountIndex == wanted)
                    fetchCategories(&dialog, wanted);
            },
            Qt::QueuedConnection);
    };
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A category list still coming is of no use now.
    blogWorker.cancel();

    f->account = accounts[std::size_t(dialog.accountIndex)];
    f->choices = dialog.choices;
    f->newCategories = dialog.newCategories();
    f->categoriesAgreed = false;
    // The tie is kept as the post to replace only when the dialog says to update it; otherwise the
    // publish makes a new post.
    if (dialog.updatesPost())
        f->updating = f->link;
    QPointer<PublishController> self(this);
    // Signs in again, because the writer may have chosen another account in the dialog.
    signIn(f->account, [self, f](std::optional<BlogAccount> blog) {
        if (!self || !blog)
            return;
        f->blog = *blog;
        // A second publish that reaches this point while one is already under way is refused, and
        // its choices are dropped.
        if (self->flight) {
            self->statusPanes->done(resString(Str::PublishBusy));
            return;
        }
        self->flight = f;
        // The category list still under way ends first: one call at a time.
        self->whenFree([self, f] {
            if (self)
                self->prepare(f);
        });
    });
}

void PublishController::prepare(std::shared_ptr<Flight> f)
{
    // The blog's newest posts are read only for a new post whose document remembers an attempt
    // that never got an answer.
    const bool checkUnsettled = f->updating.postId.isEmpty() && f->link.unsettled.exists();
    statusPanes->busy(checkUnsettled ? resString(Str::PublishCheckingUnsettled)
                                     : resString(Str::PublishSending).arg(f->account.name));
    // What the blog holds now, asked before anything goes up: a No must leave nothing on
    // the blog for nothing.
    blogWorker.run<std::shared_ptr<Flight>>(
        f->blog,
        [f, checkUnsettled, updating = f->updating](BlogClient& client) {
            // Runs on the worker's thread and fills in the shared flight; decide reads it back on
            // the window's thread.
            const BlogResult<BlogIdentity> identity = client.identify();
            if (!identity.ok()) {
                f->current = identity.error;
                return f;
            }
            f->identity = identity.value;
            f->mediaLimit = client.mediaLimit();
            // Pictures are written in the blog's own syntax; a mode not known leaves them as tags.
            f->syntax = client.editingMode().value;
            // For a post on another blog, `current` stays empty and decide asks the writer what to
            // do.
            if (updating.linked() && PublishPlan::sameBlog(updating, identity.value))
                f->current = client.post(updating.postId, updating.editAddress);
            if (checkUnsettled && f->link.unsettled.blog == identity.value)
                f->recent = client.recentPosts(20);
            return f;
        },
        [this](std::shared_ptr<Flight> done) { decide(done); });
}

void PublishController::decide(std::shared_ptr<Flight> f)
{
    // An identity that is still unknown means identify failed, and that error was stored in
    // `current`.
    if (!f->identity.known()) {
        failed(f, f->current.error);
        return;
    }
    const auto ask = [this](const QString& text) {
        return QMessageBox::question(window, resString(Str::AppTitle), text,
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
    };
    // Ends the publish as canceled: the flight is cleared and the listeners are told, with no
    // message box.
    const auto stop = [this, f] {
        statusPanes->done(resString(Str::PublishCanceled));
        flight.reset();
        Q_EMIT publishFinished(false, resString(Str::PublishCanceled));
    };
    // Saying yes turns the update into a new post on the blog the account leads to now.
    if (f->updating.linked() && !PublishPlan::sameBlog(f->updating, f->identity)) {
        // The account's site now leads to another blog: the post's ID names another post there.
        if (!ask(resString(Str::PublishOtherBlogQuestion)
                     .arg(f->updating.shownId(), f->updating.blog.shown()))) {
            stop();
            return;
        }
        f->updating = {};
    } else if (f->updating.linked()) {
        // The post that is to be replaced could not be read, so nothing is sent.
        if (!f->current.ok()) {
            failed(f, f->current.error);
            return;
        }
        if (PublishPlan::changedOnBlog(f->updating, f->current.value)) {
            // The message names both times only when both are known; otherwise it uses a wording
            // without times.
            const bool times = f->updating.modified.isValid() && f->current.value.modified.isValid();
            if (!ask(times ? resString(Str::PublishChangedOnBlog)
                                 .arg(shownTime(f->current.value.modified), shownTime(f->updating.modified))
                           : resString(Str::PublishChangedOnBlogText))) {
                stop();
                return;
            }
        }
    }
    // An attempt recorded for another blog is left as it is for a later publish to that blog.
    if (!f->updating.linked() && f->link.unsettled.exists() && f->link.unsettled.blog == f->identity) {
        if (!f->recent.ok()) {
            failed(f, f->recent.error);
            return;
        }
        // The new post that went last time with no answer may stand on the blog: the writer
        // says whether it is this one. Either way it is settled now.
        const std::vector<BlogPost> found = PublishPlan::candidates(f->link.unsettled, f->recent.value);
        if (!found.empty()) {
            const BlogPost& c = found.front();
            if (ask(resString(Str::PublishUnsettledQuestion)
                        .arg(shownTime(f->link.unsettled.started), c.title,
                             shownTime(c.date.isValid() ? c.date : c.modified), c.id)))
                f->updating = PublishPlan::linkTo(f->account.id, f->identity, c);
        }
        // Cleared whatever the answer, so the next publish does not ask again.
        f->link.unsettled = {};
    }
    // Categories that the dialog already knew to be new are agreed to here, before anything is
    // sent.
    if (!f->newCategories.isEmpty()) {
        if (!ask(resString(Str::PublishNewCategoriesQuestion).arg(f->newCategories.join(u'\n')))) {
            stop();
            return;
        }
        f->categoriesAgreed = true;
    }

    // The post is built from the text as it stood at OK, as an update when `updating` names a
    // post, with the current time in UTC.
    f->post = PublishPlan::assemble(f->text, f->choices, f->updating, QDateTime::currentDateTimeUtc());
    const FormatTable defaults;
    const FormatTable::Pair& image = (formats ? *formats : defaults).baseFormat(12);
    const QString folder = f->path.isEmpty() ? QString() : QFileInfo(f->path).absolutePath();
    // The record of earlier uploads is passed in along with the blog's identity and size limit,
    // and pictures are resolved against the document's folder; an untitled document has none.
    f->uploads =
        PublishPlan::planUploads(f->post.body, insertedForm(image.begin), insertedForm(image.end), folder,
                                 f->choices.featuredPath, uploads, f->identity, f->mediaLimit);
    // A picture that is too large or cannot be read ends the publish before anything has gone to
    // the blog.
    if (f->uploads.refused != PublishPlan::Uploads::Refusal::None) {
        const QString shown = QDir::toNativeSeparators(f->uploads.refusedPath);
        const qint64 most = f->mediaLimit > 0 ? f->mediaLimit : PublishPlan::DefaultMediaLimit;
        const QString text = f->uploads.refused == PublishPlan::Uploads::Refusal::TooLarge
                                 ? resString(Str::PublishImageTooLarge)
                                       .arg(shown, megabytes(f->uploads.refusedSize), megabytes(most))
                                 : resString(Str::PublishImageUnreadable).arg(shown);
        statusPanes->done({});
        flight.reset();
        QMessageBox::warning(window, resString(Str::AppTitle), text);
        Q_EMIT publishFinished(false, text);
        return;
    }
    upload(f);
}

void PublishController::upload(std::shared_ptr<Flight> f)
{
    // Once every pending picture has gone, the post itself is sent; with no pictures, that happens
    // at once.
    if (f->uploaded >= f->uploads.pending.size()) {
        deliver(f);
        return;
    }
    const PublishPlan::PendingUpload next = f->uploads.pending[f->uploaded];
    // The counter starts at 1, so the second of three pictures is shown as 2 of 3.
    statusPanes->busy(resString(Str::PublishUploadingOne)
                          .arg(f->account.name)
                          .arg(f->uploaded + 1)
                          .arg(f->uploads.pending.size()));
    // One picture at a time, read on the worker's thread: a large one never stops the window.
    // Its record is written there too, at once, so that a later failure never sends it twice.
    blogWorker.run<BlogResult<BlogMediaItem>>(
        f->blog,
        [next, record = uploads.path(), blog = f->identity](BlogClient& client) -> BlogResult<BlogMediaItem> {
            const BlogResult<BlogMedia> media = PublishPlan::readMedia(next);
            if (!media.ok())
                return media.error;
            const BlogResult<BlogMediaItem> item = client.uploadMedia(media.value);
            // With no record file, the upload is recorded on the window's thread after the answer
            // comes back.
            if (item.ok() && !record.isEmpty()) {
                ProfileStore store(record);
                PostImages::rememberUpload(store, blog, next.file, item.value);
            }
            return item;
        },
        [this, f, next](BlogResult<BlogMediaItem> result) {
            if (!result.ok()) {
                const QString shown = QDir::toNativeSeparators(next.file.path);
                QString text;
                // An upload whose answer was lost, and a picture that cannot be read, get messages
                // of their own; any other error gets the general failure text.
                if (result.error.kind == BlogError::OutcomeUnknown)
                    text = resString(Str::PublishUploadUnknown).arg(shown) + u'\n' +
                           blogErrorText(f->account.kind, result.error);
                else if (result.error.kind == BlogError::Network && result.error.detail == next.file.path)
                    text = resString(Str::PublishImageUnreadable).arg(shown);
                if (text.isEmpty())
                    failed(f, result.error);
                else
                    failed(f, text);
                return;
            }
            if (uploads.path().isEmpty())
                PostImages::rememberUpload(uploads, f->identity, next.file, result.value);
            // Remembered for this flight, so that withMedia can put the blog's address in place of
            // the local one.
            f->uploads.known.insert(next.file.path, result.value);
            ++f->uploaded;
            upload(f);
        });
}

void PublishController::deliver(std::shared_ptr<Flight> f)
{
    // The pictures are written in the blog's syntax where it is known; otherwise they stay as
    // tags.
    f->post = PublishPlan::withMedia(f->post, f->uploads, f->syntax);
    if (f->creating()) {
        // Until an answer settles it, the document remembers that a new post went.
        PostLink pending = f->link;
        // The attempt is recorded with its account, blog, title and start time, so that prepare
        // and decide can look for it next time.
        pending.unsettled = {f->account.id, f->identity, f->post.title, QDateTime::currentDateTimeUtc()};
        tie(f->documentId, f->path, pending);
    }
    statusPanes->busy(resString(Str::PublishSending).arg(f->account.name));
    blogWorker.run<BlogResult<BlogPost>>(
        f->blog,
        [post = f->post, make = f->categoriesAgreed ? f->newCategories : QStringList()](BlogClient& client) {
            for (const QString& name : make)
                if (const BlogResult<BlogCategory> made = client.createCategory(name); !made.ok())
                    return BlogResult<BlogPost>(made.error);
            return client.publish(post);
        },
        [this, f](BlogResult<BlogPost> result) { delivered(f, result); });
}

void PublishController::delivered(std::shared_ptr<Flight> f, const BlogResult<BlogPost>& result)
{
    // A category the dialog could not know of: made once the writer agrees.
    if (!result.ok() && result.error.kind == BlogError::NoCategory && !f->categoriesAgreed &&
        featuresOf(f->account).newCategories) {
        if (QMessageBox::question(window, resString(Str::AppTitle),
                                  resString(Str::PublishNewCategoriesQuestion).arg(result.error.detail),
                                  QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes) {
            f->newCategories = {result.error.detail};
            f->categoriesAgreed = true;
            deliver(f);
            return;
        }
    }
    PostLink settled = f->link;
    settled.unsettled = {};
    // An error that still came back with a post id means the post stands on the blog but could not
    // be read back; it counts as made.
    const bool made = result.ok() || !result.value.id.isEmpty();
    if (made) {
        const PostLink link = PublishPlan::linkAfter(f->choices, f->post, result.value, f->identity);
        const bool tied = tie(f->documentId, f->path, link);
        // Saved under another name meanwhile: the file it started from has no new post waiting.
        if (!f->startPath.isEmpty() && f->startPath != f->path && f->creating())
            PostLinks::remember(links, f->startPath, settled);
        // Cleared before any box opens, so that the commands are free again while the box is
        // shown.
        flight.reset();
        // A draft's share address is the one worth opening.
        const QString address =
            result.value.previewLink.isEmpty() ? result.value.link : result.value.previewLink;
        // The post was made, but the blog's answer could not be read back, so the writer is told
        // so and shown the error.
        if (!result.ok()) {
            const QString text =
                resString(Str::PublishNotReadBack) + u'\n' + blogErrorText(f->account.kind, result.error);
            statusPanes->done(doneText(result.value), address);
            QMessageBox::information(window, resString(Str::AppTitle), text);
        } else {
            statusPanes->done(
                tied ? doneText(result.value) : resString(Str::PublishDocumentGone).arg(address), address);
        }
        Q_EMIT publishFinished(true, address);
        return;
    }
    // A new post canceled may have gone already: as unknown as one whose answer was lost.
    if (f->creating() &&
        (result.error.kind == BlogError::OutcomeUnknown || result.error.kind == BlogError::Canceled)) {
        // It may stand on the blog: the document keeps the attempt, and the next publish
        // looks for it before it makes another.
        flight.reset();
        const QString text = resString(Str::PublishUnknownOutcome) + u'\n' +
                             blogErrorText(f->account.kind, result.error) + u'\n' +
                             resString(Str::PublishUnknownNext);
        statusPanes->done(resString(Str::PublishUnknownStatus));
        land(text, false);
        return;
    }
    // Here a new post certainly did not go out, so the pending attempt is cleared.
    if (f->creating())
        tie(f->documentId, f->path, settled);
    failed(f, result.error);
}

void PublishController::failed(std::shared_ptr<Flight> f, const BlogError& error)
{
    // A cancel gets its own short text; every other error gets the failure text with the blog's
    // error appended.
    failed(f, error.kind == BlogError::Canceled
                  ? resString(Str::PublishCanceled)
                  : resString(Str::PublishFailed) + u'\n' + blogErrorText(f->account.kind, error));
}

void PublishController::failed(std::shared_ptr<Flight>, const QString& text)
{
    flight.reset();
    // A cancel is shown only in the status bar, with no message box.
    if (text == resString(Str::PublishCanceled)) {
        statusPanes->done(text);
        Q_EMIT publishFinished(false, text);
        return;
    }
    statusPanes->done({});
    land(text, false);
}

// Used for every failure that opens a box; the listeners are told only after the box has closed.
void PublishController::land(const QString& text, bool ok)
{
    // The result arrives through the event loop: the box opens once the current event is done.
    QMetaObject::invokeMethod(
        this,
        [this, text, ok] {
            QMessageBox::warning(window, resString(Str::AppTitle), text);
            Q_EMIT publishFinished(ok, text);
        },
        Qt::QueuedConnection);
}

QString PublishController::doneText(const BlogPost& post) const
{
    // Every status except Draft names the public link, and a scheduled post also shows its date in
    // local time.
    switch (post.status) {
    case PostStatus::Publish:
        return resString(Str::PublishDone).arg(post.link);
    case PostStatus::Private:
        return resString(Str::PublishPrivateDone).arg(post.link);
    case PostStatus::Pending:
        return resString(Str::PublishPendingDone).arg(post.link);
    case PostStatus::Scheduled:
        return resString(Str::PublishScheduledDone)
            .arg(post.link, post.date.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm")));
    case PostStatus::Draft:
        break;
    }
    // A draft's share address is preferred, with its plain link used when it has none.
    return resString(Str::PublishDraftDone).arg(post.previewLink.isEmpty() ? post.link : post.previewLink);
}

// Follows the same checks as fetchCategories: the dialog must still exist and still show the same
// account at each stage.
void PublishController::fetchPosts(RecentPostsDlg* dialog, int index, const PostQuery& query)
{
    QPointer<RecentPostsDlg> target(dialog);
    signIn(dialog->accounts[std::size_t(index)],
           [this, target, index, query](std::optional<BlogAccount> blog) {
               if (!target || target->accountIndex != index)
                   return;
               if (!blog) {
                   target->showPosts(index, query, {}, resString(Str::PublishCanceled));
                   return;
               }
               whenFree([this, target, index, query, blog = *blog] {
                   if (!target || target->accountIndex != index)
                       return;
                   blogWorker.run<BlogResult<PostPage>>(
                       blog, [query](BlogClient& client) { return client.listPosts(query); },
                       [target, index, query, kind = blog.kind](BlogResult<PostPage> result) {
                           if (target)
                               target->showPosts(index, query, result.value,
                                                 result.ok() ? QString() : blogErrorText(kind, result.error));
                       });
               });
           });
}

// Signs in for the current document's account before the list dialog opens, and signs in again for
// whichever account the writer settles on.
void PublishController::OpenRecentPost()
{
    int index = 0;
    std::optional<std::vector<StoredAccount>> accounts = commandAccounts(index);
    if (!accounts)
        return;
    QPointer<PublishController> self(this);
    const StoredAccount first = (*accounts)[std::size_t(index)];
    signIn(first, [self, accounts = std::move(*accounts), index](std::optional<BlogAccount> signedIn) {
        if (!self || !signedIn)
            return;
        // The dialog runs inside this callback while the controller is known to exist; the raw
        // pointer is used only within it.
        PublishController* const c = self;
        RecentPostsDlg dialog(c->window);
        dialog.accounts = accounts;
        dialog.accountIndex = index;
        dialog.postsWanted = [c, &dialog](int wanted, const PostQuery& query) {
            QMetaObject::invokeMethod(
                &dialog,
                [c, &dialog, wanted, query] {
                    if (dialog.accountIndex == wanted)
                        c->fetchPosts(&dialog, wanted, query);
                },
                Qt::QueuedConnection);
        };
        // The controller may have gone while the dialog was open, so it is checked again before
        // going on.
        if (dialog.exec() != QDialog::Accepted || !self)
            return;
        // A post list that is still loading is of no use once a post has been chosen.
        c->blogWorker.cancel();
        const StoredAccount account = dialog.accounts[std::size_t(dialog.accountIndex)];
        const BlogPost chosen = dialog.chosen;
        c->signIn(account, [self, account, chosen](std::optional<BlogAccount> blog) {
            if (!self || !blog)
                return;
            self->whenFree([self, account, blog = *blog, chosen] {
                if (!self)
                    return;
                PublishController* const c = self;
                c->statusPanes->busy(resString(Str::RecentOpening).arg(chosen.title));
                struct Opened {
                    BlogIdentity first;
                    BlogResult<BlogPost> second;
                    BlogSyntax syntax = BlogSyntax::Unknown;
                };
                // The whole post, categories and tags included, in its raw source.
                c->blogWorker.run<Opened>(
                    blog,
                    [chosen](BlogClient& client) {
                        const BlogResult<BlogIdentity> identity = client.identify();
                        // Without an identity, the post is not read, and the identity's error is
                        // reported instead.
                        if (!identity.ok())
                            return Opened{{}, identity.error, BlogSyntax::Unknown};
                        Opened opened{identity.value, client.post(chosen.id, chosen.editAddress),
                                      BlogSyntax::Unknown};
                        // Read from the post itself: the mode it was written in.
                        opened.syntax = client.editingMode().value;
                        return opened;
                    },
                    [c, account](Opened opened) {
                        const BlogResult<BlogPost>& result = opened.second;
                        if (!result.ok()) {
                            c->statusPanes->done({});
                            QMessageBox::warning(c->window, resString(Str::AppTitle),
                                                 blogErrorText(account.kind, result.error));
                            Q_EMIT c->postOpened(false);
                            return;
                        }
                        // The current text may go only after the save question, as for New.
                        if (!c->files.QuerySaveChanges()) {
                            c->statusPanes->done(resString(Str::PublishCanceled));
                            Q_EMIT c->postOpened(false);
                            return;
                        }
                        const BlogPost& post = result.value;
                        // The modified count is cleared before NewDocument, since the save
                        // question has already been answered, and cleared again after setText so
                        // that the opened post does not count as unsaved.
                        c->files.modified = 0;
                        c->files.NewDocument();
                        c->pane.setText(Web::toDocumentText(post.body));
                        c->files.modified = 0;
                        // The new document is untitled, so the tie to the opened post goes into
                        // memory.
                        c->linkChanged({}, PublishPlan::linkTo(account.id, opened.first, post));
                        if (opened.syntax != BlogSyntax::Unknown)
                            c->syntaxFound(opened.syntax);
                        // The post's link is shown in the status bar as both its text and its
                        // address.
                        c->statusPanes->done(post.link, post.link);
                        Q_EMIT c->postOpened(true);
                    });
            });
        });
    });
}
