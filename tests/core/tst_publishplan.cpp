// A publish as pure steps, on bytes: what the dialog starts from, the post sent, the pictures
// planned, the checks against the blog's post, and the tie kept afterwards.
#include "core/publish/PublishPlan.h"
#include "core/settings/ProfileStore.h"
#include "support/Files.h"

#include <QTemporaryDir>
#include <QTest>

// Registering these types lets the data-driven slots below carry them as QTest columns and read
// them back with QFETCH.
Q_DECLARE_METATYPE(PostStatus)
Q_DECLARE_METATYPE(PostLink)
Q_DECLARE_METATYPE(BlogPost)

namespace {
// Every planning call that takes a time gets this fixed moment, so scheduling and the search for
// unsettled posts give the same results on every run.
const QDateTime Now(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC);
// BlogA and BlogB differ in both the API endpoint and the site address, so tests can check that
// what is recorded for one blog is not used for the other.
const BlogIdentity BlogA{QStringLiteral("https://a.example/wp-json/"), QStringLiteral("https://a.example/")};
const BlogIdentity BlogB{QStringLiteral("https://b.example/wp-json/"), QStringLiteral("https://b.example/")};

// Builds the link left by a private publish of post 12 to BlogA three days before Now, with
// top.png already uploaded as media 77.
PostLink published()
{
    PostLink l;
    l.accountId = QStringLiteral("acc");
    l.blog = BlogA;
    l.postId = QStringLiteral("12");
    l.editAddress = QUrl(QStringLiteral("https://a.example/atom/entry/12"));
    l.title = QStringLiteral("題");
    // The sent title and body are what assemble produces from a document whose first line is the
    // title, as postCarriesEveryChoice checks.
    l.sentDigest = postDigest(QStringLiteral("題"), QStringLiteral("本文\n二行目"));
    // WordPress's XML-RPC drops a last line break: the text came back so.
    l.returnedDigest = postDigest(QStringLiteral("題"), QStringLiteral("本文\n二行目"));
    l.status = PostStatus::Private;
    l.date = Now.addDays(-3);
    l.featuredPath = QStringLiteral("/p/top.png");
    l.featuredMediaId = QStringLiteral("77");
    return l;
}

// Builds the blog's current copy of post 12. When the modification time is left out it stays
// invalid, as from a server that reports none.
BlogPost onBlog(const QString& title, const QString& body, const QDateTime& modified = {})
{
    BlogPost p;
    p.id = QStringLiteral("12");
    p.title = title;
    p.body = body;
    p.modified = modified;
    return p;
}
} // namespace

// QTest runs each slot in turn. A slot ending in _data only supplies rows to the slot of the same
// name without that suffix, which then runs once per row.
class TestPublishPlan : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void dialogStartsFromTheLastPublish();
    void postCarriesEveryChoice_data();
    void postCarriesEveryChoice();
    void statusFollowsTheDate_data();
    void statusFollowsTheDate();
    void picturesArePlannedPerBlog();
    void picturesTakeTheBlogsOwnSyntax_data();
    void picturesTakeTheBlogsOwnSyntax();
    void picturesOverTheLimitOrGoneAreRefused();
    void aPictureChangedSincePlannedIsNotSent();
    void editsOnTheBlogAreSeen_data();
    void editsOnTheBlogAreSeen();
    void aMovedAccountIsAnotherBlog();
    void anUnsettledPostIsLookedFor_data();
    void anUnsettledPostIsLookedFor();
    void theTieKeepsWhatTheBlogWouldReset();
};

