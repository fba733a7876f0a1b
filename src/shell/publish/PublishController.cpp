#include "shell/publish/PublishController.h"

#include "core/base/EditPane.h"
#include "core/document/FileCommands.h"
#include "core/format/FormatTable.h"
#include "core/publish/Web.h"
#include "core/res/Strings.h"
#include "shell/framework/CommandRouter.h"
#include "shell/publish/PublishDlg.h"
#include "shell/publish/RecentPostsDlg.h"

#include <algorithm>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>

namespace {
// The place of the account with `id` in the list, or `fallback` when none has it.
int accountIndexOf(const std::vector<StoredAccount>& accounts, const QString& id, int fallback)
{
    for (std::size_t i = 0; i < accounts.size(); ++i)
        if (accounts[i].id == id)
            return int(i);
    return fallback;
}

ProfileStore linksStore(const ProfileStore& settings, const QString& name = PostLinks::fileName())
{
    if (settings.path().isEmpty())
        return ProfileStore::inMemory({});
    return ProfileStore(QFileInfo(settings.path()).dir().filePath(name));
}

QString firstLine(const QString& text)
{
    return text.section(u'\n', 0, 0).remove(u'\r').trimmed();
}

// The text after the first line break.
QString withoutFirstLine(const QString& text)
{
    const qsizetype end = text.indexOf(u'\n');
    return end < 0 ? QString() : text.mid(end + 1);
}

QString shownTime(const QDateTime& time)
{
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"))
                          : QStringLiteral("?");
}
} // namespace

PublishController::PublishController(ProfileStore& settingsStore, FileCommands& fileCommands,
                                     EditPane& editPane, QStatusBar& bar, QWidget* parentWindow)
    : settings(settingsStore), links(linksStore(settingsStore)),
      uploads(linksStore(settingsStore, PostImages::fileName())), files(fileCommands), pane(editPane),
      window(parentWindow)
{
    label = new QLabel;
    label->setObjectName(QStringLiteral("PublishStatus"));
    label->setTextFormat(Qt::PlainText);
    cancel = new QPushButton(resString(Str::CancelButton));
    cancel->setObjectName(QStringLiteral("PublishCancel"));
    open = new QPushButton(resString(Str::PublishOpenPost));
    open->setObjectName(QStringLiteral("PublishOpen"));
    for (QWidget* w :
         {static_cast<QWidget*>(label), static_cast<QWidget*>(cancel), static_cast<QWidget*>(open)}) {
        bar.addWidget(w);
        w->hide();
    }
    connect(cancel, &QPushButton::clicked, this, [this] { blogWorker.cancel(); });
    connect(open, &QPushButton::clicked, this, [this] {
        if (!address.isEmpty())
            QDesktopServices::openUrl(QUrl(address));
    });

    // An untitled document's post goes with it when it is saved; another document has its own.
    files.savedAs = [this](const QString& path) {
        if (untitledLink.linked()) {
            PostLinks::remember(links, path, untitledLink);
            untitledLink = {};
        }
    };
    files.replaced = [this] { untitledLink = {}; };
}

PublishController::~PublishController()
{
    files.savedAs = nullptr;
    files.replaced = nullptr;
}

void PublishController::registerCommands(CommandMap& map)
{
    map.on(Cmd::Publish, [this] { Publish(); });
    map.on(Cmd::BlogAccountsDialog, [this] { EditAccounts(); });
    map.on(Cmd::RecentPosts, [this] { OpenRecentPost(); });
}

PostLink PublishController::currentLink() const
{
    return files.filePath.isEmpty() ? untitledLink : PostLinks::find(links, files.filePath);
}

void PublishController::linkChanged(const QString& path, const PostLink& link)
{
    if (path.isEmpty())
        untitledLink = link;
    else
        PostLinks::remember(links, path, link);
}

