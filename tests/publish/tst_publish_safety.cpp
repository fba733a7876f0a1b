// The publish command in the running program against a blog of the tests' own
// (scripted_blog.py, started once for the whole run): answers that come late, posts that
// another blog holds under the same ID, a server that gives no modification time, and a new
// post whose answer is lost after the server stored it.
#include "core/document/FileCommands.h"
#include "core/publish/BlogAccounts.h"
#include "core/publish/PostLinks.h"
#include "core/res/CommandIds.h"
#include "core/res/ControlIds.h"
#include "core/res/Strings.h"
#include "core/settings/ProfileStore.h"
#include "shell/frame/CMainFrame.h"
#include "shell/framework/QtEditPane.h"
#include "shell/publish/NetworkTransport.h"
#include "shell/publish/PublishController.h"
#include "shell/publish/PublishDlg.h"
#include "shell/view/CKumorialView.h"
#include "support/AppFixture.h"
#include "support/DialogAnswers.h"
#include "support/Files.h"
#include "support/PublishAccess.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(BlogKind)

using namespace TestSupport;

class TestPublishSafety : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void aLateAnswerGoesToTheDocumentThatAsked_data();
    void aLateAnswerGoesToTheDocumentThatAsked();
    void aPostOnAnotherBlogIsNeverUpdated();
    void editsOnTheBlogAreSeenWithoutATime();
    void aLostAnswerIsFoundInsteadOfPostedTwice_data();
    void aLostAnswerIsFoundInsteadOfPostedTwice();
    // Below: what the program only now has a way to express.
    void closingWhileAPostIsOnItsWayAsks();
    void theDialogSaysThePostIsOnAnotherBlog();
    void largePicturesAreRefused();
    void aPictureShowsItsProgressWithCancel();

private:
    // A blog of its own for each test: /<name>/ on the scripted server.
    QUrl site(const QString& blog) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/%2/").arg(port).arg(blog));
    }
    StoredAccount addAccount(BlogKind kind, const QString& blog);
    // Signs the account in for the run, as if the writer had typed its password.
    void signIn(const StoredAccount& account);
    QJsonObject state(const QString& blog);
    void control(const QJsonObject& command);
    // Runs the publish command; `act` works the dialog. Waits for the outcome.
    bool publish(std::function<void(PublishDlg*)> act, bool* ok, QString* text);
    // Waits until the server holds a request of the blog's.
    bool held(const QString& blog);

    QProcess server;
    int port = 0;
    std::unique_ptr<AppFixture> fixture;
    NetworkTransport transport{NetworkTransport::Limits{10000, 16 * 1024 * 1024, 5}};
};

void TestPublishSafety::initTestCase()
{
    // One server for the whole run; it ends when its input closes, or on its own deadline.
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral("python3"),
                 {QStringLiteral(KUMORIAL_SOURCE "/tests/publish/scripted_blog.py")});
    QVERIFY2(server.waitForStarted(10000), "python3 did not start");
    QVERIFY2(server.waitForReadyRead(10000), "the scripted blog did not say its port");
    const QByteArray line = server.readLine().trimmed();
    QVERIFY2(line.startsWith("PORT "), line.constData());
    port = line.mid(5).toInt();
}

void TestPublishSafety::cleanupTestCase()
{
    server.closeWriteChannel();
    if (!server.waitForFinished(5000))
        server.kill();
}

void TestPublishSafety::cleanup()
{
    fixture.reset();
    QCOMPARE(takePendingAnswers(), 0);
}

StoredAccount TestPublishSafety::addAccount(BlogKind kind, const QString& blog)
{
    ProfileStore store(fixture->iniPath());
    StoredAccount a;
    a.name = QStringLiteral("試験 ") + blog;
    a.kind = kind;
    a.site = site(blog);
    a.user = QStringLiteral("writer");
    return BlogAccounts::save(store, a);
}

void TestPublishSafety::signIn(const StoredAccount& account)
{
    publishController(fixture->frame())->passwords().keepForRun(account.passwordKey(), QStringLiteral("pw"));
}

QJsonObject TestPublishSafety::state(const QString& blog)
{
    HttpRequest request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/_state?blog=%2").arg(port).arg(blog));
    const HttpResponse r = transport.send(request);
    if (r.status != 200)
        qFatal("the scripted blog gives no state: %s", qPrintable(blogErrorText(r.error)));
    return QJsonDocument::fromJson(r.body).object();
}

