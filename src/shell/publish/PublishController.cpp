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
#include <QPainter>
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

// Draws its text cut in the middle to its width: in a narrow window a post's address keeps
// its beginning and its end, and the tooltip holds it whole.
class MiddleElidedLabel : public QLabel {
public:
    QString shownText() const
    {
        return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
    }
    // Room for both ends, at the least: what kind of post, and which one.
    QSize minimumSizeHint() const override
    {
        const QSize full = QLabel::minimumSizeHint();
        const QString ends = text().left(EndLength) + u'…' + text().right(EndLength);
        const int frame = full.width() - fontMetrics().horizontalAdvance(text());
        return {std::min(full.width(), fontMetrics().horizontalAdvance(ends) + std::max(frame, 0)),
                full.height()};
    }
    static constexpr int EndLength = 8;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        drawFrame(&painter);
        painter.drawText(contentsRect(), int(alignment()), shownText());
    }
};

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
    label = new MiddleElidedLabel;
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
    // An untitled document's post lives in its recovery copy, so that a restored one still
    // updates its post rather than making a new one.
    files.untitledPostLink = [this] { return PostLinks::toText(untitledLink); };
    files.restoreUntitledPostLink = [this](const QString& text) { untitledLink = PostLinks::fromText(text); };
    if (files.filePath.isEmpty())
        untitledLink = PostLinks::fromText(files.pendingPostLink);
    files.pendingPostLink.clear();
}

PublishController::~PublishController()
{
    files.savedAs = nullptr;
    files.replaced = nullptr;
    files.untitledPostLink = nullptr;
    files.restoreUntitledPostLink = nullptr;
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
    if (!path.isEmpty()) {
        PostLinks::remember(links, path, link);
        return;
    }
    untitledLink = link;
    if (files.postLinkChanged)
        files.postLinkChanged();
}

std::optional<BlogAccount> PublishController::signIn(const StoredAccount& account)
{
    if (std::optional<QString> stored = passwordStore.read(account.passwordKey()))
        return account.account(*stored);
    bool ok = false;
    const QString typed = QInputDialog::getText(window, resString(Str::AppTitle),
                                                resString(Str::PublishAskPassword).arg(account.name),
                                                QLineEdit::Password, {}, &ok);
    if (!ok)
        return std::nullopt;
    // Asked for because no keyring had it: kept in memory for this run only.
    passwordStore.keepForRun(account.passwordKey(), typed);
    return account.account(typed);
}

