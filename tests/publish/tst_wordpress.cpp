// Both blog clients against a real WordPress on 127.0.0.1, started by with_wordpress.sh,
// which passes its address and an application password in the environment.
#include "core/publish/BlogClient.h"
#include "core/publish/Web.h"
#include "shell/publish/BlogWorker.h"
#include "shell/publish/NetworkTransport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTest>

// Registers both enums with Qt's metatype system, so QTest data columns and QFETCH can carry them.
Q_DECLARE_METATYPE(BlogKind)
Q_DECLARE_METATYPE(PostStatus)

namespace {
// An unset variable comes back as an empty string, which initTestCase checks for the URL and
// application password.
QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

// Every client in these tests is built here, so each one talks to the same blog as the same user
// and differs only in which API it speaks.
BlogAccount account(BlogKind kind)
{
    BlogAccount a;
    a.kind = kind;
    a.site = QUrl(env("WP_URL"));
    a.user = env("WP_USER");
    a.password = env("WP_APP_PASSWORD");
    return a;
}

// Tests write through one API and read back through the other, which shows that a change reached
// the blog itself and is not only what the writing client remembers.
BlogKind other(BlogKind kind)
{
    return kind == BlogKind::WordPress ? BlogKind::XmlRpc : BlogKind::WordPress;
}

// The label is mixed into row names, titles, slugs and file names, so the rows for the two APIs
// neither collide with nor find each other's posts and tags.
const char* nameOf(BlogKind kind)
{
    return kind == BlogKind::WordPress ? "REST" : "XML-RPC";
}

// Switches an API off in the test's WordPress while it lives.
class Switch {
public:
    // The file's existence in the WP_RUN directory, for the object's lifetime, is what does the
    // switching. If the file cannot be made, qFatal aborts the whole run, because every check that
    // follows would be meaningless.
    explicit Switch(const QString& name) : path(QDir(env("WP_RUN")).filePath(name))
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(path));
    }
    // Removing the file in the destructor turns the API back on even when a failed QCOMPARE
    // returns early from the enclosing test.
    ~Switch() { QFile::remove(path); }

private:
    QString path;
};
} // namespace

// Most test slots get their rows from kinds_data, one row per API. The others build their own rows
// or, like the tag cleanup test, run once.
class TestWordPress : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void kinds_data();
    void login_data() { kinds_data(); }
    void login();
    void draftThenPublishThenUpdate_data() { kinds_data(); }
    void draftThenPublishThenUpdate();
    void textComesBackThroughTheOtherApi_data();
    void textComesBackThroughTheOtherApi();
    void recentList_data() { kinds_data(); }
    void recentList();
    void failuresSayWhatWentWrong_data() { kinds_data(); }
    void failuresSayWhatWentWrong();
    void statusAndDateSurviveAnUpdate_data();
    void statusAndDateSurviveAnUpdate();
    void slugExcerptAndFeaturedPicture_data() { kinds_data(); }
    void slugExcerptAndFeaturedPicture();
    void newCategoriesAreMade_data() { kinds_data(); }
    void newCategoriesAreMade();
    void postsComeAPageAtATime_data() { kinds_data(); }
    void postsComeAPageAtATime();
    void tagsMadeForARefusedPostAreRemoved();
    void theBlogIsToldApartFromItsAccount_data() { kinds_data(); }
    void theBlogIsToldApartFromItsAccount();
    void pictureGoesUpOnceWithItsProgress_data() { kinds_data(); }
    void pictureGoesUpOnceWithItsProgress();

private:
    // The same transport serves every client the tests make and also the raw HTTP requests that
    // check the blog's state without going through a client.
    NetworkTransport transport{NetworkTransport::Limits{20000, 16 * 1024 * 1024, 5}};
};

// Stops the run before any test makes a client from an empty URL or password, which would
// otherwise show up as confusing connection failures.
void TestWordPress::initTestCase()
{
    if (env("WP_URL").isEmpty() || env("WP_APP_PASSWORD").isEmpty())
        QFAIL("run through with_wordpress.sh: WP_URL and WP_APP_PASSWORD are not set");
}

// One column and two rows; every _data slot that only varies the API forwards here.
void TestWordPress::kinds_data()
{
    QTest::addColumn<BlogKind>("kind");
    QTest::newRow("REST") << BlogKind::WordPress;
    QTest::newRow("XML-RPC") << BlogKind::XmlRpc;
}