void TestPublishSafety::control(const QJsonObject& command)
{
    HttpRequest request;
    request.method = "POST";
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/_control").arg(port));
    request.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    request.body = QJsonDocument(command).toJson(QJsonDocument::Compact);
    if (transport.send(request).status != 200)
        qFatal("the scripted blog takes no command");
}

bool TestPublishSafety::held(const QString& blog)
{
    return QTest::qWaitFor([&] { return state(blog).value(u"waiting").toInt() > 0; }, 20000);
}

bool TestPublishSafety::publish(std::function<void(PublishDlg*)> act, bool* ok, QString* text)
{
    PublishController* publisher = publishController(fixture->frame());
    QSignalSpy finished(publisher, &PublishController::publishFinished);
    answerNext<PublishDlg>(std::move(act));
    fixture->frame()->router().dispatch(Cmd::Publish);
    if (finished.isEmpty() && !finished.wait(30000))
        return false;
    *ok = finished.front().at(0).toBool();
    *text = finished.front().at(1).toString();
    return true;
}

namespace {
QJsonObject postOf(const QJsonObject& state, const QString& id)
{
    for (const QJsonValue& p : state.value(u"posts").toArray())
        if (p.toObject().value(u"id").toString() == id)
            return p.toObject();
    return {};
}
} // namespace

void TestPublishSafety::aLateAnswerGoesToTheDocumentThatAsked_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::newRow("a new document") << QStringLiteral("new");
    QTest::newRow("another file opened") << QStringLiteral("open");
    QTest::newRow("saved under a name") << QStringLiteral("save as");
}

void TestPublishSafety::aLateAnswerGoesToTheDocumentThatAsked()
{
    QFETCH(QString, meanwhile);
    static int run = 0;
    const QString blog = QStringLiteral("late%1").arg(++run);
    fixture = std::make_unique<AppFixture>();
    const StoredAccount account = addAccount(BlogKind::WordPress, blog);
    const QString other = fixture->inFolder(QStringLiteral("other.txt"));
    TestSupport::writeBytes(other, "other\r\n");
    const QString saved = fixture->inFolder(QStringLiteral("saved.txt"));
    QVERIFY(fixture->start());
    signIn(account);
    fixture->pane().setText(QStringLiteral("遅い答え\r\n本文"));
    PublishController* publisher = publishController(fixture->frame());
    QSignalSpy finished(publisher, &PublishController::publishFinished);

    // The blog holds its answer until the document has changed.
    control({{"blog", blog}, {"hold", true}});
    answerNext<PublishDlg>([](PublishDlg* d) { d->accept(); });
    fixture->frame()->router().dispatch(Cmd::Publish);
    QVERIFY2(held(blog), "the new post never reached the blog");
    fixture->view()->files().modified = 0; // no save question
    if (meanwhile == u"new") {
        fixture->frame()->router().dispatch(Cmd::FileNew);
    } else if (meanwhile == u"open") {
        answerNext<QFileDialog>(other);
        fixture->frame()->router().dispatch(Cmd::FileOpen);
        QCOMPARE(fixture->view()->files().filePath, other);
    } else {
        answerNext<QFileDialog>(saved);
        fixture->frame()->router().dispatch(Cmd::FileSaveAs);
        QCOMPARE(fixture->view()->files().filePath, saved);
    }
    control({{"release", true}});
    QVERIFY(finished.wait(20000) || !finished.isEmpty());
    QVERIFY2(finished.front().at(0).toBool(), qPrintable(finished.front().at(1).toString()));

    const ProfileStore links(fixture->inFolder(PostLinks::fileName()));
    if (meanwhile == u"save as") {
        // The saved file is the document that asked: it takes the post along.
        QCOMPARE(publisher->currentLink().postId, QStringLiteral("1"));
        QCOMPARE(PostLinks::find(links, saved).postId, QStringLiteral("1"));
    } else {
        // The document now in the window never asked: its next publish is no update of that post.
        QVERIFY(!publisher->currentLink().linked());
        QVERIFY(!PostLinks::find(links, other).linked());
    }
}

