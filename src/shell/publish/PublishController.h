#pragma once

#include "core/publish/BlogAccounts.h"
#include "core/publish/PostImages.h"
#include "core/publish/PostLinks.h"
#include "core/settings/ProfileStore.h"
#include "shell/framework/ModuleEntries.h"
#include "shell/publish/AccountsDlg.h"
#include "shell/publish/BlogWorker.h"
#include "shell/publish/PasswordStore.h"

#include <QObject>
#include <QPointer>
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

// The blog commands: publishing the document, and the accounts dialog. Every call to the
// blog runs on the worker; the status bar shows it going, with a Cancel, and then the
// post's address with a way to open it.
class PublishController : public QObject, public Publisher {
    Q_OBJECT
public:
    PublishController(ProfileStore& settings, FileCommands& files, EditPane& pane, QStatusBar& bar,
                      QWidget* window);
    ~PublishController() override;

    // False while a call to the blog is under way.
    bool mayClose() override;

    void registerCommands(CommandMap& map);

    void Publish();
    void EditAccounts();
    // Opens one of the account's recent posts as an untitled document tied to that post.
    void OpenRecentPost();

    // What the document is tied to now.
    PostLink currentLink() const;
    BlogWorker& worker() { return blogWorker; }
    PasswordStore& passwords() { return passwordStore; }
    // The status bar's pane of this command, and its buttons.
    QLabel* statusLabel() const { return label; }
    QPushButton* cancelButton() const { return cancel; }
    QPushButton* openButton() const { return open; }
    QString lastAddress() const { return address; }
    // The status text as drawn: cut in the middle where the bar is too narrow for it.
    QString shownStatus() const;

    // The table whose image format marks pictures to upload; the defaults' when unset.
    const FormatTable* formats = nullptr;

Q_SIGNALS:
    // After each publish: the post's address, or empty with the message shown.
    void publishFinished(bool ok, const QString& text);
    // After a recent post was opened, or failed to.
    void postOpened(bool ok);

private:
    // The one password step of every blog command: the keyring's, or the one kept for this
    // run, or else asked for. Nothing when the writer cancels.
    std::optional<BlogAccount> signIn(const StoredAccount& account);
    // The accounts a blog command offers and, in `index`, the one it starts from: the
    // document's, signed in before its dialog shows. Nothing when the command cannot go on.
    std::optional<std::vector<StoredAccount>> commandAccounts(int& index);
    // A list from the blog for a dialog, while it still shows that account.
    template <typename Dialog, typename Item>
    void fetchList(Dialog* dialog, int index, std::function<BlogResult<std::vector<Item>>(BlogClient&)> call,
                   void (Dialog::*show)(int, const std::vector<Item>&, const QString&));
    void fetchCategories(PublishDlg* dialog, int index);
    void fetchPosts(RecentPostsDlg* dialog, int index);
    // Runs `go` now, or once the call under way is over.
    void whenFree(std::function<void()> go);
    // A picture going to the blog with the post.
    struct PendingImage {
        PostImages::Upload upload;
        BlogMedia media;
    };
    // A publish on its way: the post, and the pictures named in it.
    struct Outgoing {
        StoredAccount account;
        BlogAccount blog; // signed in
        BlogPost post;
        PostLink before; // what the post was after our last publish; nothing for a new post
        QString path;
        std::vector<PostImages::Reference> references;
        QHash<QString, QString> addresses; // of pictures already on the blog
        std::vector<PendingImage> pending; // pictures still to go up
    };
    // In this order: an update asks whether the post was changed on the blog since, then
    // the pictures go up, then the post goes naming them by their addresses there.
    void confirmUpdate(Outgoing out);
    void uploadImages(Outgoing out);
    void deliver(Outgoing out);
    void sent(const StoredAccount& account, const BlogResult<BlogPost>& result, const BlogPost& post);
    void showBusy(const QString& text);
    void showDone(const QString& text, const QString& link);
    void linkChanged(const QString& path, const PostLink& link);
    ConnectionTest connectionTest();

    ProfileStore& settings;
    ProfileStore links;
    ProfileStore uploads;
    FileCommands& files;
    EditPane& pane;
    QWidget* window;
    BlogWorker blogWorker;
    PasswordStore passwordStore;
    // An untitled document's post, kept for this run; saved with the document's path once
    // it has one.
    PostLink untitledLink;
    QLabel* label = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* open = nullptr;
    QString address;
};
