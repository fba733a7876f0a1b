// The accounts and publish dialogs in the running program, offscreen, with a Secret
// Service or none (with_keyring.sh says which in KUMORIAL_KEYRING). The blog's address is a
// closed port on 127.0.0.1, so every call to it fails at once.
#include "core/publish/BlogAccounts.h"
#include "core/publish/PostLinks.h"
#include "core/res/CommandIds.h"
#include "core/res/ControlIds.h"
#include "core/res/Strings.h"
#include "core/settings/ProfileStore.h"
#include "shell/frame/CMainFrame.h"
#include "shell/framework/QtEditPane.h"
#include "shell/publish/AccountsDlg.h"
#include "shell/publish/PublishController.h"
#include "shell/publish/PublishDlg.h"
#include "shell/view/CKumorialView.h"
#include "support/AppFixture.h"
#include "support/DialogAnswers.h"
#include "support/PublishAccess.h"
#include "support/ScriptedServer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QNetworkProxy>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <sys/types.h>

using namespace TestSupport;

namespace {
// A port nothing listens on.
QUrl closedSite()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        qFatal("no port for the closed site");
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort()));
}

void click(TemplateDialog* d, int id)
{
    d->controlAs<QPushButton>(id)->click();
}

void fill(AccountDlg* d, const QString& name, const QString& site)
{
    d->setControlText(ControlIds::AccountName, name);
    d->setControlText(ControlIds::AccountSite, site);
    d->setControlText(ControlIds::AccountUser, QStringLiteral("writer"));
}

// Sends every request of the program through the scripted server, as its HTTP proxy, while
// it lives.
class ThroughScriptedProxy {
public:
    explicit ThroughScriptedProxy(const ScriptedServer& server) : before(QNetworkProxy::applicationProxy())
    {
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server.port()));
    }
    ~ThroughScriptedProxy() { QNetworkProxy::setApplicationProxy(before); }

private:
    QNetworkProxy before;
};
} // namespace

class TestPublishDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void accountsAddTestEditRemove();
    void plainHttpToAnotherHostNeedsConsent();
    void bareHostTriesHttpsFirst();
    void apiOnAnotherHostAsksAgain();
    void addressWithPasswordIsRefused();
    void publishDialogStartsFromTheDocument();
    void failedPublishSaysWhyAndKeepsNoLink();
    void cancelInTheStatusBarStopsASilentServer();
    void aSilentKeyringLeavesTheWindowFree();
    void theOldPasswordStaysUntilTheNewOneIsWritten();

private:
    bool keyring() const { return qEnvironmentVariable("KUMORIAL_KEYRING") == QStringLiteral("keyring"); }
    // Answers the "for this run only" note that a password stored without a keyring brings.
    void answerRunOnlyNote()
    {
        if (!keyring())
            answerNext<QMessageBox>(QMessageBox::Ok);
    }
    StoredAccount addAccount(const QString& name, BlogKind kind);
    void filesHoldNo(const QString& secret);
    // Presses OK, answering the question it brings, if `answer` is given, and waits for the
    // check it starts.
    static void pressOk(AccountDlg* d, std::optional<QMessageBox::StandardButton> answer, QString* asked);

    // Stands in for every host through its proxy role, so that names like blog.example lead
    // to it; started once for the program.
    ScriptedServer scripted;

    std::unique_ptr<AppFixture> fixture;
    QUrl site;
};

void TestPublishDialogs::initTestCase()
{
    const QString mode = qEnvironmentVariable("KUMORIAL_KEYRING");
    if (mode != QStringLiteral("keyring") && mode != QStringLiteral("none"))
        QFAIL("run through with_keyring.sh");
    site = closedSite();
    const QString why = scripted.start();
    QVERIFY2(why.isEmpty(), qPrintable(why));
}

void TestPublishDialogs::init()
{
    fixture = std::make_unique<AppFixture>();
}

void TestPublishDialogs::cleanup()
{
    fixture.reset();
    QCOMPARE(takePendingAnswers(), 0);
}

