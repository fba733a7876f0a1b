#pragma once

#include "core/document/DocumentCompanion.h"
#include "core/publish/BlogAccounts.h"
#include "core/publish/PostImages.h"
#include "core/publish/PostLinks.h"
#include "core/publish/PublishPlan.h"
#include "core/settings/ProfileStore.h"
#include "shell/framework/ModuleEntries.h"
#include "shell/publish/AccountsDlg.h"
#include "shell/publish/BlogWorker.h"
#include "shell/publish/PasswordStore.h"
#include "shell/publish/PublishStatus.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class CommandMap;
struct FormatTable;
class FileCommands;
class EditPane;
class QLabel;
class QPushButton;
class QStatusBar;
class QWidget;
class PublishDlg;
class RecentPostsDlg;

// The blog commands: publishing the document, opening a post from the blog, and the
// accounts dialog. Every call to the blog runs on the worker and every keyring call answers
// later, so the window never waits; a command that comes meanwhile is told to wait. The
// status bar shows what is going on, with a Cancel, and then the post's address with a way
// to open it.
//
// It is also the document's companion: a document's tie to its post goes with it, and a
// publish's result goes to the document that started it, wherever that has gone.
class PublishController : public QObject, public DocumentCompanion, public Publisher {
    Q_OBJECT
public:
    PublishController(ProfileStore& settings, FileCommands& files, EditPane& pane, QStatusBar& bar,
                      QWidget* window);
    ~PublishController() override;

    void registerCommands(CommandMap& map);

    void Publish();
    void EditAccounts();
    // Opens one of the account's posts as an untitled document tied to that post.
    void OpenRecentPost();
    // Whether the window may close: while a post is on its way to the blog, the writer is
    // asked, since closing may leave its outcome unknown.
    bool mayClose() override;
    // A command is under way (the blog, the keyring or a publish between its steps).
    bool busy() const;

    // What the document is tied to now.
    PostLink currentLink() const;
    BlogWorker& worker() { return blogWorker; }
    PasswordStore& passwords() { return passwordStore; }
    PublishStatus& status() { return *statusPanes; }
    // The status bar's panes of this command.
    QLabel* statusLabel() const { return statusPanes->label(); }
    QPushButton* cancelButton() const { return statusPanes->cancelButton(); }
    QPushButton* openButton() const { return statusPanes->openButton(); }
    QString lastAddress() const { return statusPanes->address(); }
    // The status text as drawn: cut in the middle where the bar is too narrow for it.
    QString shownStatus() const { return statusPanes->shownText(); }

    // The table whose image format marks pictures to upload; the defaults' when unset.
    const FormatTable* formats = nullptr;
    // Told how the blog last reached reads a post, so that the preview can follow it.
    std::function<void(BlogSyntax)> syntaxKnown;

    // DocumentCompanion
    void documentSaved(quint64 before, quint64 after, const QString& path) override;
    void documentReplaced(quint64 gone) override;
    QString untitledState() const override;
    void restoreUntitledState(const QString& text) override;

Q_SIGNALS:
    // After each publish: the post's address, or empty with the message shown. A publish
    // whose outcome is unknown ends with `ok` false and a text that says so.
    void publishFinished(bool ok, const QString& text);
    // After a post was opened from the blog, or failed to.
    void postOpened(bool ok);

private:
    struct Flight;
    // The one password step of every blog command: this run's, the keyring's, or else
    // asked for. Nothing when the writer cancels.
    void signIn(const StoredAccount& account, std::function<void(std::optional<BlogAccount>)> then);
    // The accounts a blog command offers and, in `index`, the one it starts from: the
    // document's, signed in before its dialog shows. Nothing when the command cannot go on.
    std::optional<std::vector<StoredAccount>> commandAccounts(int& index);
    bool refuseWhileBusy();
    void fetchCategories(PublishDlg* dialog, int index);
    void fetchPosts(RecentPostsDlg* dialog, int index, const PostQuery& query);
    // Runs `go` now, or once the call under way is over.
    void whenFree(std::function<void()> go);
    BlogFeatures featuresOf(const StoredAccount& account) const;

    // The steps of a publish: the dialog, then what the blog holds now (the account's blog,
    // the post as it stands there, an unsettled new post) and the writer's answers about it,
    // then the pictures, then the post.
    void showPublishDialog(std::vector<StoredAccount> accounts, int index);
    void prepare(std::shared_ptr<Flight> flight);
    void decide(std::shared_ptr<Flight> flight);
    void upload(std::shared_ptr<Flight> flight);
    void deliver(std::shared_ptr<Flight> flight);
    void delivered(std::shared_ptr<Flight> flight, const BlogResult<BlogPost>& result);
    void failed(std::shared_ptr<Flight> flight, const QString& text);
    void failed(std::shared_ptr<Flight> flight, const BlogError& error);
    void land(const QString& text, bool ok);

    // Gives the link to the document a publish started from: the current one while it is,
    // else its file, else (an untitled document that is gone) nobody. False for nobody.
    bool tie(quint64 documentId, const QString& path, const PostLink& link);
    void linkChanged(const QString& path, const PostLink& link);
    QString doneText(const BlogPost& post) const;
    void syntaxFound(BlogSyntax syntax)
    {
        if (syntaxKnown)
            syntaxKnown(syntax);
    }
    ConnectionTest connectionTest();

    ProfileStore& settings;
    ProfileStore links;
    ProfileStore uploads;
    FileCommands& files;
    EditPane& pane;
    QWidget* window;
    BlogWorker blogWorker;
    PasswordStore passwordStore;
    PublishStatus* statusPanes;
    // An untitled document's post, kept for this run and in its recovery copy; saved with the
    // document's path once it has one.
    PostLink untitledLink;
    // The publish under way, between its first step and its end.
    std::shared_ptr<Flight> flight;
    // A keyring call under way for a command; its answer is dropped once the ticket moved on.
    bool signingIn = false;
    int signInTicket = 0;
};
