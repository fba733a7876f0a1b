// The link from a document to its post, kept beside the settings.
#include "core/publish/PostImages.h"
#include "core/publish/PostLinks.h"
#include "core/settings/ProfileStore.h"

#include <QTemporaryDir>
#include <QTest>

// Round trips a PostLink through the settings file and through one-line text, checks that lookups
// match document paths exactly, and checks that two stores opened on one file keep each other's
// entries, for links and for image uploads alike.
class TestPostLinks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTripByExactPath_data();
    void roundTripByExactPath();
    void twoCopiesKeepEachOthersLinks();
    void untitledIsNeverWritten();
    void linkAsTextForAnUntitledCopy_data();
    void linkAsTextForAnUntitledCopy();
    void linksFromBeforeStatusesKeepTheirDraftFlag();
    void textWithoutAPostGivesNoLink();
    void twoCopiesKeepEachOthersUploads();
};

namespace {
// Fills every field but the unsettled record, which keeps its default. The values hold ini and
// list separators (=, ;, [, ], comma), non-ASCII text and a time with milliseconds, so a field
// that is stored or escaped carelessly comes back different.
PostLink sample(const QString& id)
{
    PostLink l;
    l.accountId = QStringLiteral("acc1");
    l.postId = id;
    l.modified = QDateTime(QDate(2026, 12, 13), QTime(5, 6, 7, 8), Qt::UTC);
    l.title = QStringLiteral("題名 = [1]; 〜");
    l.link = QStringLiteral("http://127.0.0.1/?p=") + id;
    l.categories = {QStringLiteral("日記, 雑記"), QStringLiteral("Uncategorized")};
    l.tags = QStringLiteral("a, b");
    l.status = PostStatus::Private;
    l.blog = {QStringLiteral("https://blog.example/wp-json/"), QStringLiteral("https://blog.example/")};
    l.editAddress = QUrl(QStringLiteral("https://blog.example/atom/entry/") + id);
    l.date = QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC);
    l.slug = QStringLiteral("my-post");
    l.excerpt = QStringLiteral("抜粋 & = %");
    l.featuredPath = QStringLiteral("/home/a/写真.png");
    l.featuredMediaId = QStringLiteral("77");
    l.sentDigest = postDigest(l.title, QStringLiteral("本文"));
    l.returnedDigest = postDigest(l.title, QStringLiteral("本文\n"));
    return l;
}

// Compares field by field, the unsettled record included, so a failure names the field that did
// not survive. A failed QCOMPARE here returns only from this helper, not from the test that called
// it.
void compareLinks(const PostLink& l, const PostLink& expected)
{
    QCOMPARE(l.postId, expected.postId);
    QCOMPARE(l.accountId, expected.accountId);
    QCOMPARE(l.modified, expected.modified);
    QCOMPARE(l.title, expected.title);
    QCOMPARE(l.link, expected.link);
    QCOMPARE(l.categories, expected.categories);
    QCOMPARE(l.tags, expected.tags);
    QCOMPARE(l.status, expected.status);
    QCOMPARE(l.blog, expected.blog);
    QCOMPARE(l.editAddress, expected.editAddress);
    QCOMPARE(l.date, expected.date);
    QCOMPARE(l.slug, expected.slug);
    QCOMPARE(l.excerpt, expected.excerpt);
    QCOMPARE(l.featuredPath, expected.featuredPath);
    QCOMPARE(l.featuredMediaId, expected.featuredMediaId);
    QCOMPARE(l.sentDigest, expected.sentDigest);
    QCOMPARE(l.returnedDigest, expected.returnedDigest);
    QCOMPARE(l.unsettled.title, expected.unsettled.title);
    QCOMPARE(l.unsettled.started, expected.unsettled.started);
    QCOMPARE(l.unsettled.blog, expected.unsettled.blog);
    QCOMPARE(l.unsettled.accountId, expected.unsettled.accountId);
}
} // namespace

// Each row pairs a path with another that must not find its link: a different name, one differing
// only in case, or a prefix ending just before a ';' or a blank. A lookup that folded case or cut
// the path at such a character would wrongly hit.
void TestPostLinks::roundTripByExactPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("other");
    QTest::newRow("plain") << QStringLiteral("/home/a/entry.txt") << QStringLiteral("/home/a/entry2.txt");
    QTest::newRow("ini characters") << QStringLiteral("/home/a/x=1;[y].txt") << QStringLiteral("/home/a/x=1");
    QTest::newRow("case differs") << QStringLiteral("/home/a/Entry.txt")
                                  << QStringLiteral("/home/a/entry.txt");
    QTest::newRow("japanese") << QStringLiteral("/home/a/ブログ 記事.txt")
                              << QStringLiteral("/home/a/ブログ");
}