StoredAccount TestPublishDialogs::addAccount(const QString& name, BlogKind kind)
{
    ProfileStore store(fixture->iniPath());
    StoredAccount a;
    a.name = name;
    a.kind = kind;
    a.site = site;
    a.user = QStringLiteral("writer");
    return BlogAccounts::save(store, a);
}

void TestPublishDialogs::filesHoldNo(const QString& secret)
{
    QDirIterator files(fixture->folder(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile f(files.next());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY2(!bytes.contains(secret.toUtf8()), qPrintable(f.fileName()));
    }
}

void TestPublishDialogs::accountsAddTestEditRemove()
{
    QVERIFY(fixture->start());
    PublishController* publisher = publishController(fixture->frame());
    const QString secret = QStringLiteral("abcd EFGH 1234 ijkl");
    StoredAccount first;
    answerNext<AccountsDlg>([&](AccountsDlg* list) {
        // Add: WordPress's note, a failed connection test, then OK.
        answerNext<AccountDlg>([&](AccountDlg* d) {
            QVERIFY(d->controlText(ControlIds::AccountNote)
                        .contains(QStringLiteral("アプリケーションパスワード")));
            fill(d, QStringLiteral("日記"), site.toString());
            d->setControlText(ControlIds::AccountPassword, secret);
            click(d, ControlIds::AccountTest);
            QTRY_VERIFY_WITH_TIMEOUT(
                d->controlText(ControlIds::AccountTestResult).startsWith(resString(Str::PublishServerDown)),
                20000);
            d->kindBox->setCurrentIndex(1);
            QCOMPARE(d->controlText(ControlIds::AccountNote), resString(Str::AccountXmlRpcNote));
            d->kindBox->setCurrentIndex(0);
            d->accept();
        });
        answerRunOnlyNote();
        click(list, ControlIds::AccountAdd);
        // The keyring answers later; the list waits for it.
        QTRY_VERIFY_WITH_TIMEOUT(list->isEnabled(), 15000);
        QCOMPARE(list->list->count(), 1);
        const std::vector<StoredAccount> stored = BlogAccounts::load(ProfileStore(fixture->iniPath()));
        QCOMPARE(stored.size(), std::size_t(1));
        first = stored.front();
        QCOMPARE(first.name, QStringLiteral("日記"));
        QCOMPARE(first.user, QStringLiteral("writer"));
        QCOMPARE(publisher->passwords().known(first.passwordKey()), std::optional<QString>(secret));

        // Edit the user, leaving the password field empty: the password moves with the account.
        answerNext<AccountDlg>([&](AccountDlg* d) {
            QCOMPARE(d->controlText(ControlIds::AccountName), QStringLiteral("日記"));
            QVERIFY(d->controlText(ControlIds::AccountPassword).isEmpty());
            d->setControlText(ControlIds::AccountUser, QStringLiteral("author"));
            d->accept();
        });
        answerRunOnlyNote();
        click(list, ControlIds::AccountEdit);
        QTRY_VERIFY_WITH_TIMEOUT(list->isEnabled(), 15000);
        const std::vector<StoredAccount> edited = BlogAccounts::load(ProfileStore(fixture->iniPath()));
        QCOMPARE(edited.size(), std::size_t(1));
        QCOMPARE(edited.front().id, first.id);
        QCOMPARE(edited.front().user, QStringLiteral("author"));
        QCOMPARE(publisher->passwords().known(edited.front().passwordKey()), std::optional<QString>(secret));
        QVERIFY(!publisher->passwords().known(first.passwordKey()));
        first = edited.front();

        // An account with no name is refused, and nothing changes.
        answerNext<AccountDlg>([&](AccountDlg* d) {
            answerNext<QMessageBox>(QMessageBox::Ok);
            d->setControlText(ControlIds::AccountName, QString());
            d->accept();
            QVERIFY(d->isVisible());
            d->reject();
        });
        click(list, ControlIds::AccountEdit);
        QCOMPARE(BlogAccounts::load(ProfileStore(fixture->iniPath())).front().name, QStringLiteral("日記"));
        filesHoldNo(secret);

        answerNext<QMessageBox>(QMessageBox::Yes);
        click(list, ControlIds::AccountRemove);
        QCOMPARE(list->list->count(), 0);
        list->accept();
    });
    fixture->frame()->router().dispatch(Cmd::BlogAccountsDialog);
    QVERIFY(BlogAccounts::load(ProfileStore(fixture->iniPath())).empty());
    QVERIFY(!publisher->passwords().known(first.passwordKey()));
}

void TestPublishDialogs::pressOk(AccountDlg* d, std::optional<QMessageBox::StandardButton> answer,
                                 QString* asked)
{
    AnswerHandle question;
    if (answer)
        question = answerNext<QMessageBox>(*answer, asked);
    d->accept();
    // The check that OK may start ends with the dialog closed, or with a question answered.
    QTRY_VERIFY_WITH_TIMEOUT(!d->checking() && (!question || question->done || !d->isVisible()), 20000);
}

void TestPublishDialogs::plainHttpToAnotherHostNeedsConsent()
{
    QVERIFY(fixture->start());
    ThroughScriptedProxy proxy(scripted);
    scripted.script({{QStringLiteral("http://blog.example/"), ScriptedServer::answer(200, "<html></html>")}});
    const auto stored = [&] { return BlogAccounts::load(ProfileStore(fixture->iniPath())); };
    // Enters `address` in the account dialog and presses OK, answering the question, if one
    // comes, with each of `answers` in turn; returns the questions asked.
    const auto enter = [&](AccountsDlg* list, int button, const QString& address,
                           QList<QMessageBox::StandardButton> answers) {
        auto asked = std::make_shared<QStringList>();
        answerNext<AccountDlg>([=](AccountDlg* d) {
            fill(d, QStringLiteral("古いブログ"), address);
            qsizetype i = 0;
            do {
                QString text;
                pressOk(d, i < answers.size() ? std::optional(answers[i]) : std::nullopt, &text);
                if (!text.isEmpty())
                    asked->append(text);
            } while (++i < answers.size());
            if (d->isVisible())
                d->reject();
        });
        click(list, button);
        // A changed site moves the password to its new key; the list waits for the keyring.
        if (!QTest::qWaitFor([&] { return list->isEnabled(); }, 15000))
            qFatal("the keyring did not answer");
        return *asked;
    };
    const QStringList blogExample{QStringLiteral("blog.example")};
    answerNext<AccountsDlg>([&](AccountsDlg* list) {
        // No keeps the dialog open and stores nothing; Yes stores the consent.
        const QStringList asked = enter(list, ControlIds::AccountAdd, QStringLiteral("http://blog.example/"),
                                        {QMessageBox::No, QMessageBox::Yes});
        QCOMPARE(asked.size(), 2);
        QVERIFY2(asked[0].contains(QStringLiteral("blog.example")) &&
                     asked[0].contains(QStringLiteral("http")),
                 qPrintable(asked[0]));
        QCOMPARE(stored().size(), std::size_t(1));
        QCOMPARE(stored().front().plainHttpHosts, blogExample);
        // The same host again asks nothing; https and loopback need no consent and drop it.
        QVERIFY(
            enter(list, ControlIds::AccountEdit, QStringLiteral("http://blog.example/blog/"), {}).isEmpty());
        QCOMPARE(stored().front().plainHttpHosts, blogExample);
        QVERIFY(enter(list, ControlIds::AccountEdit, QStringLiteral("https://blog.example/"), {}).isEmpty());
        QVERIFY(stored().front().plainHttpHosts.isEmpty());
        QVERIFY(enter(list, ControlIds::AccountEdit, site.toString(), {}).isEmpty());
        QVERIFY(stored().front().plainHttpHosts.isEmpty());
        // Another host over http is asked about afresh.
        QCOMPARE(
            enter(list, ControlIds::AccountEdit, QStringLiteral("http://other.example/"), {QMessageBox::Yes})
                .size(),
            1);
        QCOMPARE(stored().front().plainHttpHosts, QStringList{QStringLiteral("other.example")});
        list->accept();
    });
    fixture->frame()->router().dispatch(Cmd::BlogAccountsDialog);
}

void TestPublishDialogs::bareHostTriesHttpsFirst()
{
    QVERIFY(fixture->start());
    ThroughScriptedProxy proxy(scripted);
    // The host has no https: the proxy cannot reach its port 443.
    scripted.script({{QStringLiteral("blog.example:443"),
                      "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n", true, "CONNECT"},
                     {QStringLiteral("http://blog.example/"), ScriptedServer::answer(200, "<html></html>")}});
    answerNext<AccountsDlg>([&](AccountsDlg* list) {
        answerNext<AccountDlg>([&](AccountDlg* d) {
            fill(d, QStringLiteral("日記"), QStringLiteral("blog.example/diary/"));
            // No keeps the dialog open; Yes takes plain http, and that answer is the consent.
            QString asked;
            pressOk(d, QMessageBox::No, &asked);
            QVERIFY2(asked.contains(QStringLiteral("blog.example")) &&
                         asked.contains(QStringLiteral("https")),
                     qPrintable(asked));
            QVERIFY(d->isVisible());
            pressOk(d, QMessageBox::Yes, nullptr);
            QVERIFY(!d->isVisible());
        });
        click(list, ControlIds::AccountAdd);
        list->accept();
    });
    fixture->frame()->router().dispatch(Cmd::BlogAccountsDialog);
    const std::vector<StoredAccount> stored = BlogAccounts::load(ProfileStore(fixture->iniPath()));
    QCOMPARE(stored.size(), std::size_t(1));
    QCOMPARE(stored.front().site, QUrl(QStringLiteral("http://blog.example/diary/")));
    QCOMPARE(stored.front().plainHttpHosts, QStringList{QStringLiteral("blog.example")});
    // https was tried before anything went over plain http.
    const QList<ScriptedServer::Request> seen = scripted.requests();
    QVERIFY(!seen.isEmpty());
    QCOMPARE(seen.front().method, QByteArray("CONNECT"));
}

void TestPublishDialogs::apiOnAnotherHostAsksAgain()
{
    QVERIFY(fixture->start());
    ThroughScriptedProxy proxy(scripted);
    scripted.script(
        {{QStringLiteral("http://blog.example/"),
          ScriptedServer::answer(200, "<html></html>",
                                 "Link: <http://api.example.net/wp-json/>; rel=\"https://api.w.org/\"\r\n")},
         {QStringLiteral("http://api.example.net/wp-json/"),
          ScriptedServer::answer(200, R"({"name":"b","namespaces":["wp/v2"]})")}});
    answerNext<AccountsDlg>([&](AccountsDlg* list) {
        answerNext<AccountDlg>([&](AccountDlg* d) {
            fill(d, QStringLiteral("日記"), QStringLiteral("http://blog.example/"));
            // The site's host is agreed to; its API's host is asked about on its own.
            QString aboutApi;
            answerNext<QMessageBox>(QMessageBox::Yes);
            pressOk(d, QMessageBox::No, &aboutApi);
            QVERIFY2(aboutApi.contains(QStringLiteral("api.example.net")), qPrintable(aboutApi));
            QVERIFY(d->isVisible());
            answerNext<QMessageBox>(QMessageBox::Yes);
            pressOk(d, QMessageBox::Yes, nullptr);
            QVERIFY(!d->isVisible());
        });
        click(list, ControlIds::AccountAdd);
        list->accept();
    });
    fixture->frame()->router().dispatch(Cmd::BlogAccountsDialog);
    const std::vector<StoredAccount> stored = BlogAccounts::load(ProfileStore(fixture->iniPath()));
    QCOMPARE(stored.size(), std::size_t(1));
    QCOMPARE(stored.front().plainHttpHosts,
             (QStringList{QStringLiteral("blog.example"), QStringLiteral("api.example.net")}));
    // Finding the API took no password.
    for (const ScriptedServer::Request& r : scripted.requests())
        for (const auto& [name, value] : r.headers)
            QVERIFY(name.compare("Authorization", Qt::CaseInsensitive) != 0);
}

void TestPublishDialogs::addressWithPasswordIsRefused()
{
    QVERIFY(fixture->start());
    const QString secret = QStringLiteral("typed-into-the-address");
    answerNext<AccountsDlg>([&](AccountsDlg* list) {
        answerNext<AccountDlg>([&](AccountDlg* d) {
            fill(d, QStringLiteral("日記"), QStringLiteral("https://writer:%1@blog.example/").arg(secret));
            QString said;
            answerNext<QMessageBox>(QMessageBox::Ok, &said);
            d->accept();
            QCOMPARE(said, resString(Str::AccountSiteHasUserInfo));
            QVERIFY(d->isVisible());
            // The connection test refuses it too, before anything goes out.
            click(d, ControlIds::AccountTest);
            QCOMPARE(d->controlText(ControlIds::AccountTestResult), resString(Str::AccountSiteHasUserInfo));
            d->reject();
        });
        click(list, ControlIds::AccountAdd);
        QCOMPARE(list->list->count(), 0);
        list->accept();
    });
    fixture->frame()->router().dispatch(Cmd::BlogAccountsDialog);
    QVERIFY(BlogAccounts::load(ProfileStore(fixture->iniPath())).empty());
    filesHoldNo(secret);
}

void TestPublishDialogs::publishDialogStartsFromTheDocument()
{
    const QString path = fixture->inFolder(QStringLiteral("entry.txt"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Title line\r\nbody\r\n");
    }
    const StoredAccount other = addAccount(QStringLiteral("別のブログ"), BlogKind::XmlRpc);
    const StoredAccount linked = addAccount(QStringLiteral("日記"), BlogKind::WordPress);
    QVERIFY(fixture->start({path}));
    PublishController* publisher = publishController(fixture->frame());
    publisher->passwords().keepForRun(other.passwordKey(), QStringLiteral("p1"));
    publisher->passwords().keepForRun(linked.passwordKey(), QStringLiteral("p2"));

    // Not published yet: the first line is the title and stays out of the body.
    answerNext<PublishDlg>([&](PublishDlg* d) {
        QCOMPARE(d->controlText(ControlIds::PublishTitle), QStringLiteral("Title line"));
        QVERIFY(d->firstLineBox->isChecked());
        QVERIFY(d->draftButton->isChecked());
        QVERIFY(!d->asNewBox->isVisible());
        QCOMPARE(d->controlText(ControlIds::PublishNote), resString(Str::PublishNewNote));
        // The categories cannot come: the dialog says why, with the transport's own words.
        QTRY_VERIFY_WITH_TIMEOUT(
            d->controlText(ControlIds::PublishCategoryStatus).contains(resString(Str::PublishServerDown)),
            20000);
        // An empty title is refused and the dialog stays.
        answerNext<QMessageBox>(QMessageBox::Ok);
        d->setControlText(ControlIds::PublishTitle, QStringLiteral("  "));
        d->accept();
        QVERIFY(d->isVisible());
        d->reject();
    });
    fixture->frame()->router().dispatch(Cmd::Publish);

    // Published before: the last title, categories, tags and state; it updates that post,
    // unless the writer asks for a new one or picks another account.
    PostLink link;
    link.accountId = linked.id;
    link.postId = QStringLiteral("1234567890123456789012");
    link.title = QStringLiteral("前回の題");
    link.categories = {QStringLiteral("日記")};
    link.tags = QStringLiteral("a, b");
    link.status = PostStatus::Publish;
    {
        ProfileStore links(fixture->inFolder(PostLinks::fileName()));
        PostLinks::remember(links, path, link);
    }
    answerNext<PublishDlg>([&](PublishDlg* d) {
        QCOMPARE(d->accountBox->currentText(), QStringLiteral("日記"));
        QCOMPARE(d->controlText(ControlIds::PublishTitle), QStringLiteral("前回の題"));
        QVERIFY(!d->firstLineBox->isChecked());
        QVERIFY(d->publicButton->isChecked());
        QCOMPARE(d->controlText(ControlIds::PublishTags), QStringLiteral("a, b"));
        QVERIFY(d->updatesPost());
        QVERIFY(d->asNewBox->isVisible());
        QVERIFY(d->controlText(ControlIds::PublishNote).contains(link.postId));
        d->asNewBox->setChecked(true);
        QVERIFY(!d->updatesPost());
        QCOMPARE(d->controlText(ControlIds::PublishNote), resString(Str::PublishNewNote));
        d->asNewBox->setChecked(false);
        d->accountBox->setCurrentIndex(0);
        QVERIFY(!d->updatesPost());
        QVERIFY(!d->asNewBox->isVisible());
        QCOMPARE(d->tagList(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        d->reject();
    });
    fixture->frame()->router().dispatch(Cmd::Publish);
}

void TestPublishDialogs::failedPublishSaysWhyAndKeepsNoLink()
{
    addAccount(QStringLiteral("日記"), BlogKind::WordPress);
    QVERIFY(fixture->start());
    fixture->pane().setText(QStringLiteral("題\r\n本文"));
    const QString typed = QStringLiteral("typed-in secret 42");
    // Nothing has the password: it is asked for once and kept for the run.
    answerNext<QInputDialog>([&](QInputDialog* d) {
        d->setTextValue(typed);
        d->accept();
    });
    QString message;
    answerNext<QMessageBox>(QMessageBox::Ok, &message);
    answerNext<PublishDlg>([](PublishDlg* d) {
        d->setControlText(ControlIds::PublishTags, QStringLiteral("x、y, x"));
        d->accept();
    });
    PublishController* publisher = publishController(fixture->frame());
    QSignalSpy finished(publisher, &PublishController::publishFinished);
    fixture->frame()->router().dispatch(Cmd::Publish);
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.front().at(0).toBool(), false);
    QVERIFY2(message.startsWith(resString(Str::PublishFailed)), qPrintable(message));
    QVERIFY2(message.contains(resString(Str::PublishServerDown)), qPrintable(message));
    QVERIFY(!publisher->currentLink().linked());
    QVERIFY(!publisher->cancelButton()->isVisible());
    QVERIFY(!publisher->openButton()->isVisible());
    QCOMPARE(fixture->pane().text(), QStringLiteral("題\r\n本文"));
    filesHoldNo(typed);
}

void TestPublishDialogs::cancelInTheStatusBarStopsASilentServer()
{
    // A server that takes the connection and never answers.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    QList<QTcpSocket*> held;
    connect(&silent, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket* s = silent.nextPendingConnection())
            held.append(s);
    });
    {
        ProfileStore store(fixture->iniPath());
        StoredAccount a;
        a.name = QStringLiteral("無言");
        a.site = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()));
        a.user = QStringLiteral("writer");
        BlogAccounts::save(store, a);
    }
    QVERIFY(fixture->start());
    fixture->pane().setText(QStringLiteral("題\r\n本文"));
    answerNext<QInputDialog>([](QInputDialog* d) {
        d->setTextValue(QStringLiteral("pw"));
        d->accept();
    });
    // Closed while its categories are still on the way.
    answerNext<PublishDlg>([](PublishDlg* d) { d->accept(); });
    PublishController* publisher = publishController(fixture->frame());
    QSignalSpy finished(publisher, &PublishController::publishFinished);
    fixture->frame()->router().dispatch(Cmd::Publish);
    QTRY_VERIFY_WITH_TIMEOUT(publisher->cancelButton()->isVisible() &&
                                 publisher->statusLabel()->text().contains(QStringLiteral("無言")),
                             10000);
    // The window still takes typing while the post is on its way.
    QTest::keyClicks(fixture->frame()->view()->paneWidget(), QStringLiteral("abc"));
    QVERIFY(fixture->pane().text().contains(QStringLiteral("abc")));
    QTest::mouseClick(publisher->cancelButton(), Qt::LeftButton);
    QVERIFY(finished.wait(10000) || !finished.isEmpty());
    QCOMPARE(finished.front().at(0).toBool(), false);
    QCOMPARE(publisher->statusLabel()->text(), resString(Str::PublishCanceled));
    QVERIFY(!publisher->cancelButton()->isVisible());
    QVERIFY(!publisher->currentLink().linked());
    qDeleteAll(held);
}