std::optional<QString> PublishController::passwordFor(const StoredAccount& account)
{
    if (std::optional<QString> stored = passwordStore.read(account.passwordKey()))
        return stored;
    bool ok = false;
    const QString typed = QInputDialog::getText(window, resString(Str::AppTitle),
                                                resString(Str::PublishAskPassword).arg(account.name),
                                                QLineEdit::Password, {}, &ok);
    if (!ok)
        return std::nullopt;
    // Asked for because no keyring had it: kept in memory for this run only.
    passwordStore.keepForRun(account.passwordKey(), typed);
    return typed;
}

ConnectionTest PublishController::connectionTest()
{
    return [this](const BlogAccount& account, std::function<void(bool, QString)> done) {
        const bool started = blogWorker.run<BlogResult<BlogInfo>>(
            account, [](BlogClient& client) { return client.login(); },
            [done](BlogResult<BlogInfo> result) {
                if (result.ok())
                    done(true, resString(Str::AccountTestOk).arg(result.value.name));
                else
                    done(false, blogErrorText(result.error));
            });
        if (!started)
            done(false, resString(Str::PublishBusy));
    };
}

void PublishController::EditAccounts()
{
    AccountsDlg dialog(settings, passwordStore, connectionTest(), window);
    dialog.exec();
}

void PublishController::fetchCategories(PublishDlg* dialog, int index)
{
    const StoredAccount account = dialog->accounts[std::size_t(index)];
    const std::optional<QString> password = passwordFor(account);
    if (!password) {
        dialog->showCategories(index, {}, resString(Str::PublishCanceled));
        return;
    }
    QPointer<PublishDlg> target(dialog);
    const auto done = [target, index](BlogResult<std::vector<BlogCategory>> result) {
        if (target)
            target->showCategories(index, result.value,
                                   result.ok() ? QString() : blogErrorText(result.error));
    };
    if (!blogWorker.run<BlogResult<std::vector<BlogCategory>>>(
            account.account(*password), [](BlogClient& client) { return client.categories(); }, done)) {
        // One call at a time: ask again once the one under way is over.
        auto* waiting = new QMetaObject::Connection;
        *waiting = connect(&blogWorker, &BlogWorker::finished, this, [this, target, index, waiting] {
            disconnect(*waiting);
            delete waiting;
            if (target && target->accountIndex == index)
                fetchCategories(target, index);
        });
    }
}