void TestPublishSafety::aPostOnAnotherBlogIsNeverUpdated()
{
    fixture = std::make_unique<AppFixture>();
    StoredAccount account = addAccount(BlogKind::WordPress, QStringLiteral("movedA"));
    // Blog B has a post 1 of its own, written by somebody else.
    control({{"blog", "movedB"}, {"post", QJsonObject{{"title", "B の記事"}, {"content", "B の本文"}}}});
    const QString picture = fixture->inFolder(QStringLiteral("pic.png"));
    TestSupport::writeBytes(picture, "not really a png, but the scripted blog takes any bytes");
    const QString path = fixture->inFolder(QStringLiteral("entry.txt"));
    TestSupport::writeBytes(path, "x");
    QVERIFY(fixture->start({path}));
    signIn(account);
    fixture->pane().setText(QStringLiteral("A の記事\r\n<img src=\"pic.png\">"));
    bool ok = false;
    QString text;
    QVERIFY(publish([](PublishDlg* d) { d->accept(); }, &ok, &text));
    QVERIFY2(ok, qPrintable(text));
    QCOMPARE(publishController(fixture->frame())->currentLink().postId, QStringLiteral("1"));
    QCOMPARE(state(QStringLiteral("movedA")).value(u"uploads").toInt(), 1);

    // The account's site is changed to blog B: the same post ID names B's own post there.
    const StoredAccount before = account;
    account.site = site(QStringLiteral("movedB"));
    {
        ProfileStore store(fixture->iniPath());
        account = BlogAccounts::save(store, account, &before);
    }
    signIn(account);
    fixture->pane().setText(QStringLiteral("A の記事\r\n<img src=\"pic.png\">\r\n追記"));
    QVERIFY(publish(
        [](PublishDlg* d) {
            // Once the dialog knows where the account leads, it no longer offers the update.
            QTRY_VERIFY_WITH_TIMEOUT(d->categoryList->count() > 0, 10000);
            d->accept();
        },
        &ok, &text));
    QVERIFY2(ok, qPrintable(text));
    const QJsonObject b = state(QStringLiteral("movedB"));
    QCOMPARE(postOf(b, QStringLiteral("1")).value(u"title").toString(), QStringLiteral("B の記事"));
    QCOMPARE(postOf(b, QStringLiteral("1")).value(u"content").toString(), QStringLiteral("B の本文"));
    QCOMPARE(b.value(u"posts").toArray().size(), 2);
    // The picture that went to A goes to B as well: A's address means nothing there.
    QCOMPARE(b.value(u"uploads").toInt(), 1);
    QVERIFY2(postOf(b, QStringLiteral("2"))
                 .value(u"content")
                 .toString()
                 .contains(QStringLiteral("/movedB/media/")),
             qPrintable(postOf(b, QStringLiteral("2")).value(u"content").toString()));
    QCOMPARE(publishController(fixture->frame())->currentLink().postId, QStringLiteral("2"));
}

void TestPublishSafety::editsOnTheBlogAreSeenWithoutATime()
{
    fixture = std::make_unique<AppFixture>();
    const StoredAccount account = addAccount(BlogKind::XmlRpc, QStringLiteral("notime"));
    QVERIFY(fixture->start());
    signIn(account);
    fixture->pane().setText(QStringLiteral("時刻のない記事\r\n本文"));
    bool ok = false;
    QString text;
    QVERIFY(publish([](PublishDlg* d) { d->accept(); }, &ok, &text));
    QVERIFY2(ok, qPrintable(text));
    QCOMPARE(publishController(fixture->frame())->currentLink().postId, QStringLiteral("1"));

    // Another writer edits the post on the blog; the server gives no modification time.
    control({{"blog", "notime"}, {"post", QJsonObject{{"id", "1"}, {"content", "ブログで直した"}}}});
    fixture->pane().setText(QStringLiteral("時刻のない記事\r\n本文に追記"));
    QString question;
    answerNext<QMessageBox>(QMessageBox::No, &question);
    QVERIFY(publish([](PublishDlg* d) { d->accept(); }, &ok, &text));
    QVERIFY(!ok);
    QVERIFY2(question.contains(QStringLiteral("変更されています")), qPrintable(question));
    QCOMPARE(postOf(state(QStringLiteral("notime")), QStringLiteral("1")).value(u"content").toString(),
             QStringLiteral("ブログで直した"));

    // Unchanged since: no question, the update goes.
    control({{"blog", "notime"}, {"post", QJsonObject{{"id", "1"}, {"content", "本文"}}}});
    QVERIFY(publish([](PublishDlg* d) { d->accept(); }, &ok, &text));
    QVERIFY2(ok, qPrintable(text));
    QCOMPARE(postOf(state(QStringLiteral("notime")), QStringLiteral("1")).value(u"content").toString(),
             QStringLiteral("本文に追記"));
}

