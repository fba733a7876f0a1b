// The Hatena Blog client through the real network transport, against the stand-in server of
// tests/support/hatena_server.py on 127.0.0.1, started once for this program. A member signs
// in with their own ID and key; the endpoint carries the owner's ID.
#include "core/publish/HatenaClient.h"
#include "core/res/Strings.h"
#include "shell/publish/NetworkTransport.h"
#include "support/HatenaServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using HatenaAtom::AtomEntry;

namespace {
// The member's key; the server is started with it, and client() uses it by default.
const QString Key = QStringLiteral("member-key");

QDateTime jst(int y, int mo, int d, int h, int mi)
{
    // A fixed offset of 9 × 3600 seconds, so stored times come back with a "+09:00" suffix.
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::OffsetFromUTC, 9 * 3600);
}

QByteArray png()
{
    // A fixed 29-byte picture payload. The length is given explicitly because the literal holds
    // zero bytes, which would otherwise end it.
    return QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0", 29);
}
} // namespace

class TestHatena : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void loginReadsTheServiceDocument();
    void updateKeepsWhatTheBlogHas();
    void scheduledUntilTheClockPasses();
    void pagingFollowsNext();
    void thePostModelMapsOntoEntries();
    void deletedEntry();
    void refusals_data();
    void refusals();
    void wrongKeyAndBasic();
    void fotolife();
    void unusualNamespaceStyle();
    void slowOrSilentServer();
    void aCreateWhoseAnswerIsLostGoesOnce();

private:
    // Each call makes a new transport with the given timeout, so one test can use clients with
    // different limits.
    std::unique_ptr<HatenaClient> client(const QString& key = Key, int timeoutMs = 20000);
    void control(const QJsonObject& order);
    QJsonObject state();
    QJsonObject onlyEntry();

    TestSupport::HatenaServer server;
    QString base;
    // Every transport stays alive until the test object is destroyed, longer than any client made
    // on it; fotolife also reaches the last one directly.
    std::vector<std::unique_ptr<NetworkTransport>> transports;
};

void TestHatena::initTestCase()
{
    // Two users and one blog owned by "owner", with "member" allowed to post to it, and the feed
    // cut into pages of 7. A non-empty return says why the server did not start.
    const QString why = server.start(
        QStringLiteral(KUMORIAL_PYTHON), QStringLiteral(KUMORIAL_HATENA_SERVER),
        {"--user", "owner:owner-key", "--user", "member:" + Key, "--blog", "owner/example.hatenablog.com",
         "--member", "example.hatenablog.com:member", "--page-size", "7", "--deadline", "600"});
    QVERIFY2(why.isEmpty(), qPrintable(why));
    base = server.address();
}

void TestHatena::cleanupTestCase()
{
    server.stop();
}

void TestHatena::init()
{
    // Runs before every test, so each one starts with a reset server, the member's key restored,
    // the plain XML style, and Basic allowed over HTTP.
    control({{"reset", true},
             {"now", "2026-12-01T10:00:00+09:00"},
             {"tick", 60},
             {"users", QJsonObject{{"member", Key}}},
             {"xml_style", "root"},
             {"refuse_basic_on_http", false}});
}

std::unique_ptr<HatenaClient> TestHatena::client(const QString& key, int timeoutMs)
{
    transports.push_back(
        std::make_unique<NetworkTransport>(NetworkTransport::Limits{timeoutMs, 16 << 20, 5}));
    BlogAccount a;
    a.kind = BlogKind::Hatena;
    // The endpoint is on the owner's blog while the login is the member's own name and key.
    a.site = QUrl(base + "/owner/example.hatenablog.com/atom");
    a.user = QStringLiteral("member");
    a.password = key;
    std::unique_ptr<BlogClient> made = BlogClient::make(a, *transports.back());
    // make chooses the client by the account's kind; the cast checks that this kind gave a
    // HatenaClient.
    auto* hatena = dynamic_cast<HatenaClient*>(made.get());
    if (!hatena)
        qFatal("BlogKind::Hatena did not make a HatenaClient");
    // Ownership is released only after the cast has succeeded, then taken again as the concrete
    // type, so the object is owned by exactly one pointer throughout.
    made.release();
    std::unique_ptr<HatenaClient> c(hatena);
    return c;
}

void TestHatena::control(const QJsonObject& order)
{
    server.control(order);
}