// The blog name and the two category names must match the blog the script set up. The failure
// message lists the category names actually received.
void TestWordPress::login()
{
    QFETCH(BlogKind, kind);
    auto client = BlogClient::make(account(kind), transport);
    const BlogResult<BlogInfo> info = client->login();
    QVERIFY2(info.ok(), qPrintable(blogErrorText(info.error)));
    QCOMPARE(info.value.name, QStringLiteral("クモリアル試験"));
    const BlogResult<std::vector<BlogCategory>> cats = client->categories();
    QVERIFY2(cats.ok(), qPrintable(blogErrorText(cats.error)));
    QStringList names;
    for (const BlogCategory& c : cats.value)
        names.append(c.name);
    QVERIFY2(names.contains(QStringLiteral("日記")) && names.contains(QStringLiteral("技術")),
             qPrintable(names.join(u',')));
}

// A post is made as a draft through one API, read through the other, published, and then fully
// rewritten. Throughout, its id must stay the same.
void TestWordPress::draftThenPublishThenUpdate()
{
    QFETCH(BlogKind, kind);
    auto client = BlogClient::make(account(kind), transport);
    auto reader = BlogClient::make(account(other(kind)), transport);
    // A tag unique to this API's row, so the publish has to create it on the blog as well as use
    // the existing one.
    const QString tag = QStringLiteral("新しいタグ ") + QLatin1String(nameOf(kind));

    BlogPost post;
    post.title = QStringLiteral("下書きから公開 ") + QLatin1String(nameOf(kind));
    post.body = QStringLiteral("一行目\n二行目");
    post.categories = QStringList{QStringLiteral("日記"), QStringLiteral("技術")};
    post.tags = QStringList{QStringLiteral("猫"), tag};
    post.status = PostStatus::Draft;
    const BlogResult<BlogPost> draft = client->publish(post);
    QVERIFY2(draft.ok(), qPrintable(blogErrorText(draft.error)));
    QVERIFY(!draft.value.id.isEmpty());
    QCOMPARE(draft.value.status, PostStatus::Draft);

    // Read through the other API: categories and tags, the new tag made on the way.
    BlogResult<BlogPost> seen = reader->post(draft.value.id);
    QVERIFY2(seen.ok(), qPrintable(blogErrorText(seen.error)));
    QCOMPARE(seen.value.status, PostStatus::Draft);
    // Compared as sets, because the order in which either API returns categories and tags is not
    // relied on.
    QCOMPARE(QSet<QString>(seen.value.categories.begin(), seen.value.categories.end()),
             QSet<QString>(post.categories.begin(), post.categories.end()));
    QCOMPARE(QSet<QString>(seen.value.tags.begin(), seen.value.tags.end()),
             QSet<QString>(post.tags.begin(), post.tags.end()));

    // Publish the same post: it is updated, not made again.
    post.id = draft.value.id;
    post.status = PostStatus::Publish;
    const BlogResult<BlogPost> published = client->publish(post);
    QVERIFY2(published.ok(), qPrintable(blogErrorText(published.error)));
    // The same id coming back shows that setting post.id makes publish update the draft instead of
    // creating a second post.
    QCOMPARE(published.value.id, draft.value.id);
    QCOMPARE(published.value.status, PostStatus::Publish);
    QVERIFY(!published.value.link.isEmpty());
    QVERIFY(published.value.modified.isValid());

    // A whole update: a new title and body, one tag and one category taken away.
    post.title += QStringLiteral(" (改)");
    post.body = QStringLiteral("書き直した本文");
    post.tags = QStringList{tag};
    post.categories = QStringList{QStringLiteral("技術")};
    const BlogResult<BlogPost> updated = client->publish(post);
    QVERIFY2(updated.ok(), qPrintable(blogErrorText(updated.error)));
    QCOMPARE(updated.value.id, draft.value.id);
    seen = reader->post(draft.value.id);
    QVERIFY2(seen.ok(), qPrintable(blogErrorText(seen.error)));
    QCOMPARE(seen.value.title, post.title);
    QCOMPARE(seen.value.body, post.body);
    // Plain list comparison works here only because each list now has a single entry.
    QCOMPARE(seen.value.tags, post.tags);
    QCOMPARE(seen.value.categories, post.categories);
    QCOMPARE(seen.value.status, PostStatus::Publish);
    // The modified time may be equal when both writes land within the same stored time, hence the
    // use of greater-or-equal.
    QVERIFY(seen.value.modified >= published.value.modified);

    // The title prefix is matched rather than the full title, since the title gained a suffix.
    // Exactly one match among the 50 most recent shows that the three publishes made one post.
    const BlogResult<std::vector<BlogPost>> recent = reader->recentPosts(50);
    QVERIFY2(recent.ok(), qPrintable(blogErrorText(recent.error)));
    const auto copies = std::count_if(recent.value.begin(), recent.value.end(), [&](const BlogPost& p) {
        return p.title.startsWith(QStringLiteral("下書きから公開 ") + QLatin1String(nameOf(kind)));
    });
    QCOMPARE(copies, 1);
}