void TestPublishSafety::aLostAnswerIsFoundInsteadOfPostedTwice_data()
{
    QTest::addColumn<BlogKind>("kind");
    QTest::newRow("REST") << BlogKind::WordPress;
    QTest::newRow("XML-RPC") << BlogKind::XmlRpc;
}

void TestPublishSafety::aLostAnswerIsFoundInsteadOfPostedTwice()
{
    QFETCH(BlogKind, kind);
    const QString blog = kind == BlogKind::WordPress ? QStringLiteral("lostrest") : QStringLiteral("lostxml");
    fixture = std::make_unique<AppFixture>();
    const StoredAccount account = addAccount(kind, blog);
    const QString path = fixture->inFolder(QStringLiteral("entry.txt"));
    TestSupport::writeBytes(path, "x");
    QVERIFY(fixture->start({path}));
    signIn(account);
    fixture->pane().setText(QStringLiteral("答えの消えた記事\r\n本文"));

    // The blog stores the post, then closes the connection without a word (and so again,
    // should the same request come twice).
    control({{"blog", blog}, {"drop", 2}});
    QString message;
    answerNext<QMessageBox>(QMessageBox::Ok, &message);
    bool ok = true;
    QString text;
    QVERIFY(publish([](PublishDlg* d) { d->accept(); }, &ok, &text));
    QVERIFY(!ok);
    // Neither published nor failed: unknown, and what happens next.
    QVERIFY2(!message.contains(resString(Str::PublishFailed)), qPrintable(message));
    QVERIFY2(message.contains(QStringLiteral("分かりません")), qPrintable(message));
    const int made = state(blog).value(u"creates").toInt();
    QVERIFY(made >= 1);
    control({{"blog", blog}, {"drop", 0}});

    // The next publish looks for it first and offers to take it for the document's post.
    fixture->pane().setText(QStringLiteral("答えの消えた記事\r\n本文、続き"));
    QString question;
    answerNext<QMessageBox>(QMessageBox::Yes, &question);
    QVERIFY(publish([](PublishDlg* d) { d->accept(); }, &ok, &text));
    QVERIFY2(ok, qPrintable(text));
    QVERIFY2(question.contains(QStringLiteral("答えの消えた記事")), qPrintable(question));
    const QJsonObject after = state(blog);
    QCOMPARE(after.value(u"creates").toInt(), made);
    QCOMPARE(postOf(after, QStringLiteral("1")).value(u"content").toString(), QStringLiteral("本文、続き"));
    QCOMPARE(publishController(fixture->frame())->currentLink().postId, QStringLiteral("1"));
    QCOMPARE(PostLinks::find(ProfileStore(fixture->inFolder(PostLinks::fileName())), path).postId,
             QStringLiteral("1"));
}

void TestPublishSafety::closingWhileAPostIsOnItsWayAsks()
{
    fixture = std::make_unique<AppFixture>();
    const StoredAccount account = addAccount(BlogKind::WordPress, QStringLiteral("closing"));
    QVERIFY(fixture->start());
    signIn(account);
    PublishController* publisher = publishController(fixture->frame());
    QVERIFY(publisher->mayClose()); // nothing on its way
    fixture->pane().setText(QStringLiteral("閉じる前に\r\n本文"));
    QSignalSpy finished(publisher, &PublishController::publishFinished);
    control({{"blog", "closing"}, {"hold", true}});
    answerNext<PublishDlg>([](PublishDlg* d) { d->accept(); });
    fixture->frame()->router().dispatch(Cmd::Publish);
    QVERIFY(held(QStringLiteral("closing")));
    QString question;
    answerNext<QMessageBox>(QMessageBox::No, &question);
    QVERIFY(!fixture->frame()->close()); // the window asks the blog code first
    QVERIFY(fixture->frame()->isVisible());
    QVERIFY2(question.contains(QStringLiteral("閉じますか")), qPrintable(question));
    // Closed anyway: the post goes no further from here, and whether it stands is unknown.
    answerNext<QMessageBox>(QMessageBox::Yes);
    QVERIFY(publisher->mayClose());
    // The server still holds the post: no answer can have come.
    answerNext<QMessageBox>(QMessageBox::Ok);
    QVERIFY(finished.wait(20000) || !finished.isEmpty());
    control({{"release", true}});
    QVERIFY(!finished.front().at(0).toBool());
    QCOMPARE(publisher->statusLabel()->text(), resString(Str::PublishUnknownStatus));
    QVERIFY(publisher->currentLink().unsettled.exists());
    QCOMPARE(publisher->currentLink().unsettled.title, QStringLiteral("閉じる前に"));
}