void PublishController::Publish()
{
    if (blogWorker.busy()) {
        showDone(resString(Str::PublishBusy), {});
        return;
    }
    const std::vector<StoredAccount> accounts = BlogAccounts::load(settings);
    if (accounts.empty()) {
        QMessageBox::warning(window, resString(Str::AppTitle), resString(Str::PublishNoAccount));
        return;
    }
    // The document as it stands now; typing on while the post is sent changes nothing of it.
    const QString path = files.filePath;
    const QString text = pane.text();
    const PostLink link = currentLink();

    PublishDlg dialog(window);
    dialog.accounts = accounts;
    dialog.link = link;
    const QString first = firstLine(text);
    if (link.linked() || !link.title.isEmpty()) {
        dialog.title = link.title;
        dialog.dropFirstLine = !first.isEmpty() && first == link.title;
        dialog.categories = link.categories;
        dialog.tags = link.tags;
        dialog.draft = link.draft;
    } else {
        dialog.title = first;
        dialog.dropFirstLine = !first.isEmpty();
    }
    dialog.accountIndex = accountIndexOf(accounts, link.accountId, dialog.accountIndex);
    // The chosen account's password is asked for, when it must be, before the dialog shows.
    if (!passwordFor(accounts[std::size_t(dialog.accountIndex)]))
        return;
    // Asked for once the dialog shows: another account's password may have to be asked for.
    dialog.categoriesWanted = [this, &dialog](int index) {
        QMetaObject::invokeMethod(
            &dialog,
            [this, &dialog, index] {
                if (dialog.accountIndex == index)
                    fetchCategories(&dialog, index);
            },
            Qt::QueuedConnection);
    };
    if (dialog.exec() != QDialog::Accepted)
        return;
    // A category list still coming is of no use now.
    blogWorker.cancel();

    const StoredAccount account = accounts[std::size_t(dialog.accountIndex)];
    const std::optional<QString> password = passwordFor(account);
    if (!password)
        return;
    BlogPost post;
    post.id = dialog.updatesPost() ? link.postId : QString();
    post.title = dialog.title.trimmed();
    post.body = Web::toBlogText(dialog.dropFirstLine ? withoutFirstLine(text) : text);
    post.categories = dialog.categories;
    post.tags = dialog.tagList();
    post.draft = dialog.draft;

    // Every picture is read before anything is sent: a missing one stops the publish here.
    const FormatTable defaults;
    const FormatTable::Pair& image = (formats ? *formats : defaults).baseFormat(12);
    const QString folder = path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
    std::vector<PostImages::Reference> references =
        PostImages::find(post.body, insertedForm(image.begin), insertedForm(image.end), folder);
    QHash<QString, QString> addresses;
    std::vector<PendingImage> pending;
    for (const PostImages::Reference& r : references) {
        if (addresses.contains(r.path) ||
            std::any_of(pending.begin(), pending.end(),
                        [&](const PendingImage& p) { return p.upload.path == r.path; }))
            continue;
        QFile file(r.path);
        const QFileInfo info(r.path);
        if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
            QMessageBox::warning(
                window, resString(Str::AppTitle),
                resString(Str::PublishImageUnreadable).arg(QDir::toNativeSeparators(r.path)));
            Q_EMIT publishFinished(false, resString(Str::PublishImageUnreadable).arg(r.path));
            return;
        }
        PendingImage p{{r.path, info.size(), info.lastModified().toUTC()},
                       {info.fileName(), PostImages::mimeType(r.path), {}}};
        if (const QString known = PostImages::findUpload(uploads, account.id, p.upload); !known.isEmpty()) {
            addresses.insert(r.path, known);
            continue;
        }
        p.media.data = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            QMessageBox::warning(
                window, resString(Str::AppTitle),
                resString(Str::PublishImageUnreadable).arg(QDir::toNativeSeparators(r.path)));
            Q_EMIT publishFinished(false, resString(Str::PublishImageUnreadable).arg(r.path));
            return;
        }
        pending.push_back(std::move(p));
    }

    PostLink before = post.id.isEmpty() ? PostLink{} : link;
    // The category list still under way ends first: one call at a time.
    const auto go = [this, account, secret = *password, post, before, path, references, addresses, pending] {
        sendWithImages(account, secret, post, before, path, references, addresses, pending);
    };
    if (!blogWorker.busy()) {
        go();
        return;
    }
    auto* waiting = new QMetaObject::Connection;
    *waiting = connect(&blogWorker, &BlogWorker::finished, this, [go, waiting] {
        QObject::disconnect(*waiting);
        delete waiting;
        go();
    });
}

void PublishController::sendWithImages(const StoredAccount& account, const QString& password, BlogPost post,
                                       const PostLink& before, const QString& path,
                                       std::vector<PostImages::Reference> references,
                                       QHash<QString, QString> addresses, std::vector<PendingImage> pending)
{
    if (pending.empty()) {
        post.body = PostImages::replaced(post.body, references, addresses);
        send(account, password, post, before, path);
        return;
    }
    showBusy(resString(Str::PublishUploading).arg(account.name).arg(pending.size()));
    std::vector<BlogMedia> media;
    for (const PendingImage& p : pending)
        media.push_back(p.media);
    // What went up is kept even when a later picture fails, so that it does not go twice.
    using Uploaded = std::pair<QStringList, BlogError>;
    blogWorker.run<Uploaded>(
        account.account(password),
        [media](BlogClient& client) {
            Uploaded done;
            for (const BlogMedia& m : media) {
                const BlogResult<QString> r = client.uploadMedia(m);
                if (!r.ok()) {
                    done.second = r.error;
                    break;
                }
                done.first.append(r.value);
            }
            return done;
        },
        [this, account, password, post, before, path, references, addresses, pending](Uploaded done) mutable {
            for (qsizetype i = 0; i < done.first.size(); ++i) {
                PostImages::rememberUpload(uploads, account.id, pending[std::size_t(i)].upload,
                                           done.first[i]);
                addresses.insert(pending[std::size_t(i)].upload.path, done.first[i]);
            }
            if (done.second.failed()) {
                sent(account, BlogResult<BlogPost>(done.second), post);
                return;
            }
            post.body = PostImages::replaced(post.body, references, addresses);
            send(account, password, post, before, path);
        });
}