QJsonObject TestHatena::state()
{
    return server.state();
}

QJsonObject TestHatena::onlyEntry()
{
    const QJsonArray entries = state().value("entries").toArray();
    // Ends the run outright, since every caller goes on to read fields of the single entry.
    if (entries.size() != 1)
        qFatal("the server holds %d entries", int(entries.size()));
    return entries.first().toObject();
}

void TestHatena::loginReadsTheServiceDocument()
{
    auto c = client();
    const BlogResult<BlogInfo> info = c->login();
    QVERIFY2(info.ok(), qPrintable(HatenaClient::errorText(info.error)));
    QCOMPARE(info.value.name, QStringLiteral("クモリアルの試験ブログ"));
    QCOMPARE(info.value.url.toString(), QStringLiteral("http://example.hatenablog.com/"));
    const BlogResult<std::vector<BlogCategory>> none = c->categories();
    QVERIFY2(none.ok(), qPrintable(HatenaClient::errorText(none.error)));
    QVERIFY(none.value.empty());
}

void TestHatena::updateKeepsWhatTheBlogHas()
{
    auto c = client();
    // An entry with what the post model does not hold: its date and its custom URL.
    AtomEntry first;
    first.title = QStringLiteral("下書き");
    first.content = QStringLiteral("一行目\n<b>二行目</b>");
    first.categories = {QStringLiteral("日記"), QStringLiteral("技術")};
    first.draft = true;
    first.updated = jst(2026, 11, 30, 8, 0);
    first.customUrl = QStringLiteral("my-first");
    const BlogResult<AtomEntry> made = c->create(first);
    QVERIFY2(made.ok(), qPrintable(HatenaClient::errorText(made.error)));
    // The edit address ends in the last '-'-separated part of the id, which must be at least 19
    // characters long.
    QVERIFY(
        made.value.editUrl.path().endsWith(QStringLiteral("/atom/entry/") + made.value.id.section(u'-', -1)));
    QVERIFY2(made.value.id.section(u'-', -1).size() >= 19, qPrintable(made.value.id));
    // Learned from the blog while creating; the server's default mode is markdown.
    QCOMPARE(c->syntax(), HatenaAtom::Syntax::Markdown);

    // The writer opens it, changes the text and keeps it a draft.
    BlogResult<BlogPost> opened = c->post(HatenaClient::postOf(made.value).id);
    QVERIFY2(opened.ok(), qPrintable(HatenaClient::errorText(opened.error)));
    QCOMPARE(opened.value.categories, first.categories);
    QCOMPARE(opened.value.body, first.content);
    BlogPost edit = opened.value;
    edit.title = QStringLiteral("書き直し");
    // The status stays Draft, so publish only updates the entry.
    const BlogResult<BlogPost> saved = c->publish(edit);
    QVERIFY2(saved.ok(), qPrintable(HatenaClient::errorText(saved.error)));
    QCOMPARE(saved.value.status, PostStatus::Draft);
    QJsonObject stored = onlyEntry();
    QCOMPARE(stored.value("title").toString(), QStringLiteral("書き直し"));
    QCOMPARE(stored.value("categories").toArray(), QJsonArray({"日記", "技術"}));
    // The update must keep the entry's time and custom URL even though the post model carries
    // neither of them.
    QCOMPARE(stored.value("updated").toString(), QStringLiteral("2026-11-30T08:00:00+09:00"));
    QCOMPARE(stored.value("custom_url").toString(), QStringLiteral("my-first"));
    QCOMPARE(stored.value("draft").toBool(), true);

    // Then publishes it.
    edit = saved.value;
    edit.status = PostStatus::Publish;
    const BlogResult<BlogPost> published = c->publish(edit);
    QVERIFY2(published.ok(), qPrintable(HatenaClient::errorText(published.error)));
    QCOMPARE(published.value.status, PostStatus::Publish);
    // Once published, the link is built from the custom URL.
    QCOMPARE(published.value.link, QStringLiteral("http://example.hatenablog.com/entry/my-first"));
    stored = onlyEntry();
    QCOMPARE(stored.value("draft").toBool(), false);
    QCOMPARE(stored.value("categories").toArray(), QJsonArray({"日記", "技術"}));
    QCOMPARE(stored.value("content").toString(), first.content);
    QCOMPARE(stored.value("author").toString(), QStringLiteral("member"));
    const BlogResult<std::vector<BlogCategory>> cats = c->categories();
    QVERIFY(cats.ok());
    // Both categories of the entry now show up in the blog's category list.
    QCOMPARE(cats.value.size(), std::size_t(2));
}