void TestPublishSafety::theDialogSaysThePostIsOnAnotherBlog()
{
    fixture = std::make_unique<AppFixture>();
    StoredAccount account = addAccount(BlogKind::WordPress, QStringLiteral("noteA"));
    QVERIFY(fixture->start());
    signIn(account);
    fixture->pane().setText(QStringLiteral("題\r\n本文"));
    bool ok = false;
    QString text;
    QVERIFY(publish([](PublishDlg* d) { d->accept(); }, &ok, &text));
    QVERIFY2(ok, qPrintable(text));
    const StoredAccount before = account;
    account.site = site(QStringLiteral("noteB"));
    {
        ProfileStore store(fixture->iniPath());
        account = BlogAccounts::save(store, account, &before);
    }
    signIn(account);
    answerNext<PublishDlg>([](PublishDlg* d) {
        // Before the blog answers, the account's link stands; then the dialog says where it is.
        QTRY_VERIFY_WITH_TIMEOUT(!d->updatesPost(), 10000);
        QVERIFY2(d->controlText(ControlIds::PublishNote).contains(QStringLiteral("noteA")),
                 qPrintable(d->controlText(ControlIds::PublishNote)));
        QVERIFY(!d->asNewBox->isVisible());
        d->reject();
    });
    fixture->frame()->router().dispatch(Cmd::Publish);
}

void TestPublishSafety::largePicturesAreRefused()
{
    fixture = std::make_unique<AppFixture>();
    const StoredAccount account = addAccount(BlogKind::WordPress, QStringLiteral("large"));
    const QString huge = fixture->inFolder(QStringLiteral("huge.png"));
    {
        // Sparse: its size is all that is read of it.
        QFile f(huge);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(21 * 1024 * 1024));
    }
    QVERIFY(fixture->start());
    signIn(account);
    fixture->pane().setText(QStringLiteral("大きな画像\r\n<img src=\"%1\">").arg(huge));
    QString message;
    answerNext<QMessageBox>(QMessageBox::Ok, &message);
    bool ok = true;
    QString text;
    QVERIFY(publish([](PublishDlg* d) { d->accept(); }, &ok, &text));
    QVERIFY(!ok);
    QVERIFY2(message.contains(QStringLiteral("huge.png")) && message.contains(QStringLiteral("MB")),
             qPrintable(message));
    QCOMPARE(state(QStringLiteral("large")).value(u"uploads").toInt(), 0);
    QCOMPARE(state(QStringLiteral("large")).value(u"creates").toInt(), 0);
}

void TestPublishSafety::aPictureShowsItsProgressWithCancel()
{
    fixture = std::make_unique<AppFixture>();
    const StoredAccount account = addAccount(BlogKind::WordPress, QStringLiteral("progress"));
    const QString big = fixture->inFolder(QStringLiteral("big.png"));
    TestSupport::writeBytes(big, QByteArray(4 * 1024 * 1024, 'p'));
    QVERIFY(fixture->start());
    signIn(account);
    PublishController* publisher = publishController(fixture->frame());
    fixture->pane().setText(QStringLiteral("進み具合\r\n<img src=\"%1\">").arg(big));
    // The blog holds the picture once it has all of it: what went is on the bar by then.
    control({{"blog", "progress"}, {"hold", true}});
    QSignalSpy finished(publisher, &PublishController::publishFinished);
    answerNext<PublishDlg>([](PublishDlg* d) { d->accept(); });
    fixture->frame()->router().dispatch(Cmd::Publish);
    QVERIFY(held(QStringLiteral("progress")));
    QProgressBar* bar = publisher->status().progressBar();
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible() && bar->value() == bar->maximum() && bar->maximum() >= 4096,
                             10000);
    QVERIFY(publisher->cancelButton()->isVisible());
    QVERIFY2(publisher->statusLabel()->text().contains(QStringLiteral("1/1")),
             qPrintable(publisher->statusLabel()->text()));
    control({{"release", true}});
    QVERIFY(finished.wait(20000) || !finished.isEmpty());
    QVERIFY2(finished.front().at(0).toBool(), qPrintable(finished.front().at(1).toString()));
    QCOMPARE(state(QStringLiteral("progress")).value(u"uploads").toInt(), 1);
    QVERIFY(!bar->isVisible());
    QVERIFY(!publisher->cancelButton()->isVisible());
}

QTEST_MAIN(TestPublishSafety)
#include "tst_publish_safety.moc"