std::optional<std::vector<StoredAccount>> PublishController::commandAccounts(int& index)
{
    if (blogWorker.busy()) {
        showDone(resString(Str::PublishBusy), {});
        return std::nullopt;
    }
    std::vector<StoredAccount> accounts = BlogAccounts::load(settings);
    if (accounts.empty()) {
        QMessageBox::warning(window, resString(Str::AppTitle), resString(Str::PublishNoAccount));
        return std::nullopt;
    }
    index = accountIndexOf(accounts, currentLink().accountId, 0);
    // Asked for, when it must be, before the dialog shows, so that its list can come at once.
    if (!signIn(accounts[std::size_t(index)]))
        return std::nullopt;
    return accounts;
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

template <typename Dialog, typename Item>
void PublishController::fetchList(Dialog* dialog, int index,
                                  std::function<BlogResult<std::vector<Item>>(BlogClient&)> call,
                                  void (Dialog::*show)(int, const std::vector<Item>&, const QString&))
{
    const std::optional<BlogAccount> blog = signIn(dialog->accounts[std::size_t(index)]);
    if (!blog) {
        (dialog->*show)(index, {}, resString(Str::PublishCanceled));
        return;
    }
    QPointer<Dialog> target(dialog);
    whenFree([this, target, index, blog = *blog, call, show] {
        if (!target || target->accountIndex != index)
            return;
        blogWorker.run<BlogResult<std::vector<Item>>>(
            blog, call, [target, index, show](BlogResult<std::vector<Item>> result) {
                if (target)
                    (target.data()->*show)(index, result.value,
                                           result.ok() ? QString() : blogErrorText(result.error));
            });
    });
}

void PublishController::fetchCategories(PublishDlg* dialog, int index)
{
    fetchList<PublishDlg, BlogCategory>(
        dialog, index, [](BlogClient& client) { return client.categories(); }, &PublishDlg::showCategories);
}
void PublishController::Publish()
{
    int index = 0;
    const std::optional<std::vector<StoredAccount>> found = commandAccounts(index);
    if (!found)
        return;
    const std::vector<StoredAccount>& accounts = *found;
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
    dialog.accountIndex = index;
    // Asked for once the dialog shows: another account's password may have to be asked for.
    dialog.categoriesWanted = [this, &dialog](int wanted) {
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

    const StoredAccount account = accounts[std::size_t(dialog.accountIndex)];
    const std::optional<BlogAccount> blog = signIn(account);
    if (!blog)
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

    Outgoing out{account,
                 *blog,
                 post,
                 post.id.isEmpty() ? PostLink{} : link,
                 path,
                 std::move(references),
                 std::move(addresses),
                 std::move(pending)};
    // The category list still under way ends first: one call at a time.
    whenFree([this, out] { confirmUpdate(out); });
}

void PublishController::confirmUpdate(Outgoing out)
{
    if (out.post.id.isEmpty()) {
        uploadImages(std::move(out));
        return;
    }
    // Whether the post was changed on the blog since we last sent it, asked before anything
    // goes up: a No must leave no pictures on the blog for nothing.
    showBusy(resString(Str::PublishSending).arg(out.account.name));
    blogWorker.run<BlogResult<BlogPost>>(
        out.blog, [id = out.post.id](BlogClient& client) { return client.post(id); },
        [this, out](BlogResult<BlogPost> current) {
            if (!current.ok()) {
                sent(out.account, current, out.post);
                return;
            }
            if (out.before.modified.isValid() && current.value.modified.isValid() &&
                current.value.modified != out.before.modified) {
                const auto answer = QMessageBox::question(
                    window, resString(Str::AppTitle),
                    resString(Str::PublishChangedOnBlog)
                        .arg(shownTime(current.value.modified), shownTime(out.before.modified)),
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
                if (answer != QMessageBox::Yes) {
                    BlogResult<BlogPost> stopped{BlogError{BlogError::Canceled, {}, {}, 0}};
                    sent(out.account, stopped, out.post);
                    return;
                }
            }
            uploadImages(out);
        });
}

void PublishController::uploadImages(Outgoing out)
{
    if (out.pending.empty()) {
        deliver(std::move(out));
        return;
    }
    showBusy(resString(Str::PublishUploading).arg(out.account.name).arg(out.pending.size()));
    std::vector<BlogMedia> media;
    for (const PendingImage& p : out.pending)
        media.push_back(p.media);
    // What went up is kept even when a later picture fails, so that it does not go twice.
    using Uploaded = std::pair<QStringList, BlogError>;
    blogWorker.run<Uploaded>(
        out.blog,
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
        [this, out](Uploaded done) mutable {
            for (qsizetype i = 0; i < done.first.size(); ++i) {
                const PostImages::Upload& upload = out.pending[std::size_t(i)].upload;
                PostImages::rememberUpload(uploads, out.account.id, upload, done.first[i]);
                out.addresses.insert(upload.path, done.first[i]);
            }
            if (done.second.failed()) {
                sent(out.account, BlogResult<BlogPost>(done.second), out.post);
                return;
            }
            out.pending.clear();
            deliver(std::move(out));
        });
}

void PublishController::deliver(Outgoing out)
{
    out.post.body = PostImages::replaced(out.post.body, out.references, out.addresses);
    showBusy(resString(Str::PublishSending).arg(out.account.name));
    blogWorker.run<BlogResult<BlogPost>>(
        out.blog, [post = out.post](BlogClient& client) { return client.publish(post); },
        [this, account = out.account, post = out.post, path = out.path](BlogResult<BlogPost> result) {
            if (result.ok())
                linkChanged(path, PostLink{account.id, result.value.id, result.value.modified, post.title,
                                           result.value.link, post.categories,
                                           post.tags.join(QStringLiteral(", ")), post.draft});
            sent(account, result, post);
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

QString PublishController::shownStatus() const
{
    return static_cast<const MiddleElidedLabel*>(label)->shownText();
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
    label->setToolTip(link.isEmpty() ? text : link);
    label->setVisible(!text.isEmpty());
    cancel->hide();
    open->setVisible(!link.isEmpty());
}

bool PublishController::mayClose()
{
    return !blogWorker.busy();
}

void PublishController::whenFree(std::function<void()> go)
{
    if (!blogWorker.busy()) {
        go();
        return;
    }
    auto* waiting = new QMetaObject::Connection;
    *waiting = connect(&blogWorker, &BlogWorker::finished, this, [this, go, waiting] {
        QObject::disconnect(*waiting);
        delete waiting;
        // What the finished call did next may have started another call.
        whenFree(go);
    });
}

void PublishController::fetchPosts(RecentPostsDlg* dialog, int index)
{
    fetchList<RecentPostsDlg, BlogPost>(
        dialog, index, [](BlogClient& client) { return client.recentPosts(20); }, &RecentPostsDlg::showPosts);
}
void PublishController::OpenRecentPost()
{
    int index = 0;
    const std::optional<std::vector<StoredAccount>> accounts = commandAccounts(index);
    if (!accounts)
        return;
    RecentPostsDlg dialog(window);
    dialog.accounts = *accounts;
    dialog.accountIndex = index;
    dialog.postsWanted = [this, &dialog](int wanted) {
        QMetaObject::invokeMethod(
            &dialog,
            [this, &dialog, wanted] {
                if (dialog.accountIndex == wanted)
                    fetchPosts(&dialog, wanted);
            },
            Qt::QueuedConnection);
    };
    if (dialog.exec() != QDialog::Accepted)
        return;
    blogWorker.cancel();
    const StoredAccount account = dialog.accounts[std::size_t(dialog.accountIndex)];
    const std::optional<BlogAccount> blog = signIn(account);
    if (!blog)
        return;
    const BlogPost chosen = dialog.chosen;
    whenFree([this, account, blog = *blog, chosen] {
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
                linkChanged({}, PostLink{account.id, post.id, post.modified, post.title, post.link,
                                         post.categories, post.tags.join(QStringLiteral(", ")), post.draft});
                showDone(post.link, post.link);
                Q_EMIT postOpened(true);
            });
    });
}