// Each row gives the API that writes. The document text holds CRLF line ends, a blank line,
// tag-like text and a literal entity, all of which must survive both conversions and both APIs.
void TestWordPress::textComesBackThroughTheOtherApi_data()
{
    QTest::addColumn<BlogKind>("kind");
    QTest::addColumn<QString>("document");
    const QString text = QStringLiteral("〜 － ① 髙 😀 < & \"引用\"");
    const QString lines = text + QStringLiteral("\r\n二行目 <b>太字</b>\r\n\r\n&amp; のまま\r\n");
    QTest::newRow("REST, read by XML-RPC") << BlogKind::WordPress << lines;
    // A CR on its own survives only on the way in through XML-RPC: WordPress's XML-RPC
    // answers write it literally, and XML reads a literal CR as LF.
    QTest::newRow("XML-RPC, read by REST") << BlogKind::XmlRpc << lines + QStringLiteral("孤立した\rCR");
}

void TestWordPress::textComesBackThroughTheOtherApi()
{
    QFETCH(BlogKind, kind);
    QFETCH(QString, document);
    const QString title = QStringLiteral("〜 － ① 髙 😀 < & \"引用\"");
    BlogPost post;
    post.title = title;
    post.body = Web::toBlogText(document);
    const BlogResult<BlogPost> sent = BlogClient::make(account(kind), transport)->publish(post);
    QVERIFY2(sent.ok(), qPrintable(blogErrorText(sent.error)));
    const BlogResult<BlogPost> back = BlogClient::make(account(other(kind)), transport)->post(sent.value.id);
    QVERIFY2(back.ok(), qPrintable(blogErrorText(back.error)));
    QCOMPARE(back.value.title, title);
    QCOMPARE(Web::toDocumentText(back.value.body), document);
}

// No status is set on this post, yet the listing must show it as Draft, so a post left at the
// default status goes up as a draft.
void TestWordPress::recentList()
{
    QFETCH(BlogKind, kind);
    auto client = BlogClient::make(account(kind), transport);
    BlogPost post;
    post.title = QStringLiteral("最近の記事 ") + QLatin1String(nameOf(kind));
    post.body = QStringLiteral("本文");
    const BlogResult<BlogPost> made = client->publish(post);
    QVERIFY2(made.ok(), qPrintable(blogErrorText(made.error)));
    const BlogResult<std::vector<BlogPost>> recent = client->recentPosts(10);
    QVERIFY2(recent.ok(), qPrintable(blogErrorText(recent.error)));
    // Drafts included, with the title as stored. Posts made within the same second have no
    // order among themselves, so the new one is looked for rather than expected first.
    const auto it = std::find_if(recent.value.begin(), recent.value.end(),
                                 [&](const BlogPost& p) { return p.id == made.value.id; });
    QVERIFY(it != recent.value.end());
    QCOMPARE(it->title, post.title);
    QCOMPARE(it->status, PostStatus::Draft);
    QVERIFY(it->modified.isValid());
    // Every listed entry, not only the new one, must carry an id and a title.
    QVERIFY(std::none_of(recent.value.begin(), recent.value.end(),
                         [](const BlogPost& p) { return p.id.isEmpty() || p.title.isEmpty(); }));
}

