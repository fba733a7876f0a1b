// The publish command in the running program against a real WordPress on 127.0.0.1,
// started by with_wordpress.sh. No keyring answers here, so the password is asked for.
#include "core/document/FileCommands.h"
#include "core/document/Recovery.h"
#include "core/publish/BlogAccounts.h"
#include "core/publish/BlogClient.h"
#include "core/publish/PostImages.h"
#include "core/publish/PostLinks.h"
#include "core/publish/Web.h"
#include "core/res/CommandIds.h"
#include "core/res/ControlIds.h"
#include "core/res/Strings.h"
#include "core/settings/ProfileStore.h"
#include "shell/frame/CMainFrame.h"
#include "shell/framework/QtEditPane.h"
#include "shell/publish/NetworkTransport.h"
#include "shell/publish/PublishController.h"
#include "shell/publish/PublishDlg.h"
#include "shell/publish/RecentPostsDlg.h"
#include "shell/view/CKumorialView.h"
#include "support/AppFixture.h"
#include "support/DialogAnswers.h"
#include "support/Files.h"
#include "support/PublishAccess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDirIterator>
#include <QFileDialog>
#include <QImage>
#include <QInputDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

// Registers BlogKind with Qt's meta-type system so it can travel in a QVariant, which the data
// tables need: QTest::addColumn<BlogKind> and QFETCH(BlogKind, ...) in every data-driven test rely
// on it.
Q_DECLARE_METATYPE(BlogKind)

using namespace TestSupport;

namespace {
// Reads a variable set by with_wordpress.sh or with_keyring.sh. An unset variable gives an empty
// string, which initTestCase checks for the blog's address and password.
QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

// Builds a WordPress account straight from the environment, password included. It is never stored
// in the program's settings, so posts made or read through it go past the program's own account
// and password handling; the tests use it to check what the program sent and to make posts on the
// blog beforehand.
BlogAccount directAccount()
{
    BlogAccount a;
    a.kind = BlogKind::WordPress;
    a.site = QUrl(env("WP_URL"));
    a.user = env("WP_USER");
    a.password = env("WP_APP_PASSWORD");
    return a;
}
} // namespace

// Each test builds a fresh AppFixture and writes an account into its settings file. It starts the
// program offscreen, queues answers for the dialogs it expects with answerNext, then dispatches a
// command through the frame's router. The blog is then checked through the REST API or a
// BlogClient made from directAccount.
class TestPublishCommand : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void publishUpdateAndAskBeforeOverwriting_data();
    void publishUpdateAndAskBeforeOverwriting();
    void wrongPasswordChangesNothing();
    // Reuses the two-row table of kind and saved. Tests that fetch only kind ignore the saved
    // column, so each still runs once per API.
    void recentPostOpensAndUpdates_data() { publishUpdateAndAskBeforeOverwriting_data(); }
    void recentPostOpensAndUpdates();
    void imagesGoUpOnceAndAreNamedByAddress_data() { publishUpdateAndAskBeforeOverwriting_data(); }
    void imagesGoUpOnceAndAreNamedByAddress();
    void restoredUntitledDocumentUpdatesItsPost_data();
    void restoredUntitledDocumentUpdatesItsPost();
    void statusAndDateStayOnRepublish_data();
    void statusAndDateStayOnRepublish();
    void everyChoiceOfTheDialogReachesTheBlog_data() { publishUpdateAndAskBeforeOverwriting_data(); }
    void everyChoiceOfTheDialogReachesTheBlog();
    void thePostListPagesAndSearches();

private:
    // Runs the publish command; `act` works the dialog. Waits for the outcome.
    bool publish(std::function<void(PublishDlg*)> act, bool* ok, QString* text);
    // Writes an account with no password into the fixture's settings file. It must run before
    // fixture->start() so the program finds the account when it starts. With no keyring in this
    // session, the program then asks for the password through a QInputDialog the first time it
    // needs it.
    void addAccount(BlogKind kind, const QString& name);
    // How many files the blog's media library holds; -1 when it cannot be asked.
    int mediaCount();
    // Queues the answer to the next password prompt. Call it before the command that will ask:
    // answerNext answers dialogs in the order they open.
    void answerPassword();
    // A post as WordPress's REST API gives it (context=edit), read or made past the program.
    QJsonObject restGet(const QString& id);
    // Returns the new post's id as text. If the response holds no id, toInteger gives 0, so "0"
    // comes back and later reads of that post fail.
    QString restCreate(const QJsonObject& fields);
    // Opens the post with that title through the list of recent posts.
    bool openRecent(const QString& title);

    // Created anew by each test function and destroyed in cleanup, so no program instance, account
    // or open document carries over between tests or data rows.
    std::unique_ptr<AppFixture> fixture;
    // Serves only the test's own requests: mediaCount, restGet, restCreate and the BlogClient
    // objects made from directAccount.
    NetworkTransport transport{NetworkTransport::Limits{20000, 16 * 1024 * 1024, 5}};
};

// Fails at once rather than skipping. A run outside the two scripts would otherwise reach the
// network with no blog, or meet a keyring that answers the password prompt the tests expect to
// handle themselves.
void TestPublishCommand::initTestCase()
{
    if (env("WP_URL").isEmpty() || env("WP_APP_PASSWORD").isEmpty())
        QFAIL("run through with_wordpress.sh: WP_URL and WP_APP_PASSWORD are not set");
    // with_keyring.sh gives a session with no Secret Service: the password is asked for
    // and kept for the run only.
    if (qEnvironmentVariable("KUMORIAL_KEYRING") != QStringLiteral("none"))
        QFAIL("run through with_keyring.sh --no-keyring");
}

// The fixture is destroyed before the check so dialogs still open with it are gone first.
// takePendingAnswers counts answers queued with answerNext that no dialog took; any left means an
// expected dialog never opened, and the test fails.
void TestPublishCommand::cleanup()
{
    fixture.reset();
    QCOMPARE(takePendingAnswers(), 0);
}