void TestPublishPlan::dialogStartsFromTheLastPublish()
{
    // The CRLF ending checks that the first line is cut off with no trailing carriage return left
    // in the title.
    const QString text = QStringLiteral("一行目\r\n本文");
    const PublishChoices fresh = PublishPlan::startFrom(text, {});
    QCOMPARE(fresh.title, QStringLiteral("一行目"));
    QVERIFY(fresh.dropFirstLine);
    QCOMPARE(fresh.status, PostStatus::Draft);

    PostLink link = published();
    // Tags are kept in the link as one comma-joined string, so startFrom has to split them on
    // commas and trim the spaces around each: "a, b ,c" gives a, b and c.
    link.tags = QStringLiteral("a, b ,c");
    const PublishChoices again = PublishPlan::startFrom(text, link);
    QCOMPARE(again.title, link.title);
    QVERIFY(!again.dropFirstLine); // the first line is not the title sent
    QCOMPARE(again.tags, (QStringList{"a", "b", "c"}));
    QCOMPARE(again.status, PostStatus::Private);
    QCOMPARE(again.date, link.date);
    QCOMPARE(again.featuredPath, link.featuredPath);
    QCOMPARE(again.accountId, link.accountId);
}

void TestPublishPlan::postCarriesEveryChoice_data()
{
    QTest::addColumn<bool>("update");
    QTest::addColumn<bool>("asNew");
    QTest::addColumn<QString>("featured");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("featuredId");
    // In these rows, a new post carries no id. An update keeps id 12 and reuses media 77 only
    // while the featured path is unchanged. A changed path sends no media id, because planUploads
    // plans that upload. asNew drops the id even though a link exists.
    QTest::newRow("new post") << false << false << QString() << QString() << QString();
    QTest::newRow("update, same picture") << true << false << "/p/top.png"
                                          << "12"
                                          << "77";
    QTest::newRow("update, another picture") << true << false << "/p/other.png"
                                             << "12" << QString();
    QTest::newRow("new post for a linked document") << true << true << "/p/top.png" << QString() << QString();
}

void TestPublishPlan::postCarriesEveryChoice()
{
    QFETCH(bool, update);
    QFETCH(bool, asNew);
    QFETCH(QString, featured);
    QFETCH(QString, id);
    QFETCH(QString, featuredId);
    PublishChoices c;
    // The spaces around the title and the slug are there to check that assemble trims both.
    c.title = QStringLiteral(" 題 ");
    c.dropFirstLine = true;
    c.categories = {QStringLiteral("日記")};
    c.tags = {QStringLiteral("猫")};
    c.status = PostStatus::Pending;
    c.date = Now.addDays(-1);
    c.slug = QStringLiteral(" my-post ");
    c.excerpt = QStringLiteral("抜粋");
    c.featuredPath = featured;
    c.asNew = asNew;
    // With dropFirstLine set, the CRLF text's first line goes out as the title and the rest is
    // sent with LF breaks as "本文\n二行目".
    const BlogPost post = PublishPlan::assemble(QStringLiteral("題\r\n本文\r\n二行目"), c,
                                                update ? published() : PostLink{}, Now);
    QCOMPARE(post.id, id);
    // An edit address is sent exactly when a post id is, so a new post never points at the old
    // entry.
    QCOMPARE(post.editAddress.isEmpty(), id.isEmpty());
    QCOMPARE(post.title, QStringLiteral("題"));
    QCOMPARE(post.body, QStringLiteral("本文\n二行目"));
    QCOMPARE(post.status, PostStatus::Pending);
    QCOMPARE(post.date, c.date);
    QCOMPARE(post.slug, QStringLiteral("my-post"));
    QCOMPARE(post.excerpt, c.excerpt);
    QCOMPARE(post.categories, c.categories);
    QCOMPARE(post.tags, c.tags);
    QCOMPARE(post.featuredImage, featuredId);
}

void TestPublishPlan::statusFollowsTheDate_data()
{
    QTest::addColumn<PostStatus>("chosen");
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<PostStatus>("status");
    // The rows cover two cases. A public post dated after Now becomes Scheduled, and a scheduled
    // post whose date has passed becomes Publish. Drafts and private posts keep their status
    // whatever the date, and a public post with no date stays public.
    QTest::newRow("public, no date") << PostStatus::Publish << QDateTime() << PostStatus::Publish;
    QTest::newRow("public, dated back") << PostStatus::Publish << Now.addDays(-1) << PostStatus::Publish;
    QTest::newRow("public, a date to come")
        << PostStatus::Publish << Now.addSecs(60) << PostStatus::Scheduled;
    QTest::newRow("scheduled, its date come")
        << PostStatus::Scheduled << Now.addSecs(-60) << PostStatus::Publish;
    QTest::newRow("draft, a date to come") << PostStatus::Draft << Now.addDays(1) << PostStatus::Draft;
    QTest::newRow("private, a date to come") << PostStatus::Private << Now.addDays(1) << PostStatus::Private;
}