// Three failures must each map to their own error kind and produce three different messages. Then
// a publish naming an unknown category must be refused before it creates anything.
void TestWordPress::failuresSayWhatWentWrong()
{
    QFETCH(BlogKind, kind);
    BlogAccount wrong = account(kind);
    // A password in application-password form that is not the account's own.
    wrong.password = QStringLiteral("abcd efgh ijkl mnop qrst uvwx");
    const BlogError wrongPassword = BlogClient::make(wrong, transport)->login().error;
    // Over REST, WordPress answers a wrong application password as if none were sent.
    QCOMPARE(wrongPassword.kind,
             kind == BlogKind::XmlRpc ? BlogError::WrongPassword : BlogError::LoginRefused);
    QVERIFY(!wrongPassword.detail.isEmpty());

    // Listening on a system-chosen port and then closing it gives an address where nothing
    // listens, so the connection is refused and the client must report ServerDown.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    BlogAccount down = account(kind);
    down.site = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort()));
    closed.close();
    const BlogError serverDown = BlogClient::make(down, transport)->login().error;
    QCOMPARE(serverDown.kind, BlogError::ServerDown);

    // Declared outside the block so the result outlives the Switch. The block ends before the
    // checks, which puts the API back on before the later logins.
    BlogError apiOff;
    {
        const Switch off(kind == BlogKind::WordPress ? QStringLiteral("rest-off")
                                                     : QStringLiteral("xmlrpc-off"));
        apiOff = BlogClient::make(account(kind), transport)->login().error;
    }
    QCOMPARE(apiOff.kind, BlogError::ApiOff);

    // If two messages are equal, all three are printed, joined by a bar.
    const QStringList texts{blogErrorText(wrongPassword), blogErrorText(serverDown), blogErrorText(apiOff)};
    QVERIFY2(QSet<QString>(texts.begin(), texts.end()).size() == 3, qPrintable(texts.join(u'|')));
    // The wrong-password message must carry the detail the client took from the server.
    QVERIFY(texts[0].contains(wrongPassword.detail));
    for (const QString& t : texts)
        QVERIFY(!t.contains(env("WP_APP_PASSWORD")));
    // Switched on again, the account works.
    QVERIFY(BlogClient::make(account(kind), transport)->login().ok());

    // A category the blog does not have stops the publish before anything is sent.
    auto client = BlogClient::make(account(kind), transport);
    // The post count taken first lets the end of the test show that the refused publish created
    // nothing.
    const BlogResult<std::vector<BlogPost>> before = client->recentPosts(100);
    QVERIFY(before.ok());
    BlogPost post;
    post.title = QStringLiteral("カテゴリなし");
    post.categories = QStringList{QStringLiteral("日記"), QStringLiteral("存在しない")};
    const BlogResult<BlogPost> refused = client->publish(post);
    // The existing category in the list does not let the publish through. The message must name
    // the one the blog lacks.
    QCOMPARE(refused.error.kind, BlogError::NoCategory);
    QVERIFY(blogErrorText(refused.error).contains(QStringLiteral("存在しない")));
    QCOMPARE(client->recentPosts(100).value.size(), before.value.size());
}

// For each API, the four rows cover private, pending, scheduled and public. A negative day count
// dates the post back, a positive one schedules it ahead, and zero leaves the date to the blog.
void TestWordPress::statusAndDateSurviveAnUpdate_data()
{
    QTest::addColumn<BlogKind>("kind");
    QTest::addColumn<PostStatus>("status");
    QTest::addColumn<int>("days"); // from now; 0 for no date
    for (const BlogKind kind : {BlogKind::WordPress, BlogKind::XmlRpc}) {
        const QByteArray api = nameOf(kind);
        QTest::newRow(api + ", private, dated back") << kind << PostStatus::Private << -40;
        QTest::newRow(api + ", pending review") << kind << PostStatus::Pending << 0;
        QTest::newRow(api + ", scheduled") << kind << PostStatus::Scheduled << 12;
        QTest::newRow(api + ", public, dated back") << kind << PostStatus::Publish << -3;
    }
}