void TestHatena::scheduledUntilTheClockPasses()
{
    auto c = client();
    AtomEntry later;
    later.title = QStringLiteral("予約");
    later.content = QStringLiteral("明日の朝");
    later.draft = true;
    later.scheduled = true;
    later.updated = jst(2026, 12, 2, 7, 0);
    const BlogResult<AtomEntry> made = c->create(later);
    QVERIFY2(made.ok(), qPrintable(HatenaClient::errorText(made.error)));
    // A scheduled entry is both a draft and scheduled.
    QVERIFY(made.value.draft && made.value.scheduled);

    // An edit of the text keeps the schedule and its time.
    BlogPost post = HatenaClient::postOf(made.value);
    post.body = QStringLiteral("明日の朝、七時に");
    const BlogResult<BlogPost> saved = c->publish(post);
    QVERIFY2(saved.ok(), qPrintable(HatenaClient::errorText(saved.error)));
    QJsonObject stored = onlyEntry();
    QCOMPARE(stored.value("scheduled").toBool(), true);
    // Editing the text must not clear the schedule or move its time.
    QCOMPARE(stored.value("updated").toString(), QStringLiteral("2026-12-02T07:00:00+09:00"));

    // The server clock is moved 30 seconds past the scheduled time, so reading the entry again
    // shows it published.
    control({{"now", "2026-12-02T07:00:30+09:00"}});
    const BlogResult<AtomEntry> now = c->entry(made.value.editUrl);
    QVERIFY2(now.ok(), qPrintable(HatenaClient::errorText(now.error)));
    QVERIFY(!now.value.draft);
    QVERIFY(!now.value.scheduled);
    QCOMPARE(now.value.content, QStringLiteral("明日の朝、七時に"));
}

void TestHatena::pagingFollowsNext()
{
    auto c = client();
    for (int i = 0; i < 25; ++i) {
        BlogPost p;
        p.title = QStringLiteral("記事 %1").arg(i);
        // Posts 0, 5, 10, 15 and 20 are drafts.
        p.status = i % 5 == 0 ? PostStatus::Draft : PostStatus::Publish;
        const BlogResult<BlogPost> made = c->publish(p);
        QVERIFY2(made.ok(), qPrintable(HatenaClient::errorText(made.error)));
    }
    // Only requests after this point are counted.
    const qsizetype before = state().value("requests").toArray().size();
    const BlogResult<std::vector<BlogPost>> all = c->recentPosts(100);
    QVERIFY2(all.ok(), qPrintable(HatenaClient::errorText(all.error)));
    QCOMPARE(all.value.size(), std::size_t(25));
    for (int i = 0; i < 25; ++i) {
        // Newest first: index 0 is post 24, and it is a draft because 24 − 0 is not a multiple of
        // 5 but 24 − 4 is.
        QCOMPARE(all.value[std::size_t(i)].title, QStringLiteral("記事 %1").arg(24 - i));
        QCOMPARE(all.value[std::size_t(i)].isDraft(), (24 - i) % 5 == 0);
    }
    QJsonArray requests = state().value("requests").toArray();
    int pages = 0;
    for (qsizetype i = before; i < requests.size(); ++i)
        pages += requests[i].toObject().value("path").toString().contains(u"/atom/entry") ? 1 : 0;
    // 25 entries at 7 a page are read as 7, 7, 7 and 4.
    QCOMPARE(pages, 4); // 7 a page

    // Fewer wanted: no page beyond them is read.
    const qsizetype again = state().value("requests").toArray().size();
    const BlogResult<std::vector<BlogPost>> ten = c->recentPosts(10);
    QVERIFY(ten.ok());
    QCOMPARE(ten.value.size(), std::size_t(10));
    requests = state().value("requests").toArray();
    pages = 0;
    for (qsizetype i = again; i < requests.size(); ++i)
        pages += requests[i].toObject().value("path").toString().contains(u"/atom/entry") ? 1 : 0;
    // Two pages give 14 entries, enough for 10, so a third is never requested.
    QCOMPARE(pages, 2);
}

