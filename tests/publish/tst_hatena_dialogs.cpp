// A Hatena Blog account made through the accounts dialog and the publish dialog for it, in
// the running program, offscreen, against the stand-in server of
// tests/support/hatena_server.py, with the key in a Secret Service of the test's own.
#include "core/publish/BlogAccounts.h"
#include "core/publish/BlogClient.h"
#include "core/publish/PostLinks.h"
#include "core/publish/Web.h"
#include "core/res/CommandIds.h"
#include "core/res/ControlIds.h"
#include "core/res/Strings.h"
#include "core/settings/ProfileStore.h"
#include "shell/frame/CMainFrame.h"
#include "shell/framework/QtEditPane.h"
#include "shell/publish/AccountsDlg.h"
#include "shell/publish/PublishController.h"
#include "shell/publish/PublishDlg.h"
#include "shell/publish/RecentPostsDlg.h"
#include "shell/view/PreviewDock.h"
#include "support/AppFixture.h"
#include "support/DialogAnswers.h"
#include "support/Files.h"
#include "support/HatenaServer.h"
#include "support/PublishAccess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

using namespace TestSupport;

namespace {
const QString Key = QStringLiteral("member-key 42");
const QString Blog = QStringLiteral("/owner/example.hatenablog.com/atom");
} // namespace

class TestHatenaDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void accountThroughTheDialog();
    void publishDialogFieldsReachTheBlog();
    void recentEntriesPageAndOpenTheSource();
    void aFullFotolifeSaysSo();

private:
    StoredAccount storedAccount();

    HatenaServer server;
    std::unique_ptr<AppFixture> fixture;
};

void TestHatenaDialogs::initTestCase()
{
    const QString why = server.start(
        QStringLiteral(KUMORIAL_PYTHON), QStringLiteral(KUMORIAL_HATENA_SERVER),
        {"--user", "owner:owner-key", "--user", "member:" + Key, "--blog", "owner/example.hatenablog.com",
         "--member", "example.hatenablog.com:member", "--mode", "markdown", "--deadline", "600"});
    QVERIFY2(why.isEmpty(), qPrintable(why));
}

void TestHatenaDialogs::init()
{
    server.control({{"reset", true}, {"refuse_basic_on_http", false}, {"mode", "markdown"}});
    fixture = std::make_unique<AppFixture>();
}

void TestHatenaDialogs::cleanup()
{
    fixture.reset();
    QCOMPARE(takePendingAnswers(), 0);
}

StoredAccount TestHatenaDialogs::storedAccount()
{
    ProfileStore store(fixture->iniPath());
    StoredAccount a;
    a.name = QStringLiteral("はてな");
    a.kind = BlogKind::Hatena;
    a.site = QUrl(server.address() + Blog);
    a.user = QStringLiteral("member");
    return BlogAccounts::save(store, a);
}