// The id BlogAccounts::save assigns is not kept. Tests that need it read it back from the
// program's PostLink instead.
void TestPublishCommand::addAccount(BlogKind kind, const QString& name)
{
    ProfileStore store(fixture->iniPath());
    StoredAccount a;
    a.name = name;
    a.kind = kind;
    a.site = QUrl(env("WP_URL"));
    a.user = env("WP_USER");
    BlogAccounts::save(store, a);
}

// Asks for one item per page, since only the X-WP-Total header matters, not the body. The route
// goes in the rest_route query parameter, so the request does not depend on the blog's permalink
// settings. A non-200 status or a header that is not a number gives -1, which callers reject
// before using a count.
int TestPublishCommand::mediaCount()
{
    HttpRequest request;
    QUrl url(env("WP_URL"));
    url.setQuery(QStringLiteral("rest_route=/wp/v2/media&per_page=1"));
    request.url = url;
    // HTTP Basic credentials: "user:application password" as UTF-8, base64-encoded, the same form
    // restGet and restCreate send.
    request.headers.append(
        {"Authorization", "Basic " + (env("WP_USER") + u':' + env("WP_APP_PASSWORD")).toUtf8().toBase64()});
    const HttpResponse response = transport.send(request);
    bool ok = false;
    const int count = response.header("X-WP-Total").toInt(&ok);
    return response.status == 200 && ok ? count : -1;
}

// context=edit is what exposes the raw fields the tests compare: content.raw, excerpt.raw and
// date_gmt. When the body is not a JSON object, the result is an empty QJsonObject, so the
// comparisons that follow fail rather than crash.
QJsonObject TestPublishCommand::restGet(const QString& id)
{
    HttpRequest request;
    QUrl url(env("WP_URL"));
    url.setQuery(QStringLiteral("rest_route=/wp/v2/posts/%1&context=edit").arg(id));
    request.url = url;
    request.headers.append(
        {"Authorization", "Basic " + (env("WP_USER") + u':' + env("WP_APP_PASSWORD")).toUtf8().toBase64()});
    return QJsonDocument::fromJson(transport.send(request).body).object();
}

// Posts the fields as compact JSON with an explicit Content-Type. The id in the response is turned
// into the same decimal text form PostLink and BlogClient use for post ids.
QString TestPublishCommand::restCreate(const QJsonObject& fields)
{
    HttpRequest request;
    request.method = "POST";
    QUrl url(env("WP_URL"));
    url.setQuery(QStringLiteral("rest_route=/wp/v2/posts"));
    request.url = url;
    request.headers.append(
        {"Authorization", "Basic " + (env("WP_USER") + u':' + env("WP_APP_PASSWORD")).toUtf8().toBase64()});
    request.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    request.body = QJsonDocument(fields).toJson(QJsonDocument::Compact);
    const QJsonObject made = QJsonDocument::fromJson(transport.send(request).body).object();
    return QString::number(made.value(u"id").toInteger());
}

// Returns true only when exactly one list line ends with the title and the controller then reports
// a successful open. The match is on the end of the line because each line carries a status and
// date before the title. No match or several matches rejects the dialog, so nothing opens.
bool TestPublishCommand::openRecent(const QString& title)
{
    PublishController* publisher = publishController(fixture->frame());
    bool found = false, shown = false;
    answerNext<RecentPostsDlg>([&](RecentPostsDlg* d) {
        shown = true;
        QTRY_VERIFY_WITH_TIMEOUT(d->list->count() > 0, 30000);
        const QList<QListWidgetItem*> items = d->list->findItems(title, Qt::MatchEndsWith);
        if (items.size() != 1) {
            d->reject();
            return;
        }
        found = true;
        d->list->setCurrentItem(items.front());
        d->accept();
    });
    // The spy is made before the dispatch, so a postOpened emitted while the command is still
    // running is recorded too.
    QSignalSpy opened(publisher, &PublishController::postOpened);
    fixture->frame()->router().dispatch(Cmd::RecentPosts);
    // The password comes from the keyring first, the list after it.
    if (!QTest::qWaitFor([&] { return shown; }, 30000) || !found)
        return false;
    // If the signal already came during the dispatch, wait() times out, but the spy is not empty;
    // front().at(0) is the success flag of the first open.
    return (opened.wait(30000) || !opened.isEmpty()) && opened.front().at(0).toBool();
}

// Fills the prompt with the real application password and accepts it.
void TestPublishCommand::answerPassword()
{
    answerNext<QInputDialog>([](QInputDialog* d) {
        d->setTextValue(env("WP_APP_PASSWORD"));
        d->accept();
    });
}

// Returns false only when the command neither finished nor sent publishFinished within 60 seconds.
// Otherwise ok gets the signal's first argument (success) and text its second: the address on
// success, the message otherwise. The spy lives only for this call, so front() is always this
// publish's outcome.
bool TestPublishCommand::publish(std::function<void(PublishDlg*)> act, bool* ok, QString* text)
{
    PublishController* publisher = publishController(fixture->frame());
    QSignalSpy finished(publisher, &PublishController::publishFinished);
    answerNext<PublishDlg>(std::move(act));
    fixture->frame()->router().dispatch(Cmd::Publish);
    // A publish stopped before anything is sent has ended when the command returns.
    if (finished.isEmpty() && !finished.wait(60000))
        return false;
    *ok = finished.front().at(0).toBool();
    *text = finished.front().at(1).toString();
    return true;
}

// Two rows cover both APIs and both kinds of document: REST with an untitled document, and XML-RPC
// with a document opened from a file.
void TestPublishCommand::publishUpdateAndAskBeforeOverwriting_data()
{
    QTest::addColumn<BlogKind>("kind");
    QTest::addColumn<bool>("saved");
    QTest::newRow("REST, untitled") << BlogKind::WordPress << false;
    QTest::newRow("XML-RPC, saved file") << BlogKind::XmlRpc << true;
}