// After an update that changes only the body, the other API must still report the original status
// and date. So publish resends both instead of letting the blog fall back to its defaults.
void TestWordPress::statusAndDateSurviveAnUpdate()
{
    QFETCH(BlogKind, kind);
    QFETCH(PostStatus, status);
    QFETCH(int, days);
    auto client = BlogClient::make(account(kind), transport);
    auto reader = BlogClient::make(account(other(kind)), transport);
    BlogPost post;
    // Putting the row's data tag in the title keeps each row's post distinct.
    post.title = QStringLiteral("状態と日付 %1").arg(QLatin1String(QTest::currentDataTag()));
    post.body = QStringLiteral("本文");
    post.status = status;
    // WordPress keeps dates to the second.
    const QDateTime date =
        days == 0 ? QDateTime()
                  : QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC).addDays(days);
    // For example, days = -40 gives the current UTC time in whole seconds minus forty days, so the
    // later QCOMPARE can be exact. When days = 0 the date stays invalid and the date check is
    // skipped.
    post.date = date;
    const BlogResult<BlogPost> made = client->publish(post);
    QVERIFY2(made.ok(), qPrintable(blogErrorText(made.error)));
    QCOMPARE(made.value.status, status);
    // An update carries the status and date back: read through the other API, nothing moved.
    post.id = made.value.id;
    post.body = QStringLiteral("書き直した本文");
    QVERIFY2(client->publish(post).ok(), "the update failed");
    const BlogResult<BlogPost> seen = reader->post(made.value.id);
    QVERIFY2(seen.ok(), qPrintable(blogErrorText(seen.error)));
    QCOMPARE(seen.value.status, status);
    QCOMPARE(seen.value.body, post.body);
    if (date.isValid())
        QCOMPARE(seen.value.date, date);
    // The listing must agree with the single-post read about the status.
    const BlogResult<std::vector<BlogPost>> listed = reader->recentPosts(30);
    QVERIFY(listed.ok());
    const auto it = std::find_if(listed.value.begin(), listed.value.end(),
                                 [&](const BlogPost& p) { return p.id == made.value.id; });
    QVERIFY(it != listed.value.end());
    QCOMPARE(it->status, status);
}

void TestWordPress::slugExcerptAndFeaturedPicture()
{
    QFETCH(BlogKind, kind);
    auto client = BlogClient::make(account(kind), transport);
    auto reader = BlogClient::make(account(other(kind)), transport);
    // A 6 by 4 solid image encoded to PNG in memory; it only has to be a valid picture the blog
    // accepts.
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
    const BlogResult<BlogMediaItem> media =
        client->uploadMedia({QStringLiteral("アイキャッチ.png"), "image/png", png});
    QVERIFY2(media.ok(), qPrintable(blogErrorText(media.error)));
    QVERIFY(!media.value.id.isEmpty());

    // A millisecond timestamp makes the slug new on each run. It is lower-cased because the check
    // below expects it back exactly as sent, and the API label is upper-case.
    const QString slug =
        QStringLiteral("slug-%1-%2").arg(nameOf(kind)).arg(QDateTime::currentMSecsSinceEpoch()).toLower();
    BlogPost post;
    post.title = QStringLiteral("スラッグと抜粋");
    post.body = QStringLiteral("本文");
    post.status = PostStatus::Publish;
    post.slug = slug;
    post.excerpt = QStringLiteral("これは抜粋です");
    post.featuredImage = media.value.id;
    const BlogResult<BlogPost> made = client->publish(post);
    QVERIFY2(made.ok(), qPrintable(blogErrorText(made.error)));
    BlogResult<BlogPost> seen = reader->post(made.value.id);
    QVERIFY2(seen.ok(), qPrintable(blogErrorText(seen.error)));
    QCOMPARE(seen.value.slug, slug);
    QCOMPARE(seen.value.excerpt, post.excerpt);
    QCOMPARE(seen.value.featuredImage, media.value.id);

    // The picture taken away, the rest carried: only the picture goes.
    post.id = made.value.id;
    // On the update, only the featured picture is cleared. Slug and excerpt are sent again
    // unchanged and must stay, while the picture must read back as an empty id.
    post.featuredImage.clear();
    QVERIFY(client->publish(post).ok());
    seen = reader->post(made.value.id);
    QCOMPARE(seen.value.featuredImage, QString());
    QCOMPARE(seen.value.slug, slug);
    QCOMPARE(seen.value.excerpt, post.excerpt);
}