namespace {
// The keyring's daemon stopped: it keeps its name on the bus and answers nothing, as a locked
// or hung Secret Service does. Goes on again at the latest when the test ends.
class KeyringDaemon {
public:
    KeyringDaemon() : pid(qEnvironmentVariableIntValue("KUMORIAL_KEYRING_PID")) {}
    ~KeyringDaemon() { resume(); }
    bool known() const { return pid > 0; }
    void stop() { ::kill(pid_t(pid), SIGSTOP); }
    void resume() { ::kill(pid_t(pid), SIGCONT); }

private:
    int pid;
};
} // namespace

void TestPublishDialogs::aSilentKeyringLeavesTheWindowFree()
{
    KeyringDaemon daemon;
    if (!keyring() || !daemon.known())
        QSKIP("needs a keyring of the test's own");
    addAccount(QStringLiteral("日記"), BlogKind::WordPress);
    QVERIFY(fixture->start());
    PublishController* publisher = publishController(fixture->frame());
    fixture->pane().setText(QStringLiteral("題\r\n本文"));
    daemon.stop();
    // While the keyring says nothing, the window takes commands: another publish is told to
    // wait, and the keyring answers once it goes on.
    QString whileWaiting;
    QTimer::singleShot(300, this, [&] {
        fixture->frame()->router().dispatch(Cmd::Publish);
        whileWaiting = publisher->statusLabel()->text();
    });
    QTimer::singleShot(900, this, [&] { daemon.resume(); });
    answerNext<QInputDialog>([](QInputDialog* d) {
        d->setTextValue(QStringLiteral("pw"));
        d->accept();
    });
    bool shown = false;
    answerNext<PublishDlg>([&](PublishDlg* d) {
        shown = true;
        d->reject();
    });
    fixture->frame()->router().dispatch(Cmd::Publish);
    QVERIFY(QTest::qWaitFor([&] { return shown; }, 20000));
    QVERIFY2(whileWaiting.contains(QStringLiteral("キーリング")), qPrintable(whileWaiting));
}