void TestPublishCommand::publishUpdateAndAskBeforeOverwriting()
{
    QFETCH(BlogKind, kind);
    QFETCH(bool, saved);
    // Made before addAccount, which writes into the fixture's settings path.
    fixture = std::make_unique<AppFixture>();
    addAccount(kind, QStringLiteral("試験ブログ"));
    // The data tag and the current milliseconds make the title unique on a blog that keeps posts
    // from earlier runs. The later counts of posts with this title rely on that.
    const QString title = QStringLiteral("クモリアル %1 %2")
                              .arg(QTest::currentDataTag())
                              .arg(QDateTime::currentMSecsSinceEpoch());
    // No line break at the end: WordPress's XML-RPC drops a last one.
    const QString body = QStringLiteral("〜 － ① 髙 😀 < & \"引用\"\r\n\r\n2 行目");
    const QString path = fixture->inFolder(QStringLiteral("entry.txt"));
    QStringList arguments;
    // A one-byte file is opened so the document has a path. Its post link is then stored in the
    // PostLinks file beside it, keyed by that path. The pane's text is replaced right after start
    // in both cases.
    if (saved) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        arguments << path;
    }
    QVERIFY(fixture->start(arguments));
    fixture->pane().setText(title + QStringLiteral("\r\n") + body);

    // First publish: the title is the first line, left out of the body; a draft.
    answerNext<QInputDialog>([](QInputDialog* d) {
        // Answered once; later publishes in this test queue no prompt, since the password is kept
        // for the run.
        d->setTextValue(env("WP_APP_PASSWORD"));
        d->accept();
    });
    QString category;
    bool ok = false;
    QString text;
    QVERIFY(publish(
        [&](PublishDlg* d) {
            QCOMPARE(d->controlText(ControlIds::PublishTitle), title);
            // With the title taken from the first line, the dialog shows it checked, and the body
            // sent leaves that line out.
            QVERIFY(d->firstLineBox->isChecked());
            // The document has no post yet, so there is nothing to publish "as new" against.
            QVERIFY(!d->asNewBox->isVisible());
            // Categories load from the blog after the dialog opens; the first one is picked only
            // once the list has filled.
            QTRY_VERIFY_WITH_TIMEOUT(d->categoryList->count() > 0, 8000);
            category = d->categoryList->item(0)->text();
            d->categoryList->item(0)->setSelected(true);
            d->setControlText(ControlIds::PublishTags, QStringLiteral("kumorial, 試験"));
            d->draftButton->setChecked(true);
            d->accept();
        },
        &ok, &text));
    QVERIFY2(ok, qPrintable(text));
    PublishController* publisher = publishController(fixture->frame());
    QVERIFY(!text.isEmpty());
    // The status bar shows the same text the finished signal carried, and offers to open it. With
    // the publish done, there is nothing left to cancel.
    QVERIFY(publisher->statusLabel()->text().contains(text));
    QVERIFY(publisher->openButton()->isVisible());
    QVERIFY(!publisher->cancelButton()->isVisible());
    // In a narrow window the address is cut in its middle, whole in the tooltip, and 開く
    // stays in sight.
    QCOMPARE(publisher->statusLabel()->toolTip(), text);
    // At 639 the address may or may not fit, depending on the font; at 520 it must be shortened.
    for (const int width : {639, 520}) {
        fixture->frame()->resize(width, fixture->frame()->height());
        QTRY_COMPARE(fixture->frame()->width(), width);
        QLabel* label = publisher->statusLabel();
        const QWidget* bar = label->parentWidget();
        // QTRY because the layout settles after the resize; the open button must end inside the
        // bar.
        QTRY_VERIFY(publisher->openButton()->geometry().right() < bar->width());
        const QString shown = publisher->shownStatus();
        QVERIFY2(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width(),
                 qPrintable(shown));
        QVERIFY(label->geometry().right() < publisher->openButton()->geometry().left());
        // Three cases. If the full text fits, it is shown unchanged. If the label has at least its
        // minimum size hint, the shown text has exactly one ellipsis, keeps the "下書き:" prefix, and
        // ends with at least three characters of the address. If the bar has squeezed the label
        // below that hint, only the width check above applies.
        if (label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width()) {
            QCOMPARE(shown, label->text());
        } else if (label->width() >= label->minimumSizeHint().width()) {
            // Both ends stay: what kind of post, and which one. (Below the panes' total
            // width the bar squeezes every pane, this one too.)
            const QString end = shown.section(u'…', -1);
            QVERIFY2(shown.count(u'…') == 1 && shown.startsWith(QStringLiteral("下書き:")) &&
                         end.size() >= 3 && text.endsWith(end),
                     qPrintable(shown));
        }
        if (width == 520)
            QVERIFY2(shown != label->text(), "the narrower window shows the address whole");
    }
    // Back to a wider window for the rest of the test.
    fixture->frame()->resize(800, fixture->frame()->height());
    const PostLink link = publisher->currentLink();
    QVERIFY(link.linked());
    if (saved)
        QCOMPARE(PostLinks::find(ProfileStore(fixture->inFolder(PostLinks::fileName())), path).postId,
                 link.postId);

    // Read back through REST, whatever API sent it.
    const std::unique_ptr<BlogClient> client = BlogClient::make(directAccount(), transport);
    // Read through REST whichever API sent the post, so both rows are compared on the same terms.
    BlogResult<BlogPost> seen = client->post(link.postId);
    QVERIFY2(seen.ok(), qPrintable(blogErrorText(seen.error)));
    QCOMPARE(seen.value.title, title);
    // The body sent is the document's text converted by Web::toBlogText, so the expected value
    // goes through the same conversion.
    QCOMPARE(seen.value.body, Web::toBlogText(body));
    QCOMPARE(seen.value.status, PostStatus::Draft);
    QCOMPARE(seen.value.categories, QStringList{category});
    // Compared as sets, since the order in which the blog returns tags is not checked.
    QCOMPARE(QSet<QString>(seen.value.tags.begin(), seen.value.tags.end()),
             (QSet<QString>{QStringLiteral("kumorial"), QStringLiteral("試験")}));

    // Again: the dialog says it updates the post; published this time. No password asked.
    QVERIFY(publish(
        [&](PublishDlg* d) {
            QCOMPARE(d->controlText(ControlIds::PublishTitle), title);
            // The second dialog knows the linked post: it says it updates it, offers publishing as
            // a new post, and names the post's id in its note.
            QVERIFY(d->updatesPost());
            QVERIFY(d->asNewBox->isVisible());
            QVERIFY(d->controlText(ControlIds::PublishNote).contains(link.postId));
            d->publicButton->setChecked(true);
            d->accept();
        },
        &ok, &text));
    QVERIFY2(ok, qPrintable(text));
    QCOMPARE(publisher->currentLink().postId, link.postId);
    // Exactly one post with this title among the 50 most recent shows the second publish updated
    // the post rather than making another.
    const BlogResult<std::vector<BlogPost>> recent = client->recentPosts(50);
    QVERIFY(recent.ok());
    QCOMPARE(std::count_if(recent.value.begin(), recent.value.end(),
                           [&](const BlogPost& p) { return p.title == title; }),
             1);
    seen = client->post(link.postId);
    QCOMPARE(seen.value.status, PostStatus::Publish);
    QCOMPARE(seen.value.categories, QStringList{category});

    // Changed on the blog since: the writer is asked, and No leaves the blog's version, with
    // no picture sent for nothing.
    BlogPost changed = seen.value;
    // Changing the post on the blog makes its copy newer than the one the program last published,
    // which the next publish must notice and ask about.
    changed.title = title + QStringLiteral(" (ブログで変更)");
    QTest::qWait(1100); // the blog keeps times to the second
    QVERIFY(client->publish(changed).ok());
    const QString picture = fixture->inFolder(QStringLiteral("後で.png"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::darkRed);
    QVERIFY(image.save(picture));
    // The picture is referenced by a file: URL, so the post now needs an upload before it can be
    // sent.
    const QString withPicture =
        fixture->pane().text() +
        QStringLiteral("\r\n<img src=\"%1\">").arg(QUrl::fromLocalFile(picture).toString());
    fixture->pane().setText(withPicture);
    // The media library's size before the question; an upload made before the answer would raise
    // it.
    const int mediaBefore = mediaCount();
    QVERIFY(mediaBefore >= 0);
    QString question;
    answerNext<QMessageBox>(QMessageBox::No, &question);
    QVERIFY(publish([](PublishDlg* d) { d->accept(); }, &ok, &text));
    // Declining the overwrite ends the publish as not done.
    QVERIFY(!ok);
    QVERIFY2(question.contains(QStringLiteral("変更されています")), qPrintable(question));
    QCOMPARE(client->post(link.postId).value.title, changed.title);
    // The media count and the missing upload record together show the picture was not sent before
    // the writer agreed.
    QCOMPARE(mediaCount(), mediaBefore);
    const BlogIdentity blog = publisher->currentLink().blog;
    QVERIFY(blog.known());
    const PostImages::Upload upload = PostImages::uploadOf(picture);
    QVERIFY(PostImages::findUpload(ProfileStore(fixture->inFolder(PostImages::fileName())), blog, upload)
                .url.isEmpty());
    // Yes: the picture goes up, then the post naming it by its address there.
    answerNext<QMessageBox>(QMessageBox::Yes, &question);
    // After Yes, the picture is uploaded first, then the post is sent with the uploaded address in
    // place of the local path.
    QVERIFY(publish([](PublishDlg* d) { d->accept(); }, &ok, &text));
    QVERIFY2(ok, qPrintable(text));
    // Exactly one new file in the library: the picture went up once.
    QCOMPARE(mediaCount(), mediaBefore + 1);
    const QString address =
        PostImages::findUpload(ProfileStore(fixture->inFolder(PostImages::fileName())), blog, upload).url;
    QVERIFY(!address.isEmpty());
    // The img tag in the blog's body carries the address the upload record holds, not the local
    // file URL.
    QVERIFY2(client->post(link.postId).value.body.contains(QStringLiteral("<img src=\"%1\">").arg(address)),
             qPrintable(client->post(link.postId).value.body));

    // An untitled document's post goes with it when it is saved; a new document has none.
    if (!saved) {
        // An untitled document's link is not yet in any PostLinks file.
        QVERIFY(!QFile::exists(fixture->inFolder(PostLinks::fileName())));
        fixture->pane().setText(QStringLiteral("Shift_JIS に収まる文書"));
        // The Save As dialog is answered with the path, which has no file on disk in this row.
        answerNext<QFileDialog>(path);
        fixture->frame()->router().dispatch(Cmd::FileSaveAs);
        // Saving moves the link into the PostLinks file under the new path, and the controller
        // keeps the same post.
        QCOMPARE(PostLinks::find(ProfileStore(fixture->inFolder(PostLinks::fileName())), path).postId,
                 link.postId);
        QCOMPARE(publisher->currentLink().postId, link.postId);
        // A new document starts with no post link.
        fixture->frame()->router().dispatch(Cmd::FileNew);
        QVERIFY(!publisher->currentLink().linked());
    }

    // The password is in no file of the settings folder.
    QDirIterator files(fixture->folder(), QDir::Files, QDirIterator::Subdirectories);
    // Every file under the fixture's folder, in subfolders too, is read whole and searched for the
    // password's UTF-8 bytes.
    while (files.hasNext()) {
        QFile f(files.next());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY2(!f.readAll().contains(env("WP_APP_PASSWORD").toUtf8()), qPrintable(f.fileName()));
    }
}