void PublishController::send(const StoredAccount& account, const QString& password, BlogPost post,
                             const PostLink& before, const QString& path)
{
    showBusy(resString(Str::PublishSending).arg(account.name));
    const BlogAccount blog = account.account(password);
    if (post.id.isEmpty()) {
        blogWorker.run<BlogResult<BlogPost>>(
            blog, [post](BlogClient& client) { return client.publish(post); },
            [this, account, post, path](BlogResult<BlogPost> result) {
                if (result.ok()) {
                    PostLink link{account.id,
                                  result.value.id,
                                  result.value.modified,
                                  post.title,
                                  result.value.link,
                                  post.categories,
                                  post.tags.join(QStringLiteral(", ")),
                                  post.draft};
                    linkChanged(path, link);
                }
                sent(account, result, post);
            });
        return;
    }
    // An update: first whether the post was changed on the blog since we last sent it.
    blogWorker.run<BlogResult<BlogPost>>(
        blog, [id = post.id](BlogClient& client) { return client.post(id); },
        [this, account, password, post, before, path](BlogResult<BlogPost> current) {
            if (!current.ok()) {
                sent(account, current, post);
                return;
            }
            if (before.modified.isValid() && current.value.modified.isValid() &&
                current.value.modified != before.modified) {
                const auto answer = QMessageBox::question(
                    window, resString(Str::AppTitle),
                    resString(Str::PublishChangedOnBlog)
                        .arg(shownTime(current.value.modified), shownTime(before.modified)),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
                if (answer != QMessageBox::Yes) {
                    BlogResult<BlogPost> stopped{BlogError{BlogError::Canceled, {}, {}, 0}};
                    sent(account, stopped, post);
                    return;
                }
            }
            showBusy(resString(Str::PublishSending).arg(account.name));
            blogWorker.run<BlogResult<BlogPost>>(
                account.account(password), [post](BlogClient& client) { return client.publish(post); },
                [this, account, post, path](BlogResult<BlogPost> result) {
                    if (result.ok()) {
                        PostLink link{account.id,
                                      result.value.id,
                                      result.value.modified,
                                      post.title,
                                      result.value.link,
                                      post.categories,
                                      post.tags.join(QStringLiteral(", ")),
                                      post.draft};
                        linkChanged(path, link);
                    }
                    sent(account, result, post);
                });
        });
}

void PublishController::sent(const StoredAccount&, const BlogResult<BlogPost>& result, const BlogPost& post)
{
    if (result.ok()) {
        const QString link = result.value.link;
        showDone(resString(post.draft ? Str::PublishDraftDone : Str::PublishDone).arg(link), link);
        Q_EMIT publishFinished(true, link);
        return;
    }
    if (result.error.kind == BlogError::Canceled) {
        showDone(resString(Str::PublishCanceled), {});
        Q_EMIT publishFinished(false, resString(Str::PublishCanceled));
        return;
    }
    showDone({}, {});
    const QString text = resString(Str::PublishFailed) + u'\n' + blogErrorText(result.error);
    // The result arrives through the event loop: the box opens once the current event is done.
    QMetaObject::invokeMethod(
        this,
        [this, text] {
            QMessageBox::warning(window, resString(Str::AppTitle), text);
            Q_EMIT publishFinished(false, text);
        },
        Qt::QueuedConnection);
}

void PublishController::showBusy(const QString& text)
{
    address.clear();
    label->setText(text);
    label->setToolTip(text);
    label->show();
    cancel->show();
    open->hide();
}

void PublishController::showDone(const QString& text, const QString& link)
{
    address = link;
    label->setText(text);
    label->setToolTip(text);
    label->setVisible(!text.isEmpty());
    cancel->hide();
    open->setVisible(!link.isEmpty());
}

void PublishController::whenFree(std::function<void()> go)
{
    if (!blogWorker.busy()) {
        go();
        return;
    }
    auto* waiting = new QMetaObject::Connection;
    *waiting = connect(&blogWorker, &BlogWorker::finished, this, [go, waiting] {
        QObject::disconnect(*waiting);
        delete waiting;
        go();
    });
}

void PublishController::fetchPosts(RecentPostsDlg* dialog, int index)
{
    const StoredAccount account = dialog->accounts[std::size_t(index)];
    const std::optional<QString> password = passwordFor(account);
    if (!password) {
        dialog->showPosts(index, {}, resString(Str::PublishCanceled));
        return;
    }
    QPointer<RecentPostsDlg> target(dialog);
    whenFree([this, target, index, blog = account.account(*password)] {
        if (!target || target->accountIndex != index)
            return;
        blogWorker.run<BlogResult<std::vector<BlogPost>>>(
            blog, [](BlogClient& client) { return client.recentPosts(20); },
            [target, index](BlogResult<std::vector<BlogPost>> result) {
                if (target)
                    target->showPosts(index, result.value,
                                      result.ok() ? QString() : blogErrorText(result.error));
            });
    });
}

void PublishController::OpenRecentPost()
{
    if (blogWorker.busy()) {
        showDone(resString(Str::PublishBusy), {});
        return;
    }
    const std::vector<StoredAccount> accounts = BlogAccounts::load(settings);
    if (accounts.empty()) {
        QMessageBox::warning(window, resString(Str::AppTitle), resString(Str::PublishNoAccount));
        return;
    }
    RecentPostsDlg dialog(window);
    dialog.accounts = accounts;
    const PostLink link = currentLink();
    dialog.accountIndex = accountIndexOf(accounts, link.accountId, dialog.accountIndex);
    if (!passwordFor(accounts[std::size_t(dialog.accountIndex)]))
        return;
    dialog.postsWanted = [this, &dialog](int index) {
        QMetaObject::invokeMethod(
            &dialog,
            [this, &dialog, index] {
                if (dialog.accountIndex == index)
                    fetchPosts(&dialog, index);
            },
            Qt::QueuedConnection);
    };
    if (dialog.exec() != QDialog::Accepted)
        return;
    blogWorker.cancel();
    const StoredAccount account = accounts[std::size_t(dialog.accountIndex)];
    const std::optional<QString> password = passwordFor(account);
    if (!password)
        return;
    const BlogPost chosen = dialog.chosen;
    whenFree([this, account, blog = account.account(*password), chosen] {
        showBusy(resString(Str::RecentOpening).arg(chosen.title));
        // The whole post, categories and tags included, in its raw source.
        blogWorker.run<BlogResult<BlogPost>>(
            blog, [id = chosen.id](BlogClient& client) { return client.post(id); },
            [this, account](BlogResult<BlogPost> result) {
                if (!result.ok()) {
                    showDone({}, {});
                    QMessageBox::warning(window, resString(Str::AppTitle), blogErrorText(result.error));
                    Q_EMIT postOpened(false);
                    return;
                }
                // The current text may go only after the save question, as for New.
                if (!files.QuerySaveChanges()) {
                    showDone(resString(Str::PublishCanceled), {});
                    Q_EMIT postOpened(false);
                    return;
                }
                const BlogPost& post = result.value;
                files.modified = 0;
                files.NewDocument();
                pane.setText(Web::toDocumentText(post.body));
                files.modified = 0;
                untitledLink = PostLink{account.id,
                                        post.id,
                                        post.modified,
                                        post.title,
                                        post.link,
                                        post.categories,
                                        post.tags.join(QStringLiteral(", ")),
                                        post.draft};
                showDone(post.link, post.link);
                Q_EMIT postOpened(true);
            });
    });
}