void TestHatena::thePostModelMapsOntoEntries()
{
    auto c = client();
    // A post scheduled through the model: a draft with the schedule flag, at its date.
    BlogPost post;
    post.title = QStringLiteral("予約の記事");
    post.body = QStringLiteral("本文");
    post.status = PostStatus::Scheduled;
    post.date = jst(2026, 12, 3, 7, 0);
    post.slug = QStringLiteral("my-scheduled");
    const BlogResult<BlogPost> made = c->publish(post);
    QVERIFY2(made.ok(), qPrintable(HatenaClient::errorText(made.error)));
    // The status and date must come back unchanged, and the edit address equals the post's id.
    QCOMPARE(made.value.status, PostStatus::Scheduled);
    QCOMPARE(made.value.date, post.date);
    QCOMPARE(made.value.editAddress.toString(), made.value.id);
    QJsonObject stored = onlyEntry();
    QVERIFY(stored.value("draft").toBool() && stored.value("scheduled").toBool());
    QCOMPARE(stored.value("custom_url").toString(), QStringLiteral("my-scheduled"));
    // Made a draft again: the schedule ends, the date and address part stay.
    BlogPost draft = made.value;
    draft.status = PostStatus::Draft;
    QVERIFY(c->publish(draft).ok());
    stored = onlyEntry();
    // Draft clears the schedule flag but keeps the entry a draft with its custom URL.
    QVERIFY(stored.value("draft").toBool() && !stored.value("scheduled").toBool());
    QCOMPARE(stored.value("custom_url").toString(), QStringLiteral("my-scheduled"));

    // Pages as the feed cuts them, the next one by the address the feed gave.
    for (int i = 0; i < 8; ++i) {
        BlogPost p;
        p.title = QStringLiteral("頁 %1").arg(i);
        p.status = PostStatus::Publish;
        QVERIFY(c->publish(p).ok());
    }
    // With 9 entries on the blog, the first page holds 7 and has a next address, and the second
    // holds 2 and has none. The scheduled post, the oldest, comes last.
    const BlogResult<PostPage> first = c->listPosts({7, {}, {}});
    QVERIFY2(first.ok(), qPrintable(HatenaClient::errorText(first.error)));
    QCOMPARE(first.value.posts.size(), std::size_t(7));
    QVERIFY(!first.value.next.isEmpty());
    const BlogResult<PostPage> second = c->listPosts({7, first.value.next, {}});
    QVERIFY(second.ok());
    QCOMPARE(second.value.posts.size(), std::size_t(2));
    QVERIFY(second.value.next.isEmpty());
    QCOMPARE(second.value.posts.back().title, QStringLiteral("予約の記事"));
}

void TestHatena::deletedEntry()
{
    auto c = client();
    BlogPost p;
    p.title = QStringLiteral("消える記事");
    p.status = PostStatus::Publish;
    const BlogResult<BlogPost> made = c->publish(p);
    QVERIFY2(made.ok(), qPrintable(HatenaClient::errorText(made.error)));
    // The entry is removed through its id taken as a URL, and the server must then hold none.
    QVERIFY(!c->remove(QUrl(made.value.id)).failed());
    QVERIFY(state().value("entries").toArray().isEmpty());

    BlogPost update = made.value;
    update.body = QStringLiteral("書き足し");
    const BlogResult<BlogPost> lost = c->publish(update);
    // Updating a removed post must fail as not found with status 404, not create a new post in its
    // place.
    QCOMPARE(lost.error.kind, BlogError::PostNotFound);
    QCOMPARE(lost.error.httpStatus, 404);
    QVERIFY(HatenaClient::errorText(lost.error).startsWith(resString(Str::HatenaEntryNotFound)));
    // Nothing was made in its place.
    QVERIFY(state().value("entries").toArray().isEmpty());
}

void TestHatena::refusals_data()
{
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("message");
    QTest::addColumn<QString>("said");
    // The blog's empty HTML 400 leaves the detail empty, while the 500 row's detail is the status
    // line.
    QTest::newRow("the blog's empty HTML box") << QJsonObject{{"kind", "html400"}, {"method", "POST"}} << 400
                                               << int(Str::HatenaBadRequest) << QString();
    QTest::newRow("a server failure")
        << QJsonObject{{"kind", "500"}, {"method", "POST"}} << 500 << int(Str::HatenaServerError)
        << QStringLiteral("500 Internal Server Error");
}