// An XML-RPC account with a wrong password: the failure must leave no link, no PostLinks file and
// the text untouched.
void TestPublishCommand::wrongPasswordChangesNothing()
{
    fixture = std::make_unique<AppFixture>();
    addAccount(BlogKind::XmlRpc, QStringLiteral("誤り"));
    QVERIFY(fixture->start());
    fixture->pane().setText(QStringLiteral("題\r\n本文"));
    // Asked once for the categories: the wrong one is kept for the run and used to send.
    answerNext<QInputDialog>([](QInputDialog* d) {
        // This wrong password is kept for the run, so the category load and the send both use it
        // without a second prompt.
        d->setTextValue(QStringLiteral("wrong wrong wrong"));
        d->accept();
    });
    QString message;
    // The error box is answered with Ok, and its text is captured for the checks below.
    answerNext<QMessageBox>(QMessageBox::Ok, &message);
    // Starts true, so the !ok check shows the outcome was really written as a failure.
    bool ok = true;
    QString text;
    QVERIFY(publish(
        [](PublishDlg* d) {
            // Waits until the category load has ended, its status neither empty nor the loading
            // text. The wrong password has then been tried once before the dialog is accepted.
            QTRY_VERIFY_WITH_TIMEOUT(!d->controlText(ControlIds::PublishCategoryStatus).isEmpty() &&
                                         d->controlText(ControlIds::PublishCategoryStatus) !=
                                             resString(Str::PublishLoadingCategories),
                                     30000);
            d->accept();
        },
        &ok, &text));
    QVERIFY(!ok);
    QVERIFY2(message.contains(QStringLiteral("投稿できませんでした")), qPrintable(message));
    // What the server said comes with it.
    QVERIFY2(message.contains(QStringLiteral("Incorrect username or password")), qPrintable(message));
    // No link in the controller and no PostLinks file: a failed send records nothing.
    QVERIFY(!publishController(fixture->frame())->currentLink().linked());
    QCOMPARE(fixture->pane().text(), QStringLiteral("題\r\n本文"));
    QVERIFY(!QFile::exists(fixture->inFolder(PostLinks::fileName())));
}