void TestHatenaDialogs::accountThroughTheDialog()
{
    QVERIFY(fixture->start());
    PublishController* publisher = publishController(fixture->frame());
    answerNext<AccountsDlg>([&](AccountsDlg* list) {
        answerNext<AccountDlg>([&](AccountDlg* d) {
            d->kindBox->setCurrentIndex(2);
            QCOMPARE(d->controlText(ControlIds::AccountPasswordLabel), resString(Str::AccountHatenaKey));
            QCOMPARE(d->controlText(ControlIds::AccountUserLabel), resString(Str::AccountHatenaId));
            QVERIFY(!d->control(ControlIds::AccountOwner)->isHidden());
            d->setControlText(ControlIds::AccountName, QStringLiteral("はてな"));
            d->setControlText(ControlIds::AccountUser, QStringLiteral("member"));
            // A member gives the blog's domain and its owner: the endpoint names the owner.
            d->setControlText(ControlIds::AccountSite, QStringLiteral("Example.hatenablog.com"));
            d->setControlText(ControlIds::AccountOwner, QStringLiteral("owner"));
            QCOMPARE(d->entered().site,
                     QUrl(QStringLiteral("https://blog.hatena.ne.jp/owner/example.hatenablog.com/atom")));
            // The key never goes in the clear to another machine, by either method.
            d->setControlText(ControlIds::AccountSite, QStringLiteral("http://blog.example") + Blog);
            QString refused;
            answerNext<QMessageBox>(QMessageBox::Ok, &refused);
            d->accept();
            QCOMPARE(refused, resString(Str::AccountHatenaPlainHttp));
            QVERIFY(d->isVisible());
            // The endpoint pasted as the settings show it; Basic, which loopback allows.
            d->setControlText(ControlIds::AccountSite, server.address() + Blog + QStringLiteral("/entry"));
            d->authBox->setCurrentIndex(1);
            d->setControlText(ControlIds::AccountPassword, QStringLiteral("wrong"));
            d->controlAs<QPushButton>(ControlIds::AccountTest)->click();
            QTRY_VERIFY_WITH_TIMEOUT(
                d->controlText(ControlIds::AccountTestResult).startsWith(resString(Str::HatenaUnauthorized)),
                20000);
            d->setControlText(ControlIds::AccountPassword, Key);
            d->controlAs<QPushButton>(ControlIds::AccountTest)->click();
            QTRY_COMPARE_WITH_TIMEOUT(
                d->controlText(ControlIds::AccountTestResult),
                resString(Str::AccountTestOk).arg(QStringLiteral("クモリアルの試験ブログ")), 20000);
            d->accept();
        });
        list->controlAs<QPushButton>(ControlIds::AccountAdd)->click();
        QTRY_VERIFY_WITH_TIMEOUT(list->isEnabled(), 15000);
        list->accept();
    });
    fixture->frame()->router().dispatch(Cmd::BlogAccountsDialog);

    // Through the settings file and back, as Hatena Blog's, with its own method.
    const QByteArray ini = readBytes(fixture->iniPath());
    QVERIFY2(ini.contains("Kind=hatena\n") && ini.contains("Auth=basic\n"), ini.constData());
    QVERIFY(!ini.contains(Key.toUtf8()));
    const std::vector<StoredAccount> stored = BlogAccounts::load(ProfileStore(fixture->iniPath()));
    QCOMPARE(stored.size(), std::size_t(1));
    QCOMPARE(stored[0].kind, BlogKind::Hatena);
    QVERIFY(stored[0].basicAuth);
    QCOMPARE(stored[0].site, QUrl(server.address() + Blog));
    QCOMPARE(stored[0].user, QStringLiteral("member"));
    QCOMPARE(publisher->passwords().known(stored[0].passwordKey()), std::optional<QString>(Key));

    // Reopened, it shows what it holds.
    answerNext<AccountsDlg>([&](AccountsDlg* list) {
        answerNext<AccountDlg>([&](AccountDlg* d) {
            QCOMPARE(d->kindBox->currentIndex(), 2);
            QCOMPARE(d->authBox->currentIndex(), 1);
            QCOMPARE(d->controlText(ControlIds::AccountSite), server.address() + Blog);
            d->reject();
        });
        list->controlAs<QPushButton>(ControlIds::AccountEdit)->click();
        list->accept();
    });
    fixture->frame()->router().dispatch(Cmd::BlogAccountsDialog);
}