void TestPostLinks::roundTripByExactPath()
{
    QFETCH(QString, path);
    QFETCH(QString, other);
    QTemporaryDir dir;
    const QString file = dir.filePath(PostLinks::fileName());
    {
        // The store is destroyed at the end of this block, so the reads below come from the file
        // as written, not from memory.
        ProfileStore store(file);
        PostLinks::remember(store, path, sample(QStringLiteral("42")));
    }
    ProfileStore again(file);
    compareLinks(PostLinks::find(again, path), sample(QStringLiteral("42")));
    // Stops here once compareLinks has failed, because its failed QCOMPARE returned only from the
    // helper.
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!PostLinks::find(again, other).linked());

    // forget must reach the file: a store opened afresh no longer finds the link.
    PostLinks::forget(again, path);
    QVERIFY(!PostLinks::find(ProfileStore(file), path).linked());
}

// Each remember must merge into what is on disk rather than write back the store's own stale copy.
// Otherwise the third store would miss /a.txt or /b.txt.
void TestPostLinks::twoCopiesKeepEachOthersLinks()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(PostLinks::fileName());
    ProfileStore first(file);
    ProfileStore second(file);
    // Both have read the file before either writes.
    QVERIFY(!PostLinks::find(first, QStringLiteral("/a.txt")).linked());
    QVERIFY(!PostLinks::find(second, QStringLiteral("/b.txt")).linked());
    PostLinks::remember(first, QStringLiteral("/a.txt"), sample(QStringLiteral("1")));
    PostLinks::remember(second, QStringLiteral("/b.txt"), sample(QStringLiteral("2")));
    PostLinks::remember(first, QStringLiteral("/c.txt"), sample(QStringLiteral("3")));

    ProfileStore third(file);
    QCOMPARE(PostLinks::find(third, QStringLiteral("/a.txt")).postId, QStringLiteral("1"));
    QCOMPARE(PostLinks::find(third, QStringLiteral("/b.txt")).postId, QStringLiteral("2"));
    QCOMPARE(PostLinks::find(third, QStringLiteral("/c.txt")).postId, QStringLiteral("3"));
}

// An empty path is an untitled document: remember leaves it unsaved, not even creating the file,
// and find gives no link for it.
void TestPostLinks::untitledIsNeverWritten()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(PostLinks::fileName());
    ProfileStore store(file);
    PostLinks::remember(store, QString(), sample(QStringLiteral("9")));
    QVERIFY(!QFile::exists(file));
    QVERIFY(!PostLinks::find(store, QString()).linked());
}

// Lets PostLink serve as a test data column and be read back with QFETCH.
Q_DECLARE_METATYPE(PostLink)

void TestPostLinks::linkAsTextForAnUntitledCopy_data()
{
    QTest::addColumn<PostLink>("link");
    QTest::newRow("sample") << sample(QStringLiteral("42"));
    // The odd row puts &, =, %, line breaks, a tab and an emoji into the string fields, and adds a
    // 22-digit ID, an empty modified time and a Draft status. The bare and unsettled rows check
    // that a link with almost nothing set still survives.
    PostLink odd = sample(QStringLiteral("1234567890123456789012"));
    odd.title = QStringLiteral("a&post=9&title=x %41 =\n\r\t😀");
    odd.tags = QStringLiteral("&&, ==");
    odd.link = QStringLiteral("https://blog.example/?p=1&preview=true#x");
    odd.categories = {QStringLiteral("a&b=c"), QStringLiteral("%")};
    odd.status = PostStatus::Draft;
    odd.modified = {};
    odd.blog = {QStringLiteral("https://b.example/x?a=1&b= 2"), QStringLiteral("id with space&=")};
    QTest::newRow("separators and escapes in every field") << odd;
    PostLink bare;
    bare.postId = QStringLiteral("7");
    QTest::newRow("only an ID") << bare;
    // A new post whose outcome is unknown, on a document that had no post yet.
    PostLink unsettled;
    unsettled.unsettled = {QStringLiteral("acc"), odd.blog, QStringLiteral("題 & 名"),
                           QDateTime(QDate(2026, 12, 2), QTime(1, 2, 3, 4), Qt::UTC)};
    QTest::newRow("only an unsettled new post") << unsettled;
}