// The millisecond timestamp makes the category name new on every run, so createCategory really
// creates one instead of meeting an existing name.
void TestWordPress::newCategoriesAreMade()
{
    QFETCH(BlogKind, kind);
    auto client = BlogClient::make(account(kind), transport);
    const QString name =
        QStringLiteral("新しい分類 %1 %2").arg(nameOf(kind)).arg(QDateTime::currentMSecsSinceEpoch());
    const BlogResult<BlogCategory> made = client->createCategory(name);
    QVERIFY2(made.ok(), qPrintable(blogErrorText(made.error)));
    QCOMPARE(made.value.name, name);
    const BlogResult<std::vector<BlogCategory>> all = client->categories();
    QVERIFY(all.ok());
    QVERIFY(std::any_of(all.value.begin(), all.value.end(),
                        [&](const BlogCategory& c) { return c.name == name; }));
    BlogPost post;
    post.title = QStringLiteral("新しい分類の記事");
    post.categories = {name};
    const BlogResult<BlogPost> sent = client->publish(post);
    QVERIFY2(sent.ok(), qPrintable(blogErrorText(sent.error)));
    // Read through the other API, the post carries exactly the new category.
    QCOMPARE(BlogClient::make(account(other(kind)), transport)->post(sent.value.id).value.categories,
             QStringList{name});
}

void TestWordPress::postsComeAPageAtATime()
{
    QFETCH(BlogKind, kind);
    auto client = BlogClient::make(account(kind), transport);
    const QString mark =
        QStringLiteral("頁 %1 %2").arg(nameOf(kind)).arg(QDateTime::currentMSecsSinceEpoch());
    // Five posts share a mark that is unique to this run, so the search below sees only them.
    for (int i = 0; i < 5; ++i) {
        BlogPost post;
        post.title = mark + QStringLiteral(" #%1").arg(i);
        QVERIFY(client->publish(post).ok());
    }
    // Pages of two never overlap, and the search finds only titles that hold the text.
    QStringList seen;
    // Page size two, no starting point, and the mark as search text. The from field is later
    // filled with each page's next.
    PostQuery query{2, {}, mark};
    // Five posts in pages of at most two take three pages (2, 2, 1). An empty next ends the loop
    // early, and the cap of five only guards against a next that never empties.
    for (int page = 0; page < 5; ++page) {
        const BlogResult<PostPage> got = client->listPosts(query);
        QVERIFY2(got.ok(), qPrintable(blogErrorText(got.error)));
        QVERIFY(got.value.posts.size() <= 2);
        for (const BlogPost& p : got.value.posts) {
            QVERIFY2(p.title.startsWith(mark), qPrintable(p.title));
            QVERIFY2(!seen.contains(p.id), qPrintable(p.id));
            seen.append(p.id);
        }
        if (got.value.next.isEmpty())
            break;
        query.from = got.value.next;
    }
    // All five were seen, and the check inside the loop already ruled out any being seen twice.
    QCOMPARE(seen.size(), 5);
    // A search that matches nothing must succeed with an empty page, not fail.
    const BlogResult<PostPage> none = client->listPosts({20, {}, mark + QStringLiteral(" どこにもない")});
    QVERIFY(none.ok());
    QVERIFY(none.value.posts.empty());
}

// Runs over REST only. An update of a post that does not exist must fail, and any tag the publish
// created for it must be deleted again.
void TestWordPress::tagsMadeForARefusedPostAreRemoved()
{
    auto client = BlogClient::make(account(BlogKind::WordPress), transport);
    const QString tag = QStringLiteral("残らないタグ %1").arg(QDateTime::currentMSecsSinceEpoch());
    BlogPost post;
    post.id = QStringLiteral("987654321"); // no such post: the blog refuses the update
    post.title = QStringLiteral("存在しない記事");
    post.tags = {QStringLiteral("猫"), tag};
    const BlogResult<BlogPost> refused = client->publish(post);
    QCOMPARE(refused.error.kind, BlogError::PostNotFound);
    // The tag made on the way is gone again; one that was there stays.
    HttpRequest request;
    // The tags are checked by querying the blog's REST route directly, without a client, so the
    // result does not depend on the client's own view.
    QUrl url(env("WP_URL"));
    url.setQuery(QStringLiteral("rest_route=/wp/v2/tags&per_page=100&search=") +
                 QUrl::toPercentEncoding(tag));
    request.url = url;
    const HttpResponse found = transport.send(request);
    QCOMPARE(found.status, 200);
    // No tag whose name matches the new one remains.
    QCOMPARE(QJsonDocument::fromJson(found.body).array().size(), 0);
    // The lambda captures url and request by reference and rewrites both, listing up to 100 tags
    // by name.
    const auto names = [&] {
        QStringList n;
        url.setQuery(QStringLiteral("rest_route=/wp/v2/tags&per_page=100"));
        request.url = url;
        for (const QJsonValue& t : QJsonDocument::fromJson(transport.send(request).body).array())
            n.append(t.toObject().value(u"name").toString());
        return n;
    };
    // The cleanup must not remove a tag that was there before the publish.
    QVERIFY(names().contains(QStringLiteral("猫")));
}

