// The link from a document to its post, kept beside the settings.
#include "core/publish/PostLinks.h"
#include "core/settings/ProfileStore.h"

#include <QTemporaryDir>
#include <QTest>

class TestPostLinks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTripByExactPath_data();
    void roundTripByExactPath();
    void twoCopiesKeepEachOthersLinks();
    void untitledIsNeverWritten();
};

namespace {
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
    l.draft = false;
    return l;
}
} // namespace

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
        ProfileStore store(file);
        PostLinks::remember(store, path, sample(QStringLiteral("42")));
    }
    ProfileStore again(file);
    const PostLink l = PostLinks::find(again, path);
    const PostLink expected = sample(QStringLiteral("42"));
    QCOMPARE(l.postId, expected.postId);
    QCOMPARE(l.accountId, expected.accountId);
    QCOMPARE(l.modified, expected.modified);
    QCOMPARE(l.title, expected.title);
    QCOMPARE(l.link, expected.link);
    QCOMPARE(l.categories, expected.categories);
    QCOMPARE(l.tags, expected.tags);
    QCOMPARE(l.draft, expected.draft);
    QVERIFY(!PostLinks::find(again, other).linked());

    PostLinks::forget(again, path);
    QVERIFY(!PostLinks::find(ProfileStore(file), path).linked());
}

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

void TestPostLinks::untitledIsNeverWritten()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(PostLinks::fileName());
    ProfileStore store(file);
    PostLinks::remember(store, QString(), sample(QStringLiteral("9")));
    QVERIFY(!QFile::exists(file));
    QVERIFY(!PostLinks::find(store, QString()).linked());
}

QTEST_GUILESS_MAIN(TestPostLinks)
#include "tst_postlinks.moc"