void TestHatena::refusals()
{
    QFETCH(QJsonObject, fault);
    QFETCH(int, status);
    QFETCH(int, message);
    QFETCH(QString, said);
    auto c = client();
    // The fault hits only POST requests, so the create fails.
    control({{"fault", fault}});
    BlogPost p;
    p.title = QStringLiteral("断られる");
    const BlogResult<BlogPost> r = c->publish(p);
    QVERIFY(!r.ok());
    QCOMPARE(r.error.httpStatus, status);
    QCOMPARE(r.error.detail, said);
    const QString text = HatenaClient::errorText(r.error);
    QVERIFY2(text.startsWith(resString(message)), qPrintable(text));
    QVERIFY(state().value("entries").toArray().isEmpty());

    // A 400 of the blog's own says why in its HTML.
    AtomEntry bad;
    // A custom URL containing spaces is refused by the blog itself, and the HTML reason must reach
    // the detail.
    bad.title = QStringLiteral("t");
    bad.customUrl = QStringLiteral("空白 のある URL");
    const BlogResult<AtomEntry> refused = c->create(bad);
    QCOMPARE(refused.error.httpStatus, 400);
    QVERIFY2(refused.error.detail.contains(QStringLiteral("custom URL")), qPrintable(refused.error.detail));
}

void TestHatena::wrongKeyAndBasic()
{
    // A client with the wrong key must fail login as WrongPassword with 401.
    const BlogResult<BlogInfo> wrong = client(QStringLiteral("not-the-key"))->login();
    QCOMPARE(wrong.error.kind, BlogError::WrongPassword);
    QCOMPARE(wrong.error.httpStatus, 401);
    QVERIFY(HatenaClient::errorText(wrong.error).startsWith(resString(Str::HatenaUnauthorized)));

    auto c = client();
    QVERIFY(c->login().ok());
    // The key was issued anew on the blog: the next call is refused.
    control({{"users", QJsonObject{{"member", "a-new-key"}}}});
    QCOMPARE(c->categories().error.httpStatus, 401);
    control({{"users", QJsonObject{{"member", Key}}}});

    // Switched to Basic, the client must log in again, and the server's request log records Basic
    // auth.
    c->setAuth(HatenaClient::Auth::Basic);
    const BlogResult<BlogInfo> basic = c->login();
    QVERIFY2(basic.ok(), qPrintable(HatenaClient::errorText(basic.error)));
    QCOMPARE(state().value("requests").toArray().last().toObject().value("auth").toString(),
             QStringLiteral("basic"));
    // Once the server refuses Basic over HTTP, the same login fails with 401.
    control({{"refuse_basic_on_http", true}});
    QCOMPARE(c->login().error.httpStatus, 401);
}

void TestHatena::fotolife()
{
    auto c = client();
    // Fotolife takes WSSE alone, whatever the blog's calls use.
    c->setAuth(HatenaClient::Auth::Basic);
    const BlogMedia picture{QStringLiteral("猫.png"), "image/png", png()};
    const BlogResult<Fotolife::Picture> up = c->uploadPicture(picture);
    QVERIFY2(up.ok(), qPrintable(HatenaClient::errorText(up.error)));
    // The picture's syntax is f:id:member: followed by 14 digits and "p:image".
    QVERIFY2(
        QRegularExpression(QStringLiteral("^f:id:member:\\d{14}p:image$")).match(up.value.syntax).hasMatch(),
        qPrintable(up.value.syntax));
    // In Markdown the picture markup is its syntax in square brackets.
    QCOMPARE(Fotolife::markup(HatenaAtom::Syntax::Markdown, up.value, {}), u'[' + up.value.syntax + u']');
    const QJsonArray pictures = state().value("pictures").toArray();
    QCOMPARE(pictures.size(), 1);
    QCOMPARE(pictures[0].toObject().value("folder").toString(), QStringLiteral("Hatena Blog"));
    QCOMPARE(pictures[0].toObject().value("title").toString(), QStringLiteral("猫.png"));
    // The upload used WSSE although the client was set to Basic.
    QCOMPARE(state().value("requests").toArray().last().toObject().value("auth").toString(),
             QStringLiteral("wsse"));

    // The address given is the picture itself.
    const BlogResult<BlogMediaItem> address = c->uploadMedia(picture);
    QVERIFY2(address.ok(), qPrintable(HatenaClient::errorText(address.error)));
    HttpRequest get;
    get.url = QUrl(address.value.url);
    QCOMPARE(transports.back()->send(get).body, png());

    const BlogResult<Fotolife::Picture> notPng =
        c->uploadPicture({QStringLiteral("x.png"), "image/png", "GIF89a"});
    QVERIFY(HatenaClient::errorText(notPng.error).startsWith(resString(Str::HatenaPictureRefused)));

    control({{"fotolife_full", true}});
    const BlogResult<Fotolife::Picture> full = c->uploadPicture(picture);
    // A full store gives the client's disk-full code and its message.
    QCOMPARE(full.error.code, HatenaClient::diskFullCode());
    QVERIFY(HatenaClient::errorText(full.error).startsWith(resString(Str::HatenaDiskFull)));
}