void TestWordPress::theBlogIsToldApartFromItsAccount()
{
    QFETCH(BlogKind, kind);
    // The identity must be known and carry a non-empty blog id.
    const BlogResult<BlogIdentity> blog = BlogClient::make(account(kind), transport)->identify();
    QVERIFY2(blog.ok(), qPrintable(blogErrorText(blog.error)));
    QVERIFY(blog.value.known());
    QVERIFY(!blog.value.blogId.isEmpty());
    // The same account asks again and finds the same blog; the blog's own address is part of it.
    QCOMPARE(BlogClient::make(account(kind), transport)->identify().value, blog.value);
    if (kind == BlogKind::WordPress)
        QCOMPARE(QUrl(blog.value.blogId).host(), QUrl(env("WP_URL")).host());
}

void TestWordPress::pictureGoesUpOnceWithItsProgress()
{
    QFETCH(BlogKind, kind);
    // A picture of noise, which PNG cannot shrink: about 1.5 MB.
    QImage image(700, 700, QImage::Format_RGB888);
    QRandomGenerator noise(7);
    for (int y = 0; y < image.height(); ++y)
        noise.fillRange(reinterpret_cast<quint32*>(image.scanLine(y)), image.bytesPerLine() / 4);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    QVERIFY(image.save(&png, "PNG"));
    // For example, "XML-RPC" becomes "xmlrpc", and the millisecond timestamp is appended, so the
    // media search below can match only this upload.
    const QString name = QStringLiteral("once-%1-%2")
                             .arg(QString::fromLatin1(nameOf(kind)).toLower().remove(u'-'))
                             .arg(QDateTime::currentMSecsSinceEpoch());
    const BlogMedia media{name + QStringLiteral(".png"), "image/png", png.data()};

    QList<QPair<qint64, qint64>> told; // outlives the worker, which ends the connection
    // The worker runs the job and reports upload progress through a signal. The result arrives
    // through the callback, and the test only sees it as the event loop turns.
    BlogWorker worker;
    connect(&worker, &BlogWorker::uploadProgress, this, [&](qint64 sent, qint64 total) {
        told.append({sent, total});
    });
    std::optional<BlogResult<BlogMediaItem>> result;
    // run must accept the job. QTRY_VERIFY_WITH_TIMEOUT keeps processing events while it polls,
    // for up to 120000 ms, which lets the progress signals and the result be delivered.
    QVERIFY(worker.run<BlogResult<BlogMediaItem>>(
        account(kind), [media](BlogClient& client) { return client.uploadMedia(media); },
        [&](BlogResult<BlogMediaItem> r) { result = r; }));
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 120000);
    QVERIFY2(result->ok(), qPrintable(blogErrorText(result->error)));
    QVERIFY2(result->value.url.contains(name), qPrintable(result->value.url));
    // The request carrying the picture told how much of it had gone, up to the whole.
    QVERIFY(!told.isEmpty());
    // The last report must be complete, with sent equal to total. The total must be at least the
    // PNG's size, because the request body may hold more than the picture bytes.
    QVERIFY(told.back().first == told.back().second && told.back().second >= media.data.size());
    // More than one report shows that progress came in steps during the upload, not only once at
    // the end.
    QVERIFY(told.size() > 1);

    // The media library holds the picture once.
    HttpRequest list;
    // This time the media search sends Basic authorization built from the account. Exactly one
    // match shows the picture was stored once.
    list.url = QUrl(env("WP_URL") + QStringLiteral("?rest_route=/wp/v2/media&search=") + name);
    list.headers.append({"Authorization", Web::basicAuthorization(env("WP_USER"), env("WP_APP_PASSWORD"))});
    const HttpResponse found = transport.send(list);
    QCOMPARE(found.status, 200);
    QCOMPARE(QJsonDocument::fromJson(found.body).array().size(), 1);
}

// A test main without a GUI application object. The moc include that follows is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestWordPress)
#include "tst_wordpress.moc"