void TestHatenaDialogs::publishDialogFieldsReachTheBlog()
{
    const StoredAccount account = storedAccount();
    const QString path = fixture->inFolder(QStringLiteral("entry.txt"));
    writeBytes(path, "Title\r\nA <B>bold</B> word.\r\n");
    QVERIFY(fixture->start({path}));
    PublishController* publisher = publishController(fixture->frame());
    publisher->passwords().keepForRun(account.passwordKey(), Key);
    QSignalSpy finished(publisher, &PublishController::publishFinished);

    // A Markdown blog: the mode is read from its entries, so one stands there first.
    answerNext<PublishDlg>([&](PublishDlg* d) {
        QTRY_COMPARE_WITH_TIMEOUT(d->controlText(ControlIds::PublishCategoryStatus), QString(), 20000);
        QCOMPARE(d->controlText(ControlIds::PublishSlugLabel), resString(Str::PublishCustomUrl));
        QVERIFY(!d->shareBox->isHidden());
        QVERIFY(d->privateButton->isEnabled() == false && d->pendingButton->isEnabled() == false);
        d->draftButton->setChecked(true);
        d->shareBox->setChecked(true);
        d->setControlText(ControlIds::PublishSlug, QStringLiteral("my-entry"));
        // The blog has no entry yet: its mode is unknown and nothing is warned of.
        QCOMPARE(d->syntax(), BlogSyntax::Unknown);
        d->accept();
    });
    fixture->frame()->router().dispatch(Cmd::Publish);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 30000);
    QVERIFY2(finished[0][0].toBool(), qPrintable(finished[0][1].toString()));
    QJsonArray entries = server.entries();
    QCOMPARE(entries.size(), 1);
    QJsonObject e = entries[0].toObject();
    QCOMPARE(e["title"].toString(), QStringLiteral("Title"));
    QCOMPARE(e["content"].toString(), QStringLiteral("A <B>bold</B> word.\n"));
    QVERIFY(e["draft"].toBool());
    QVERIFY(e["preview"].toBool());
    QCOMPARE(e["custom_url"].toString(), QStringLiteral("my-entry"));
    // The draft's share link is what the status bar opens.
    QVERIFY2(publisher->lastAddress().contains(QStringLiteral("preview")),
             qPrintable(publisher->lastAddress()));

    // Published again: the mode now shows, the share link too, and the tags that do not
    // fit a Markdown blog are warned of before anything goes.
    const QDateTime later(QDate::currentDate().addDays(30), QTime(12, 0));
    answerNext<PublishDlg>([&](PublishDlg* d) {
        QVERIFY(d->updatesPost());
        QTRY_COMPARE_WITH_TIMEOUT(d->syntax(), BlogSyntax::Markdown, 20000);
        QVERIFY(d->controlText(ControlIds::PublishSyntax).contains(resString(Str::SyntaxMarkdown)));
        QVERIFY(d->controlText(ControlIds::PublishPreviewLink).contains(QStringLiteral("preview")));
        // The entry is named by its own number, not by the whole address it is edited at.
        const QString note = d->controlText(ControlIds::PublishNote);
        QVERIFY2(!note.contains(QStringLiteral("://")) &&
                     note.contains(QUrl(publisher->currentLink().postId).fileName()),
                 qPrintable(note));
        d->publicButton->setChecked(true);
        d->dateBox->setChecked(true);
        d->dateEdit->setDateTime(later);
        d->setControlText(ControlIds::PublishNewCategory, QStringLiteral("日記"));
        d->controlAs<QPushButton>(ControlIds::PublishAddCategory)->click();
        QString warning;
        answerNext<QMessageBox>(QMessageBox::No, &warning);
        d->accept();
        QVERIFY2(warning.contains(resString(Str::SyntaxHtmlTag)), qPrintable(warning));
        QVERIFY(d->isVisible());
        answerNext<QMessageBox>(QMessageBox::Yes);
        d->accept();
        // The new category is agreed to.
        answerNext<QMessageBox>(QMessageBox::Yes);
    });
    fixture->frame()->router().dispatch(Cmd::Publish);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 30000);
    QVERIFY2(finished[1][0].toBool(), qPrintable(finished[1][1].toString()));
    entries = server.entries();
    QCOMPARE(entries.size(), 1);
    e = entries[0].toObject();
    // A date to come on a public entry schedules it: a draft until then.
    QVERIFY(e["draft"].toBool());
    QVERIFY(e["scheduled"].toBool());
    QCOMPARE(QDateTime::fromString(e["updated"].toString(), Qt::ISODate).toUTC(), later.toUTC());
    QCOMPARE(e["categories"].toArray().size(), 1);
    // What was not changed in the dialog stays as the blog has it.
    QCOMPARE(e["custom_url"].toString(), QStringLiteral("my-entry"));
    QVERIFY(e["preview"].toBool());

    // The preview pane shows the text as the blog will.
    fixture->frame()->router().dispatch(Cmd::ViewPreview);
    QVERIFY(fixture->frame()->preview());
    QCOMPARE(fixture->frame()->preview()->syntax(), BlogSyntax::Markdown);
}