void TestPublishPlan::statusFollowsTheDate()
{
    QFETCH(PostStatus, chosen);
    QFETCH(QDateTime, date);
    QFETCH(PostStatus, status);
    QCOMPARE(PublishPlan::effectiveStatus(chosen, date, Now), status);
}

void TestPublishPlan::picturesArePlannedPerBlog()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.png"));
    const QString b = dir.filePath(QStringLiteral("写真 b.jpg"));
    const QString top = dir.filePath(QStringLiteral("top.png"));
    // The three files have different known sizes. The plan reports b at 6 bytes.
    TestSupport::writeBytes(a, "AAAA");
    TestSupport::writeBytes(b, "BBBBBB");
    TestSupport::writeBytes(top, "TT");
    // Only a.png is recorded as uploaded, and only to BlogA, as media 5. On A it needs no new
    // upload.
    ProfileStore record = ProfileStore::inMemory({});
    PostImages::rememberUpload(record, BlogA, PostImages::uploadOf(a),
                               {QStringLiteral("5"), QStringLiteral("https://a.example/a.png")});
    // a.png occurs twice and by a relative name, while b is written as an absolute path. Relative
    // names resolve against the directory passed as dir.path().
    const QString body = QStringLiteral("<img src=\"a.png\">\n<img src=\"%1\">\n<img src=\"a.png\">").arg(b);

    // The final 0 is the size limit, which falls back to DefaultMediaLimit. The featured path top
    // is planned along with the body's pictures.
    const PublishPlan::Uploads onA = PublishPlan::planUploads(
        body, QStringLiteral("<img src=\""), QStringLiteral("\">"), dir.path(), top, record, BlogA, 0);
    QCOMPARE(onA.refused, PublishPlan::Uploads::Refusal::None);
    // references counts every occurrence, three here, while pending lists each file still to
    // upload only once.
    QCOMPARE(onA.references.size(), std::size_t(3));
    QCOMPARE(onA.known.value(a).url, QStringLiteral("https://a.example/a.png"));
    QCOMPARE(onA.pending.size(), std::size_t(2)); // b once, and the featured picture
    QCOMPARE(onA.pending[0].file.path, b);
    QCOMPARE(onA.pending[0].file.size, 6);
    // fileName keeps the base name with its space and non-ASCII characters. The MIME type follows
    // the .jpg extension.
    QCOMPARE(onA.pending[0].fileName, QStringLiteral("写真 b.jpg"));
    QCOMPARE(onA.pending[0].mimeType, QByteArray("image/jpeg"));
    // The body's pictures come before the featured picture in pending.
    QCOMPARE(onA.pending[1].file.path, top);

    // The picture A holds is not on B: the same account moved to B sends it again.
    const PublishPlan::Uploads onB = PublishPlan::planUploads(
        body, QStringLiteral("<img src=\""), QStringLiteral("\">"), dir.path(), {}, record, BlogB, 0);
    // The upload record is kept per blog, so nothing recorded for A is known on B.
    QVERIFY(onB.known.isEmpty());
    // No featured path is passed here, so the two pending entries are a.png and b.
    QCOMPARE(onB.pending.size(), std::size_t(2));

    // Once up, the post names each by its address, and the featured one by its ID.
    PublishPlan::Uploads done = onA;
    // These inserts put b and top into known, as the upload step would once those files are sent.
    done.known.insert(b, {QStringLiteral("6"), QStringLiteral("https://a.example/b.jpg")});
    done.known.insert(top, {QStringLiteral("7"), QStringLiteral("https://a.example/top.png")});
    BlogPost post;
    post.body = body;
    // withMedia replaces each of the three references with its known URL. It takes featuredImage
    // from the media id recorded for the featured path.
    post = PublishPlan::withMedia(post, done);
    QCOMPARE(post.body,
             QStringLiteral("<img src=\"https://a.example/a.png\">\n<img src=\"https://a.example/b.jpg\">\n"
                            "<img src=\"https://a.example/a.png\">"));
    QCOMPARE(post.featuredImage, QStringLiteral("7"));
}