void TestPublishCommand::recentPostOpensAndUpdates()
{
    QFETCH(BlogKind, kind);
    fixture = std::make_unique<AppFixture>();
    addAccount(kind, QStringLiteral("試験ブログ"));
    // A post written elsewhere, with CR LF and characters Shift_JIS cannot hold.
    const std::unique_ptr<BlogClient> client = BlogClient::make(directAccount(), transport);
    // The post is made directly with its status left at the default. The list line below must show
    // it as a draft.
    BlogPost original;
    original.title = QStringLiteral("最近の記事 %1 %2")
                         .arg(QTest::currentDataTag())
                         .arg(QDateTime::currentMSecsSinceEpoch());
    // CR LF line ends plus characters such as 〜 and an emoji; the document must come back from the
    // blog exactly as written.
    const QString document = QStringLiteral("<p>生の 〜 😀 & 本文</p>\r\n\r\n二段落目");
    // What goes to the blog is the converted form. Opening the post has to turn it back into the
    // same document text.
    original.body = Web::toBlogText(document);
    const BlogResult<BlogPost> made = client->publish(original);
    QVERIFY2(made.ok(), qPrintable(blogErrorText(made.error)));

    QVERIFY(fixture->start());
    PublishController* publisher = publishController(fixture->frame());
    // The password prompt comes before the list can load.
    answerNext<QInputDialog>([](QInputDialog* d) {
        d->setTextValue(env("WP_APP_PASSWORD"));
        d->accept();
    });
    answerNext<RecentPostsDlg>([&](RecentPostsDlg* d) {
        QTRY_VERIFY_WITH_TIMEOUT(d->list->count() > 0, 30000);
        // Exactly one line ending with the title; the line's text also carries the draft status.
        const QList<QListWidgetItem*> found = d->list->findItems(original.title, Qt::MatchEndsWith);
        QCOMPARE(found.size(), 1);
        QVERIFY(found.front()->text().contains(resString(Str::RecentDraft)));
        d->list->setCurrentItem(found.front());
        d->accept();
    });
    QSignalSpy opened(publisher, &PublishController::postOpened);
    fixture->frame()->router().dispatch(Cmd::RecentPosts);
    // Either the signal arrives during the wait, or it was already recorded during the dispatch.
    QVERIFY(opened.wait(30000) || !opened.isEmpty());
    QCOMPARE(opened.front().at(0).toBool(), true);
    // The pane holds the document form of the body, CR LF included, not the blog's form.
    QCOMPARE(fixture->pane().text(), document);
    QCOMPARE(publisher->currentLink().postId, made.value.id);

    // Edit and publish: it updates that post, keeping its title.
    fixture->pane().setText(document + QStringLiteral("\r\n追記"));
    bool ok = false;
    QString text;
    QVERIFY(publish(
        [&](PublishDlg* d) {
            QCOMPARE(d->controlText(ControlIds::PublishTitle), original.title);
            // The title comes from the opened post, not from the first line, so that box is off.
            QVERIFY(!d->firstLineBox->isChecked());
            QVERIFY(d->updatesPost());
            d->accept();
        },
        &ok, &text));
    QVERIFY2(ok, qPrintable(text));
    const BlogResult<BlogPost> back = client->post(made.value.id);
    QCOMPARE(back.value.title, original.title);
    // Converted back to document form, the blog's body equals the edited text.
    QCOMPARE(Web::toDocumentText(back.value.body), document + QStringLiteral("\r\n追記"));
    // One post with this title: the edit updated it rather than making another.
    const BlogResult<std::vector<BlogPost>> recent = client->recentPosts(50);
    QCOMPARE(std::count_if(recent.value.begin(), recent.value.end(),
                           [&](const BlogPost& p) { return p.title == original.title; }),
             1);
}