void TestHatenaDialogs::recentEntriesPageAndOpenTheSource()
{
    const StoredAccount account = storedAccount();
    // 25 entries, the oldest a draft, on pages of 7: the list follows the feed's next pages.
    server.control({{"page_size", 7}, {"now", "2026-12-01T10:00:00+09:00"}, {"tick", 60}});
    NetworkTransport transport;
    const std::unique_ptr<BlogClient> client = BlogClient::make(account.account(Key), transport);
    QString draftId;
    for (int i = 0; i < 25; ++i) {
        BlogPost p;
        p.title = QStringLiteral("記事 %1").arg(i);
        p.body = i == 0 ? QStringLiteral("**強調**\n次の行") : QStringLiteral("本文");
        p.status = i == 0 ? PostStatus::Draft : PostStatus::Publish;
        const BlogResult<BlogPost> made = client->publish(p);
        QVERIFY2(made.ok(), qPrintable(blogErrorText(made.error)));
        if (i == 0)
            draftId = made.value.id;
    }
    QVERIFY(fixture->start());
    PublishController* publisher = publishController(fixture->frame());
    publisher->passwords().keepForRun(account.passwordKey(), Key);
    answerNext<RecentPostsDlg>([&](RecentPostsDlg* d) {
        // Whole pages of the server's own size, as many as make up the dialog's page.
        QTRY_COMPARE_WITH_TIMEOUT(d->list->count(), 21, 20000);
        QPushButton* more = d->controlAs<QPushButton>(ControlIds::RecentMore);
        QTRY_VERIFY_WITH_TIMEOUT(more->isEnabled(), 20000);
        more->click();
        QTRY_COMPARE_WITH_TIMEOUT(d->list->count(), 25, 20000);
        QVERIFY(!more->isEnabled());
        const QString last = d->list->item(24)->text();
        QVERIFY2(last.contains(u'[' + resString(Str::RecentDraft) + u']') &&
                     last.endsWith(QStringLiteral("記事 0")),
                 qPrintable(last));
        QVERIFY(d->list->item(0)->text().contains(u'[' + resString(Str::RecentPublished) + u']'));
        d->list->setCurrentRow(24);
        d->accept();
    });
    QSignalSpy opened(publisher, &PublishController::postOpened);
    fixture->frame()->router().dispatch(Cmd::RecentPosts);
    QVERIFY(opened.wait(30000));
    QVERIFY(opened.front().at(0).toBool());
    // The source as written, not the blog's HTML, in an untitled document tied to the entry.
    QCOMPARE(fixture->pane().text(), QStringLiteral("**強調**\r\n次の行"));
    QVERIFY(fixture->frame()->publisher());
    const PostLink link = publisher->currentLink();
    QCOMPARE(link.postId, draftId);
    QCOMPARE(link.accountId, account.id);
    QCOMPARE(link.status, PostStatus::Draft);
}

void TestHatenaDialogs::aFullFotolifeSaysSo()
{
    const StoredAccount account = storedAccount();
    const QString path = fixture->inFolder(QStringLiteral("entry.txt"));
    writeBytes(fixture->inFolder(QStringLiteral("a.png")), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    writeBytes(path, "Title\r\n<img src=\"a.png\">\r\n");
    server.control({{"fotolife_full", true}});
    QVERIFY(fixture->start({path}));
    PublishController* publisher = publishController(fixture->frame());
    publisher->passwords().keepForRun(account.passwordKey(), Key);
    QSignalSpy finished(publisher, &PublishController::publishFinished);
    QString message;
    answerNext<PublishDlg>([&](PublishDlg* d) {
        QTRY_COMPARE_WITH_TIMEOUT(d->controlText(ControlIds::PublishCategoryStatus), QString(), 20000);
        d->accept();
        answerNext<QMessageBox>(QMessageBox::Ok, &message);
    });
    fixture->frame()->router().dispatch(Cmd::Publish);
    QVERIFY(finished.wait(30000));
    QVERIFY(!finished.front().at(0).toBool());
    QVERIFY2(message.contains(resString(Str::HatenaDiskFull)), qPrintable(message));
    QVERIFY(server.entries().isEmpty());
}

QTEST_MAIN(TestHatenaDialogs)
#include "tst_hatena_dialogs.moc"