void TestPublishPlan::picturesTakeTheBlogsOwnSyntax_data()
{
    QTest::addColumn<BlogSyntax>("mode");
    QTest::addColumn<QString>("sent");
    const QString kept =
        QStringLiteral("<img src=\"https://cdn.example/p.png\"> and <img src=\"https://wp.example/w.png\">");
    // In Hatena and Markdown modes, the picture whose ID is itself markup goes into the body as
    // that ID in place of its img tag. The picture with a numeric ID keeps an img tag with its
    // URL. HTML and unknown modes keep img tags for both.
    QTest::newRow("はてな記法")
        << BlogSyntax::Hatena
        << QStringLiteral("[f:id:me:20261224120000p:image] and <img src=\"https://wp.example/w.png\">");
    QTest::newRow("Markdown")
        << BlogSyntax::Markdown
        << QStringLiteral("[f:id:me:20261224120000p:image] and <img src=\"https://wp.example/w.png\">");
    QTest::newRow("HTML") << BlogSyntax::Html << kept;
    QTest::newRow("not known") << BlogSyntax::Unknown << kept;
}

void TestPublishPlan::picturesTakeTheBlogsOwnSyntax()
{
    QFETCH(BlogSyntax, mode);
    QFETCH(QString, sent);
    // A Fotolife picture (its ID is its syntax) and one whose ID is a media library's number.
    PublishPlan::Uploads done;
    const QString body = QStringLiteral("<img src=\"p.png\"> and <img src=\"w.png\">");
    // Calling find directly with base "/doc" needs no files on disk. The known keys are the
    // absolute paths that the relative names resolve to.
    done.references = PostImages::find(body, QStringLiteral("<img src=\""), QStringLiteral("\">"), "/doc");
    QCOMPARE(done.references.size(), std::size_t(2));
    done.known.insert(QStringLiteral("/doc/p.png"), {QStringLiteral("f:id:me:20261224120000p:image"),
                                                     QStringLiteral("https://cdn.example/p.png")});
    done.known.insert(QStringLiteral("/doc/w.png"),
                      {QStringLiteral("12"), QStringLiteral("https://wp.example/w.png")});
    BlogPost post;
    post.body = body;
    // Here the syntax is passed as a third argument. picturesArePlannedPerBlog leaves it out and
    // gets img URLs.
    QCOMPARE(PublishPlan::withMedia(post, done, mode).body, sent);
}

void TestPublishPlan::picturesOverTheLimitOrGoneAreRefused()
{
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.png"));
    // At 101 bytes, big is checked against limits of 100 and 101. A file exactly at the limit
    // passes.
    TestSupport::writeBytes(big, QByteArray(101, 'x'));
    const ProfileStore record = ProfileStore::inMemory({});
    const QString body = QStringLiteral("<img src=\"%1\"><img src=\"gone.png\">").arg(big);
    // Pictures are checked in body order and only the first failure is reported. While big is
    // refused for its size, gone.png goes unreported.
    const auto plan = [&](qint64 limit) {
        return PublishPlan::planUploads(body, QStringLiteral("<img src=\""), QStringLiteral("\">"),
                                        dir.path(), {}, record, BlogA, limit);
    };
    const PublishPlan::Uploads tooLarge = plan(100);
    QCOMPARE(tooLarge.refused, PublishPlan::Uploads::Refusal::TooLarge);
    QCOMPARE(tooLarge.refusedPath, big);
    QCOMPARE(tooLarge.refusedSize, 101);
    // Under the limit, the next one is missing.
    const PublishPlan::Uploads missing = plan(101);
    QCOMPARE(missing.refused, PublishPlan::Uploads::Refusal::Unreadable);
    // The missing picture is reported by its name resolved against the document directory.
    QCOMPARE(missing.refusedPath, dir.filePath(QStringLiteral("gone.png")));
    // Where the blog states none, the program's own limit holds.
    QVERIFY(PublishPlan::DefaultMediaLimit == 20 * 1024 * 1024);
    // With limit 0 the 20 MiB default applies, so big passes and the plan stops at the missing
    // file, as it did at 101.
    QCOMPARE(plan(0).refusedPath, missing.refusedPath);
}