void TestPublishDialogs::theOldPasswordStaysUntilTheNewOneIsWritten()
{
    KeyringDaemon daemon;
    if (!keyring() || !daemon.known())
        QSKIP("needs a keyring of the test's own");
    const StoredAccount account = addAccount(QStringLiteral("日記"), BlogKind::WordPress);
    bool written = false;
    PasswordStore first;
    first.write(account.passwordKey(), QStringLiteral("old secret"),
                [&](PasswordStore::Saved saved) { written = saved == PasswordStore::Saved::InKeyring; });
    QVERIFY(QTest::qWaitFor([&] { return written; }, 15000));
    QVERIFY(fixture->start());
    publishController(fixture->frame())->passwords().setTimeoutMs(2000);
    daemon.stop();
    answerNext<AccountsDlg>([&](AccountsDlg* list) {
        answerNext<AccountDlg>([](AccountDlg* d) {
            d->setControlText(ControlIds::AccountUser, QStringLiteral("author"));
            d->setControlText(ControlIds::AccountPassword, QStringLiteral("new secret"));
            d->accept();
        });
        // The keyring never takes the new entry: it stays for this run only, and so says the box.
        answerNext<QMessageBox>(QMessageBox::Ok);
        click(list, ControlIds::AccountEdit);
        QTRY_VERIFY_WITH_TIMEOUT(list->isEnabled(), 10000);
        list->accept();
    });
    fixture->frame()->router().dispatch(Cmd::BlogAccountsDialog);
    daemon.resume();
    // The keyring still has the old entry, whatever became of the new one.
    std::optional<QString> old;
    bool read = false;
    PasswordStore later;
    later.read(account.passwordKey(), [&](std::optional<QString> p) {
        old = p;
        read = true;
    });
    QVERIFY(QTest::qWaitFor([&] { return read; }, 15000));
    QCOMPARE(old, std::optional<QString>(QStringLiteral("old secret")));
}

QTEST_MAIN(TestPublishDialogs)
#include "tst_publish_dialogs.moc"