void TestPublishCommand::imagesGoUpOnceAndAreNamedByAddress()
{
    QFETCH(BlogKind, kind);
    fixture = std::make_unique<AppFixture>();
    addAccount(kind, QStringLiteral("画像"));
    // Real pictures: WordPress checks what a file holds against its name.
    const QString png = fixture->inFolder(QStringLiteral("写真 1.png"));
    const QString jpg = fixture->inFolder(QStringLiteral("b.jpg"));
    // One 8×6 image saved twice; the file name decides the format, so the PNG and JPEG bytes match
    // their names.
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QVERIFY(picture.save(png));
    QVERIFY(picture.save(jpg));
    const QString title =
        QStringLiteral("画像 %1 %2").arg(QTest::currentDataTag()).arg(QDateTime::currentMSecsSinceEpoch());
    // The PNG is named by a plain path twice, first and last; the JPEG by a file: URL. This covers
    // both forms of reference and a repeated file.
    const QString text =
        title + QStringLiteral("\r\n<img src=\"%1\">\r\n<img src=\"%2\">\r\n<img src=\"%1\">")
                    .arg(png, QUrl::fromLocalFile(jpg).toString());
    QVERIFY(fixture->start());
    fixture->pane().setText(text);
    answerNext<QInputDialog>([](QInputDialog* d) {
        d->setTextValue(env("WP_APP_PASSWORD"));
        d->accept();
    });
    bool ok = false;
    QString said;
    QVERIFY(publish([](PublishDlg* d) { d->accept(); }, &ok, &said));
    QVERIFY2(ok, qPrintable(said));
    const PostLink link = publishController(fixture->frame())->currentLink();
    QVERIFY(link.linked());
    QCOMPARE(fixture->pane().text(), text); // the document keeps its paths

    const std::unique_ptr<BlogClient> client = BlogClient::make(directAccount(), transport);
    // Lists the src of every img tag in the blog's copy of the post. When the post cannot be read,
    // it returns the error text as a one-item list, so the comparison fails showing why.
    const auto sources = [&] {
        const BlogResult<BlogPost> seen = client->post(link.postId);
        QStringList found;
        if (!seen.ok())
            return QStringList{blogErrorText(seen.error)};
        for (const auto& m :
             QRegularExpression(QStringLiteral("<img src=\"([^\"]*)\">")).globalMatch(seen.value.body))
            found.append(m.captured(1));
        return found;
    };
    const QStringList first = sources();
    // Three tags, each on the blog's host with an http or https scheme: none still names a local
    // file.
    QCOMPARE(first.size(), 3);
    const QString site = QUrl(env("WP_URL")).host();
    for (const QString& src : first)
        QVERIFY2(QUrl(src).scheme().startsWith(u"http") && QUrl(src).host() == site, qPrintable(src));
    QVERIFY(first[0] != first[1]);
    QCOMPARE(first[2], first[0]); // one file named twice goes once
    // The upload record for the PNG holds the address used in the post; that record is what the
    // republish below uses instead of a second upload.
    QCOMPARE(PostImages::findUpload(ProfileStore(fixture->inFolder(PostImages::fileName())), link.blog,
                                    PostImages::uploadOf(png))
                 .url,
             first[0]);

    // Republished: the same addresses, where a second upload would have got new names.
    QVERIFY(publish([](PublishDlg* d) { d->accept(); }, &ok, &said));
    // Republishing must succeed and keep the same post before the addresses are compared.
    QVERIFY2(ok, qPrintable(said));
    QCOMPARE(publishController(fixture->frame())->currentLink().postId, link.postId);
    QCOMPARE(sources(), first);

    // A picture gone: nothing is sent, and the message names it.
    QVERIFY(QFile::remove(jpg));
    // 追記 is added so the checks below show whether this publish reached the blog.
    fixture->pane().setText(text + QStringLiteral("\r\n追記"));
    QString message;
    answerNext<QMessageBox>(QMessageBox::Ok, &message);
    QVERIFY(publish([](PublishDlg* d) { d->accept(); }, &ok, &said));
    QVERIFY(!ok);
    // The message names the missing file and says the publish was stopped.
    QVERIFY2(message.contains(QStringLiteral("b.jpg")) && message.contains(QStringLiteral("投稿を中止")),
             qPrintable(message));
    const BlogResult<BlogPost> after = client->post(link.postId);
    QVERIFY(after.ok());
    // The post on the blog lacks 追記, so nothing was sent.
    QVERIFY(!after.value.body.contains(QStringLiteral("追記")));
}

// One row per API.
void TestPublishCommand::restoredUntitledDocumentUpdatesItsPost_data()
{
    QTest::addColumn<BlogKind>("kind");
    QTest::newRow("REST") << BlogKind::WordPress;
    QTest::newRow("XML-RPC") << BlogKind::XmlRpc;
}

void TestPublishCommand::restoredUntitledDocumentUpdatesItsPost()
{
    QFETCH(BlogKind, kind);
    fixture = std::make_unique<AppFixture>();
    // The settings file gets a Recovery section first; addAccount then writes the account into the
    // same file.
    TestSupport::writeBytes(fixture->iniPath(), "[Recovery]\r\nPause=1\r\n");
    addAccount(kind, QStringLiteral("復元"));
    const QString title =
        QStringLiteral("復元 %1 %2").arg(QTest::currentDataTag()).arg(QDateTime::currentMSecsSinceEpoch());
    QVERIFY(fixture->start());
    fixture->pane().setText(title + QStringLiteral("\r\n書きかけ"));
    answerPassword();
    bool ok = false;
    QString text;
    QVERIFY(publish([](PublishDlg* d) { d->accept(); }, &ok, &text));
    QVERIFY2(ok, qPrintable(text));
    const PostLink link = publishController(fixture->frame())->currentLink();
    QVERIFY(link.linked());

    // The publish alone, with no edit after it, brings a copy that carries the post.
    const QString copyPath = fixture->inFolder(QStringLiteral("Kumorial.recovery"));
    // Decodes the recovery file and returns the post id carried in its post field. An empty string
    // means no copy decodes yet.
    const auto copiedPost = [&] {
        const std::optional<RecoveryCopy> copy = RecoveryCopy::decode(TestSupport::readBytes(copyPath)).copy;
        return copy ? PostLinks::fromText(copy->post).postId : QString();
    };
    // The copy is written after the publish, not during it, so the test polls for up to 15
    // seconds.
    QTRY_COMPARE_WITH_TIMEOUT(copiedPost(), link.postId, 15000);
    // A run that ended without a normal exit leaves that copy.
    const QByteArray left = TestSupport::readBytes(copyPath);
    // The copy's bytes are read before end() and written back after it. The next start therefore
    // finds the copy as it stood while the program ran, whatever end() did to the file.
    fixture->end();
    TestSupport::writeBytes(copyPath, left);

    // Yes to the offer to restore the copy.
    answerNext<QMessageBox>(QMessageBox::Yes);
    QVERIFY(fixture->start());
    // The restored document is still untitled, yet carries the post's id, account and title.
    QVERIFY(fixture->view()->files().filePath.isEmpty());
    PublishController* publisher = publishController(fixture->frame());
    QCOMPARE(publisher->currentLink().postId, link.postId);
    QCOMPARE(publisher->currentLink().accountId, link.accountId);
    QCOMPARE(publisher->currentLink().title, title);

    fixture->pane().setText(fixture->pane().text() + QStringLiteral("、続き"));
    // Asked again: the password was kept only for the previous run.
    answerPassword();
    QVERIFY(publish(
        [&](PublishDlg* d) {
            QVERIFY(d->updatesPost());
            QCOMPARE(d->controlText(ControlIds::PublishTitle), title);
            d->accept();
        },
        &ok, &text));
    QVERIFY2(ok, qPrintable(text));
    QCOMPARE(publisher->currentLink().postId, link.postId);
    const std::unique_ptr<BlogClient> client = BlogClient::make(directAccount(), transport);
    // The first line became the title, and the appended text joined the second line. The body is
    // therefore exactly "書きかけ、続き".
    QCOMPARE(client->post(link.postId).value.body, QStringLiteral("書きかけ、続き"));
    const BlogResult<std::vector<BlogPost>> recent = client->recentPosts(50);
    QVERIFY(recent.ok());
    // One post with this title: the restored document updated its post rather than making another.
    QCOMPARE(std::count_if(recent.value.begin(), recent.value.end(),
                           [&](const BlogPost& p) { return p.title == title; }),
             1);
}