void TestPublishPlan::aPictureChangedSincePlannedIsNotSent()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.png"));
    TestSupport::writeBytes(path, "1234");
    // uploadOf records the file as found when planned. readMedia later compares the file on disk
    // against that record.
    const PublishPlan::PendingUpload planned{PostImages::uploadOf(path), QStringLiteral("a.png"),
                                             "image/png"};
    const BlogResult<BlogMedia> read = PublishPlan::readMedia(planned);
    QVERIFY(read.ok());
    QCOMPARE(read.value.data, QByteArray("1234"));
    // What goes up is recorded by size and time: another file under that name must not go.
    TestSupport::writeBytes(path, "123456");
    QVERIFY(!PublishPlan::readMedia(planned).ok());
    // A file removed since planning is refused too.
    QFile::remove(path);
    QVERIFY(!PublishPlan::readMedia(planned).ok());
}

void TestPublishPlan::editsOnTheBlogAreSeen_data()
{
    QTest::addColumn<PostLink>("link");
    QTest::addColumn<BlogPost>("current");
    QTest::addColumn<bool>("changed");
    const QDateTime t = Now.addDays(-2);
    PostLink timed = published();
    timed.modified = t;
    QTest::newRow("as sent") << published() << onBlog("題", "本文\n二行目") << false;
    // A CRLF body with a trailing break still matches, so line-break differences alone are not
    // taken as an edit.
    QTest::newRow("as sent, other line breaks") << published() << onBlog("題", "本文\r\n二行目\r\n") << false;
    QTest::newRow("the text edited on the blog")
        << published() << onBlog("題", "本文\n二行目を直した") << true;
    QTest::newRow("the title edited on the blog")
        << published() << onBlog("新しい題", "本文\n二行目") << true;
    // A server that gives no modification time (XML-RPC without date_modified) still shows
    // the edit through the text.
    QTest::newRow("no times, edited") << timed << onBlog("題", "直した") << true;
    // When both the link and the blog give a modification time, a moved time counts as an edit
    // even though the text is unchanged.
    QTest::newRow("same time, same text") << timed << onBlog("題", "本文\n二行目", t) << false;
    QTest::newRow("time moved, same text") << timed << onBlog("題", "本文\n二行目", t.addSecs(5)) << true;
    // A link from before digests: the title last sent is all there is to go by.
    PostLink old;
    old.postId = QStringLiteral("12");
    old.title = QStringLiteral("題");
    QTest::newRow("old link, another post's title") << old << onBlog("別の記事", "x") << true;
    QTest::newRow("old link, its title") << old << onBlog("題", "x") << false;
}

void TestPublishPlan::editsOnTheBlogAreSeen()
{
    QFETCH(PostLink, link);
    QFETCH(BlogPost, current);
    QFETCH(bool, changed);
    QCOMPARE(PublishPlan::changedOnBlog(link, current), changed);
}

void TestPublishPlan::aMovedAccountIsAnotherBlog()
{
    QVERIFY(PublishPlan::sameBlog(published(), BlogA));
    QVERIFY(!PublishPlan::sameBlog(published(), BlogB));
    // The same API address now serving another blog.
    QVERIFY(!PublishPlan::sameBlog(published(), {BlogA.endpoint, QStringLiteral("https://other.example/")}));
    PostLink old = published();
    old.blog = {};
    QVERIFY(PublishPlan::sameBlog(old, BlogB));
}

