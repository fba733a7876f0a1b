/*
 * Checks previewLinkTarget, which decides what a link clicked in the preview opens, and
 * previewLinkRefusal, the status text shown when nothing opens. http, https and mailto links with
 * a host or address open as given, and any other scheme gives NotAWebAddress. Relative links,
 * including those starting with //, resolve against the blog page. They give RelativeUnplaced when
 * that page is blank or is not an http or https address. The blog page is trimmed, and taken as
 * http when typed without a scheme.
 */
#include "core/view/PreviewLinks.h"

#include <QTest>

using Verdict = PreviewLinkTarget::Verdict;
// Lets Verdict serve as a test data column.
Q_DECLARE_METATYPE(Verdict)

class TestPreviewLinks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void target_data();
    void target();
};

void TestPreviewLinks::target_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("blogPage");
    QTest::addColumn<Verdict>("verdict");
    QTest::addColumn<QString>("opened"); // fully encoded; empty when nothing opens

    const QString blog = QStringLiteral("https://blog.example.jp/diary/");
    QTest::newRow("http") << "http://example.jp/a?b=1"
                          << "" << Verdict::Open << "http://example.jp/a?b=1";
    QTest::newRow("https, scheme in capitals")
        << "HTTPS://example.jp/" << blog << Verdict::Open << "https://example.jp/";
    // A non-ASCII path comes back percent-encoded as UTF-8 in the fully encoded form.
    QTest::newRow("Japanese path") << u"http://example.jp/日記"_qs << "" << Verdict::Open
                                   << "http://example.jp/%E6%97%A5%E8%A8%98";
    QTest::newRow("mailto") << "mailto:taro@example.jp?subject=hi"
                            << "" << Verdict::Open << "mailto:taro@example.jp?subject=hi";
    QTest::newRow("file") << "file:///etc/passwd" << blog << Verdict::NotAWebAddress << "";
    QTest::newRow("smb share") << "smb://server/share/run.exe" << blog << Verdict::NotAWebAddress << "";
    QTest::newRow("custom scheme") << "someapp:do-something" << blog << Verdict::NotAWebAddress << "";
    QTest::newRow("javascript") << "javascript:alert(1)" << blog << Verdict::NotAWebAddress << "";
    // A web scheme with no host, as in http:page2.html, is refused rather than read as a relative
    // link.
    QTest::newRow("http without a host") << "http:page2.html" << blog << Verdict::NotAWebAddress << "";
    QTest::newRow("mailto without an address") << "mailto:"
                                               << "" << Verdict::NotAWebAddress << "";
    QTest::newRow("relative, no blog page") << "page2.html"
                                            << "" << Verdict::RelativeUnplaced << "";
    QTest::newRow("relative, blank blog page") << "page2.html"
                                               << "  " << Verdict::RelativeUnplaced << "";
    QTest::newRow("relative on the blog page")
        << "page2.html" << blog << Verdict::Open << "https://blog.example.jp/diary/page2.html";
    QTest::newRow("from the site's root")
        << "/about" << blog << Verdict::Open << "https://blog.example.jp/about";
    QTest::newRow("one folder up") << "../x.html" << blog << Verdict::Open
                                   << "https://blog.example.jp/x.html";
    QTest::newRow("fragment") << "#top" << blog << Verdict::Open << "https://blog.example.jp/diary/#top";
    // A link starting with // takes the blog page's scheme, https here.
    QTest::newRow("other host, the page's scheme")
        << "//cdn.example.jp/x" << blog << Verdict::Open << "https://cdn.example.jp/x";
    QTest::newRow("other host, no blog page") << "//cdn.example.jp/x"
                                              << "" << Verdict::RelativeUnplaced << "";
    QTest::newRow("blog page typed without a scheme")
        << "page2.html"
        << "blog.example.jp/diary/" << Verdict::Open << "http://blog.example.jp/diary/page2.html";
    QTest::newRow("blog page with blanks")
        << "p.html"
        << " https://blog.example.jp/ " << Verdict::Open << "https://blog.example.jp/p.html";
    QTest::newRow("blog page a local folder") << "page2.html"
                                              << "/home/taro/blog/" << Verdict::RelativeUnplaced << "";
    QTest::newRow("blog page a file address") << "page2.html"
                                              << "file:///tmp/" << Verdict::RelativeUnplaced << "";
    QTest::newRow("blog page a mail address") << "page2.html"
                                              << "mailto:taro@example.jp" << Verdict::RelativeUnplaced << "";
}

void TestPreviewLinks::target()
{
    QFETCH(QString, href);
    QFETCH(QString, blogPage);
    QFETCH(Verdict, verdict);
    QFETCH(QString, opened);

    const QUrl link(href);
    const PreviewLinkTarget t = previewLinkTarget(link, blogPage);
    QCOMPARE(t.verdict, verdict);
    // An address that opens is compared fully encoded. The other verdicts leave the address empty,
    // so its encoded form is the empty string.
    QCOMPARE(t.address.toString(QUrl::FullyEncoded), opened);
    const QString refusal = previewLinkRefusal(t, link);
    if (verdict == Verdict::Open) {
        QVERIFY(refusal.isEmpty());
    } else {
        // The status bar names the address, and says why it stays shut.
        QVERIFY2(refusal.contains(link.toString()), qPrintable(refusal));
        // Builds a target with the other refusing verdict and the same link, to check that the two
        // reasons give different text.
        const PreviewLinkTarget other{
            verdict == Verdict::NotAWebAddress ? Verdict::RelativeUnplaced : Verdict::NotAWebAddress, {}};
        QVERIFY(refusal != previewLinkRefusal(other, link));
    }
}

QTEST_GUILESS_MAIN(TestPreviewLinks)
#include "tst_previewlinks.moc"