// For each API, three rows: private and dated 30 days back; scheduled 30 days ahead, which
// WordPress gives status "future"; and pending review dated 10 days back.
void TestPublishCommand::statusAndDateStayOnRepublish_data()
{
    QTest::addColumn<BlogKind>("kind");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("days");
    for (const BlogKind kind : {BlogKind::WordPress, BlogKind::XmlRpc}) {
        // The row name is the API's name plus the case, for example "REST, scheduled".
        const QByteArray api = kind == BlogKind::WordPress ? "REST" : "XML-RPC";
        QTest::newRow(api + ", private, dated back") << kind << QStringLiteral("private") << -30;
        QTest::newRow(api + ", scheduled") << kind << QStringLiteral("future") << 30;
        QTest::newRow(api + ", pending review, dated") << kind << QStringLiteral("pending") << -10;
    }
}

void TestPublishCommand::statusAndDateStayOnRepublish()
{
    QFETCH(BlogKind, kind);
    QFETCH(QString, status);
    QFETCH(int, days);
    fixture = std::make_unique<AppFixture>();
    addAccount(kind, QStringLiteral("状態"));
    // A post made on the blog, with a status and a date of its own.
    const QString title =
        QStringLiteral("状態 %1 %2").arg(QTest::currentDataTag()).arg(QDateTime::currentMSecsSinceEpoch());
    // Made through REST, past the program, so the status and date are ones the program never
    // chose.
    QJsonObject fields{{"title", title}, {"content", "本文"}, {"status", status}};
    if (days != 0)
        fields.insert("date_gmt",
                      QDateTime::currentDateTimeUtc().addDays(days).toString(u"yyyy-MM-dd'T'HH:mm:ss"));
    const QString id = restCreate(fields);
    // A snapshot of the post before the program touches it, for comparing status and date after.
    const QJsonObject before = restGet(id);
    QCOMPARE(before.value(u"status").toString(), status);

    QVERIFY(fixture->start());
    answerPassword();
    QVERIFY(openRecent(title));
    // Edited and published again, as the dialog offers it.
    fixture->pane().setText(fixture->pane().text() + QStringLiteral("\r\n追記"));
    bool ok = false;
    QString text;
    QVERIFY(publish([](PublishDlg* d) { d->accept(); }, &ok, &text));
    QVERIFY2(ok, qPrintable(text));
    const QJsonObject after = restGet(id);
    // content.raw "本文\n追記": the pane's CR LF line end arrives at the blog as LF.
    QCOMPARE(after.value(u"content").toObject().value(u"raw").toString(), QStringLiteral("本文\n追記"));
    QCOMPARE(after.value(u"status").toString(), status);
    // The republish leaves the blog's date exactly as it was; neither the status nor date_gmt is
    // replaced.
    QCOMPARE(after.value(u"date_gmt"), before.value(u"date_gmt"));
}