void TestPublishPlan::anUnsettledPostIsLookedFor_data()
{
    QTest::addColumn<BlogPost>("post");
    QTest::addColumn<bool>("found");
    const auto post = [](const QString& title, const QDateTime& modified, const QDateTime& date) {
        BlogPost p;
        p.id = QStringLiteral("99");
        p.title = title;
        p.modified = modified;
        p.date = date;
        return p;
    };
    // Posts that could be the result of an unconfirmed publish must have the same title and be
    // made near or after the start time. A post modified 120 s before still counts, allowing for a
    // server clock running behind. A scheduled post with only a future date also counts.
    QTest::newRow("a draft made after") << post("題", Now.addSecs(2), {}) << true;
    QTest::newRow("the server's clock behind") << post("題", Now.addSecs(-120), {}) << true;
    QTest::newRow("scheduled, no modification time") << post("題", {}, Now.addDays(3)) << true;
    QTest::newRow("another title") << post("題 2", Now.addSecs(2), {}) << false;
    QTest::newRow("made long before") << post("題", Now.addDays(-1), Now.addDays(-1)) << false;
}

void TestPublishPlan::anUnsettledPostIsLookedFor()
{
    QFETCH(BlogPost, post);
    QFETCH(bool, found);
    // The unsettled record holds the account, blog, title and start time of a publish whose result
    // was not confirmed.
    const UnsettledPost unsettled{QStringLiteral("acc"), BlogA, QStringLiteral("題"), Now};
    BlogPost older = post;
    older.id = QStringLiteral("98");
    // The two posts differ only in id, and the list is given newest first. The check on
    // hits.front() shows candidates returns them oldest first.
    const std::vector<BlogPost> hits = PublishPlan::candidates(unsettled, {post, older});
    QCOMPARE(hits.size(), found ? std::size_t(2) : std::size_t(0));
    if (found)
        QCOMPARE(hits.front().id, QStringLiteral("98")); // the oldest first: the list is newest first
    // An empty unsettled record yields no candidates.
    QVERIFY(PublishPlan::candidates({}, {post}).empty());
}

void TestPublishPlan::theTieKeepsWhatTheBlogWouldReset()
{
    PublishChoices c;
    c.accountId = QStringLiteral("acc");
    c.title = QStringLiteral("題");
    c.featuredPath = QStringLiteral("/p/top.png");
    BlogPost sent;
    sent.title = c.title;
    // The sent body ends in a line break and the stored one does not, so the two digests differ
    // and the link keeps both.
    sent.body = QStringLiteral("本文\n");
    sent.tags = {QStringLiteral("a"), QStringLiteral("b")};
    sent.excerpt = QStringLiteral("抜粋");
    sent.featuredImage = QStringLiteral("77");
    BlogPost stored = sent;
    stored.id = QStringLiteral("12");
    stored.body = QStringLiteral("本文");
    stored.status = PostStatus::Private;
    stored.date = Now.addDays(-1);
    stored.slug = QStringLiteral("post-12");
    stored.link = QStringLiteral("https://a.example/?p=12");
    // The link takes status, date and slug from the stored post, and tags, joined with ", ", from
    // what was sent.
    const PostLink link = PublishPlan::linkAfter(c, sent, stored, BlogA);
    QCOMPARE(link.postId, QStringLiteral("12"));
    QCOMPARE(link.blog, BlogA);
    QCOMPARE(link.status, PostStatus::Private);
    // The date the blog gave a post it shows, and the address part it made up.
    QCOMPARE(link.date, stored.date);
    QCOMPARE(link.slug, QStringLiteral("post-12"));
    QCOMPARE(link.tags, QStringLiteral("a, b"));
    QCOMPARE(link.featuredMediaId, QStringLiteral("77"));
    QCOMPARE(link.sentDigest, postDigest(sent.title, sent.body));
    QCOMPARE(link.returnedDigest, postDigest(stored.title, stored.body));
    // A settled link carries no unsettled record.
    QVERIFY(!link.unsettled.exists());

    // A draft never dated has no date to keep: it would date the post once published.
    stored.status = PostStatus::Draft;
    stored.date = {};
    QVERIFY(!PublishPlan::linkAfter(c, sent, stored, BlogA).date.isValid());
    c.date = Now.addDays(5);
    QCOMPARE(PublishPlan::linkAfter(c, sent, stored, BlogA).date, c.date);
}

// QTEST_GUILESS_MAIN runs the tests under QCoreApplication with no GUI. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestPublishPlan)
#include "tst_publishplan.moc"