void TestHatena::unusualNamespaceStyle()
{
    // Prefixes of the server's own choosing, declared on each element.
    control({{"xml_style", "scattered"}, {"mode", "hatena"}});
    auto c = client();
    QVERIFY(c->login().ok());
    BlogPost p;
    p.title = QStringLiteral("記法");
    p.body = QStringLiteral("*見出し");
    p.categories = {QStringLiteral("日記")};
    const BlogResult<BlogPost> made = c->publish(p);
    QVERIFY2(made.ok(), qPrintable(HatenaClient::errorText(made.error)));
    // The syntax is learned from the server's mode, here hatena rather than Markdown.
    QCOMPARE(c->syntax(), HatenaAtom::Syntax::Hatena);
    const BlogResult<std::vector<BlogPost>> list = c->recentPosts(5);
    QVERIFY(list.ok());
    QCOMPARE(list.value.size(), std::size_t(1));
    QCOMPARE(list.value.front().categories, p.categories);
    QCOMPARE(list.value.front().body, p.body);
    const BlogResult<std::vector<BlogCategory>> cats = c->categories();
    QVERIFY(cats.ok());
    QCOMPARE(cats.value.size(), std::size_t(1));
    // Puts the server back in markdown mode for later tests; init's order does not name a mode.
    control({{"mode", "markdown"}});
}

void TestHatena::slowOrSilentServer()
{
    // A 1-second timeout against a 3-second delay on GET must give Timeout.
    auto c = client(Key, 1000);
    control({{"fault", QJsonObject{{"kind", "delay"}, {"seconds", 3}, {"method", "GET"}}}});
    const BlogResult<BlogInfo> late = c->login();
    QCOMPARE(late.error.kind, BlogError::Timeout);

    // Closed without an answer, however often it is asked.
    control({{"fault", QJsonObject{{"kind", "drop"}, {"method", "GET"}, {"times", 5}}}});
    // A new client with the default timeout, so only the dropped connection makes it fail. Status
    // 0 means no HTTP answer arrived, yet the error still has a text.
    const BlogResult<BlogInfo> dropped = client()->login();
    QVERIFY(dropped.error.failed());
    QCOMPARE(dropped.error.httpStatus, 0);
    QVERIFY(!HatenaClient::errorText(dropped.error).isEmpty());
}

void TestHatena::aCreateWhoseAnswerIsLostGoesOnce()
{
    auto c = client();
    // Discovery is done first, so the fault below hits only the entry POST.
    QVERIFY(!c->discover().failed());
    // The server keeps the entry and closes the connection before it answers.
    control({{"fault", QJsonObject{{"kind", "store-and-drop"}, {"method", "POST"}, {"path", "/entry"}}}});
    BlogPost post;
    post.title = QStringLiteral("一度だけ");
    post.body = QStringLiteral("本文");
    post.status = PostStatus::Publish;
    const BlogResult<BlogPost> sent = c->publish(post);
    // Neither success nor a plain failure: it may stand on the blog, and it does.
    QCOMPARE(sent.error.kind, BlogError::OutcomeUnknown);
    QCOMPARE(state().value("entries").toArray().size(), 1);
    int posts = 0;
    // Exactly one POST in the server's request log shows the create was not sent again after its
    // answer was lost.
    for (const QJsonValue r : state().value("requests").toArray())
        posts += r.toObject().value("method") == QStringLiteral("POST") ? 1 : 0;
    QCOMPARE(posts, 1);
}

QTEST_GUILESS_MAIN(TestHatena)
#include "tst_hatena.moc"