void TestPublishCommand::everyChoiceOfTheDialogReachesTheBlog()
{
    QFETCH(BlogKind, kind);
    QFETCH(bool, saved);
    fixture = std::make_unique<AppFixture>();
    addAccount(kind, QStringLiteral("選択"));
    const QString picture = fixture->inFolder(QStringLiteral("アイキャッチ.png"));
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    QVERIFY(image.save(picture));
    const QString path = fixture->inFolder(QStringLiteral("choices.txt"));
    // The one-byte file only gives the document a path; the pane's text is set after start.
    if (saved)
        TestSupport::writeBytes(path, "x");
    QVERIFY(fixture->start(saved ? QStringList{path} : QStringList{}));
    const QString title =
        QStringLiteral("選択 %1 %2").arg(QTest::currentDataTag()).arg(QDateTime::currentMSecsSinceEpoch());
    fixture->pane().setText(title + QStringLiteral("\r\n本文\r\n<img src=\"%1\">").arg(picture));
    // The category and slug carry the current milliseconds, so they are new on a blog kept from
    // earlier runs.
    const QString category = QStringLiteral("新分類 %1").arg(QDateTime::currentMSecsSinceEpoch());
    const QString slug = QStringLiteral("choices-%1").arg(QDateTime::currentMSecsSinceEpoch());
    // Now rounded down to a whole minute, then three days on. For example, 1000000030 s becomes
    // 1000000020, then 1000259220.
    const QDateTime when =
        QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() / 60 * 60 + 3 * 86400);
    answerPassword();
    QString question;
    answerNext<QMessageBox>(QMessageBox::Yes, &question); // make the new category
    bool ok = false;
    QString text;
    QVERIFY(publish(
        [&](PublishDlg* d) {
            // Categories must have loaded before the new one is added beside them.
            QTRY_VERIFY_WITH_TIMEOUT(d->categoryList->count() > 0, 20000);
            d->setControlText(ControlIds::PublishNewCategory, category);
            d->controlAs<QPushButton>(ControlIds::PublishAddCategory)->click();
            d->publicButton->setChecked(true);
            d->dateBox->setChecked(true);
            d->dateEdit->setDateTime(when);
            d->setControlText(ControlIds::PublishSlug, slug);
            d->setControlText(ControlIds::PublishExcerpt, QStringLiteral("抜粋です"));
            // The featured image list offers the picture named in the document, at index 1, with
            // its path as the item's data.
            QCOMPARE(d->featuredBox->findData(picture), 1); // the document's picture is offered
            d->featuredBox->setCurrentIndex(1);
            d->accept();
        },
        &ok, &text));
    QVERIFY2(ok, qPrintable(text));
    // The queued Yes answered a question that named the new category.
    QVERIFY2(question.contains(category), qPrintable(question));
    PublishController* publisher = publishController(fixture->frame());
    const PostLink link = publisher->currentLink();
    // A public post with a date to come is scheduled, both in the link and in the status bar's
    // text.
    QCOMPARE(link.status, PostStatus::Scheduled);
    QVERIFY2(publisher->statusLabel()->text().startsWith(resString(Str::StatusScheduled)),
             qPrintable(publisher->statusLabel()->text()));
    QJsonObject seen = restGet(link.postId);
    QCOMPARE(seen.value(u"status").toString(), QStringLiteral("future"));
    // date_gmt comes without a zone; adding 'Z' makes the ISO parse read it as UTC, matching the
    // chosen time.
    QCOMPARE(QDateTime::fromString(seen.value(u"date_gmt").toString() + u'Z', Qt::ISODate), when.toUTC());
    QCOMPARE(seen.value(u"slug").toString(), slug);
    QCOMPARE(seen.value(u"excerpt").toObject().value(u"raw").toString(), QStringLiteral("抜粋です"));
    // A featured image id above zero shows the picture was uploaded and attached.
    const qint64 featured = seen.value(u"featured_media").toInteger();
    QVERIFY(featured > 0);
    const std::unique_ptr<BlogClient> client = BlogClient::make(directAccount(), transport);
    QVERIFY(client->post(link.postId).value.categories.contains(category));
    // The library's size after the first publish, to show the second sends no picture again.
    const int media = mediaCount();

    // Again: the dialog starts from every choice; the picture goes up no second time.
    QVERIFY(publish(
        [&](PublishDlg* d) {
            // The second dialog opens with the choices the post already holds: public, dated, the
            // same slug and featured picture.
            QVERIFY(d->publicButton->isChecked());
            QVERIFY(d->dateBox->isChecked());
            QCOMPARE(d->dateEdit->dateTime().toUTC(), when.toUTC());
            QCOMPARE(d->controlText(ControlIds::PublishSlug), slug);
            QCOMPARE(d->featuredBox->currentData().toString(), picture);
            d->accept();
        },
        &ok, &text));
    QVERIFY2(ok, qPrintable(text));
    QCOMPARE(mediaCount(), media);
    seen = restGet(link.postId);
    QCOMPARE(seen.value(u"status").toString(), QStringLiteral("future"));
    // The same media id: the featured picture was reused, not uploaded again.
    QCOMPARE(seen.value(u"featured_media").toInteger(), featured);
    QCOMPARE(seen.value(u"slug").toString(), slug);
}

void TestPublishCommand::thePostListPagesAndSearches()
{
    fixture = std::make_unique<AppFixture>();
    addAccount(BlogKind::WordPress, QStringLiteral("一覧"));
    // A mark unique to this run; searching for it finds only these three posts.
    const QString mark = QStringLiteral("一覧 %1").arg(QDateTime::currentMSecsSinceEpoch());
    // Three statuses, so the list must show each post's own marker.
    restCreate({{"title", mark + QStringLiteral(" 下書き")}, {"status", "draft"}});
    restCreate({{"title", mark + QStringLiteral(" 非公開")}, {"status", "private"}});
    restCreate({{"title", mark + QStringLiteral(" 公開")}, {"status", "publish"}});
    QVERIFY(fixture->start());
    answerPassword();
    bool shown = false;
    QStringList lines;
    answerNext<RecentPostsDlg>([&](RecentPostsDlg* d) {
        shown = true;
        QTRY_VERIFY_WITH_TIMEOUT(d->list->count() > 0, 30000);
        // Set to 2 only after the first load, so the search shows two lines and one more comes
        // through the More button.
        d->pageSize = 2;
        d->setControlText(ControlIds::RecentSearch, mark);
        d->controlAs<QPushButton>(ControlIds::RecentFind)->click();
        // First page of the search: two of the three posts.
        QTRY_COMPARE_WITH_TIMEOUT(d->list->count(), 2, 20000);
        QPushButton* more = d->controlAs<QPushButton>(ControlIds::RecentMore);
        QTRY_VERIFY_WITH_TIMEOUT(more->isEnabled(), 20000);
        more->click();
        // The More button adds the third post, for three lines in all.
        QTRY_COMPARE_WITH_TIMEOUT(d->list->count(), 3, 20000);
        for (int i = 0; i < d->list->count(); ++i)
            lines.append(d->list->item(i)->text());
        // Rejected so nothing opens; the lines are checked after the dialog has closed.
        d->reject();
    });
    fixture->frame()->router().dispatch(Cmd::RecentPosts);
    QVERIFY(QTest::qWaitFor([&] { return shown; }, 30000));
    // Each with its status and date (posts made within one second come in no set order).
    QCOMPARE(lines.size(), 3);
    for (const QString& line : std::as_const(lines)) {
        // Each title ends with its status word, so the last space-separated word of the line must
        // also appear in brackets as that line's status marker.
        const QString kind = line.section(u' ', -1);
        QVERIFY2(line.contains(u'[' + kind + u']'), qPrintable(line));
        QVERIFY2(!line.startsWith(QStringLiteral("----")), qPrintable(line));
    }
}

// QTEST_MAIN gives the test a full application object, which the main window and its dialogs need.
QTEST_MAIN(TestPublishCommand)
#include "tst_publish_command.moc"
