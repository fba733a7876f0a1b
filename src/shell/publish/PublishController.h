#pragma once

#include "core/publish/BlogAccounts.h"
#include "core/publish/PostImages.h"
#include "core/publish/PostLinks.h"
#include "core/settings/ProfileStore.h"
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
class PublishController : public QObject {
    Q_OBJECT
public:
    PublishController(ProfileStore& settings, FileCommands& files, EditPane& pane, QStatusBar& bar,
                      QWidget* window);
    ~PublishController() override;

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

    // The table whose image format marks pictures to upload; the defaults' when unset.
    const FormatTable* formats = nullptr;

Q_SIGNALS:
    // After each publish: the post's address, or empty with the message shown.
    void publishFinished(bool ok, const QString& text);
    // After a recent post was opened, or failed to.
    void postOpened(bool ok);

private:
    std::optional<QString> passwordFor(const StoredAccount& account);
    void fetchCategories(PublishDlg* dialog, int index);
    void fetchPosts(RecentPostsDlg* dialog, int index);
    // Runs `go` now, or once the call under way is over.
    void whenFree(std::function<void()> go);
    void send(const StoredAccount& account, const QString& password, BlogPost post, const PostLink& before,
              const QString& path);
    // A picture going to the blog with the post.
    struct PendingImage {
        PostImages::Upload upload;
        BlogMedia media;
    };
    // Uploads the pictures not yet on the blog, then sends the post naming them by their
    // addresses there.
    void sendWithImages(const StoredAccount& account, const QString& password, BlogPost post,
                        const PostLink& before, const QString& path,
                        std::vector<PostImages::Reference> references, QHash<QString, QString> addresses,
                        std::vector<PendingImage> pending);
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