void TestPostLinks::linkAsTextForAnUntitledCopy()
{
    QFETCH(PostLink, link);
    // toText must give a single line even when the title holds CR and LF, and fromText must
    // rebuild every field compareLinks checks.
    const QString text = PostLinks::toText(link);
    QVERIFY(!text.contains(u'\n') && !text.contains(u'\r'));
    compareLinks(PostLinks::fromText(text), link);
}

void TestPostLinks::linksFromBeforeStatusesKeepTheirDraftFlag()
{
    // What an older copy wrote: a Draft flag and no status, no blog.
    for (const auto& [text, status] :
         {std::pair{QStringLiteral("Account=a&Post=5&Draft=0"), PostStatus::Publish},
          std::pair{QStringLiteral("Account=a&Post=5&Draft=1"), PostStatus::Draft}}) {
        // Draft=0 must come back as Publish and Draft=1 as Draft, and a text naming no blog leaves
        // the blog identity unknown.
        const PostLink link = PostLinks::fromText(text);
        QCOMPARE(link.status, status);
        QVERIFY(!link.blog.known());
    }
    // And what this one writes still tells such a copy whether the post is a draft.
    PostLink scheduled = sample(QStringLiteral("5"));
    // The newer statuses still write the old flag. Scheduled writes Draft=0 and Pending writes
    // Draft=1, so an older reader counts a scheduled post as not a draft and a pending one as a
    // draft.
    scheduled.status = PostStatus::Scheduled;
    QVERIFY(PostLinks::toText(scheduled).contains(QStringLiteral("Draft=0")));
    scheduled.status = PostStatus::Pending;
    QVERIFY(PostLinks::toText(scheduled).contains(QStringLiteral("Draft=1")));
}

void TestPostLinks::textWithoutAPostGivesNoLink()
{
    // An empty PostLink gives empty text. Any text without a non-empty Post value parses to an
    // empty link, whether it is empty, has no pairs, gives Post no value, lacks the equals sign,
    // or has that sign percent-encoded.
    QCOMPARE(PostLinks::toText(PostLink{}), QString());
    for (const QString& text :
         {QString(), QStringLiteral("garbage"), QStringLiteral("Account=a&Post=&Title=t"),
          QStringLiteral("=&&Post"), QStringLiteral("Post%3D5")})
        QVERIFY2(PostLinks::fromText(text).empty(), qPrintable(text));
}

// Uploads are found by blog identity and Upload record together, so b sent to blog x and to blog y
// are two entries with their own URL and ID. As with links, two stores loaded before any write
// must not drop each other's entries.
void TestPostLinks::twoCopiesKeepEachOthersUploads()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(PostImages::fileName());
    ProfileStore first(file);
    ProfileStore second(file);
    const PostImages::Upload a{QStringLiteral("/p/a.png"), 10,
                               QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC)};
    const PostImages::Upload b{QStringLiteral("/p/b.png"), 20, a.modified};
    const BlogIdentity x{QStringLiteral("https://x/wp-json/"), QStringLiteral("https://x/")};
    const BlogIdentity y{QStringLiteral("https://y/xmlrpc.php"), QStringLiteral("1")};
    // Both have read the file before either writes.
    QVERIFY(PostImages::findUpload(first, x, a).url.isEmpty());
    QVERIFY(PostImages::findUpload(second, x, b).url.isEmpty());
    PostImages::rememberUpload(first, x, a, {QStringLiteral("1"), QStringLiteral("https://x/a.png")});
    PostImages::rememberUpload(second, x, b, {QStringLiteral("2"), QStringLiteral("https://x/b.png")});
    PostImages::rememberUpload(first, y, b, {QStringLiteral("3"), QStringLiteral("https://y/b.png")});

    ProfileStore third(file);
    QCOMPARE(PostImages::findUpload(third, x, a).url, QStringLiteral("https://x/a.png"));
    QCOMPARE(PostImages::findUpload(third, x, b).url, QStringLiteral("https://x/b.png"));
    QCOMPARE(PostImages::findUpload(third, y, b).url, QStringLiteral("https://y/b.png"));
    // The ID is kept per entry too: b's entry for y gives 3, not the 2 stored for x.
    QCOMPARE(PostImages::findUpload(third, y, b).id, QStringLiteral("3"));
    // A changed file is another upload.
    QVERIFY(PostImages::findUpload(third, x, {a.path, 11, a.modified}).url.isEmpty());
}

QTEST_GUILESS_MAIN(TestPostLinks)
#include "tst_postlinks.moc"
