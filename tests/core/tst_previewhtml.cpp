/*
 * Checks previewPage, which turns the editor's text into preview HTML. CR LF pairs become <br> and
 * a newline, a lone CR is dropped, and a break inside a tag becomes blanks. A bare alignment word
 * in a block tag such as P becomes an align attribute, and a < that starts no complete tag is
 * escaped. The result also gives caretPlace, the caret's source line as a fraction of the text's
 * lines, and for long text only a window of whole lines around the caret, flagged as an excerpt.
 * With a BlogSyntax the output follows the blog's mode, calling the MarkdownEngine only when it
 * has a toHtml function.
 */
#include "core/res/Strings.h"
#include "core/view/PreviewHtml.h"

#include <QTest>

Q_DECLARE_METATYPE(BlogSyntax)

class TestPreviewHtml : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void html_data();
    void html();
    void caretPlace_data();
    void caretPlace();
    void longTextShowsTheLinesAroundTheCaret();
    void followsTheBlogsMode_data();
    void followsTheBlogsMode();
};

void TestPreviewHtml::html_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html");
    QTest::newRow("line breaks") << "a\r\nb\r\n"
                                 << "a<br>\nb<br>\n";
    QTest::newRow("lone CR dropped") << "a\rb"
                                     << "ab";
    // CR and LF each become a blank, so "<FONT\r\nCOLOR" gives "<FONT  COLOR" with two blanks and
    // the tag stays whole.
    QTest::newRow("break inside a tag stays in it") << "<FONT\r\nCOLOR=\"red\">x</FONT>"
                                                    << "<FONT  COLOR=\"red\">x</FONT>";
    QTest::newRow("bare alignment word") << "<P CENTER>x</P>"
                                         << "<P align=\"center\">x</P>";
    QTest::newRow("alignment in lower case") << "<p right>x</p>"
                                             << "<p align=\"right\">x</p>";
    // A tag that already has an align attribute keeps its bare word as written.
    QTest::newRow("align attribute kept") << "<p align=\"left\" center>x</p>"
                                          << "<p align=\"left\" center>x</p>";
    QTest::newRow("only block tags") << "<FONT CENTER>x</FONT>"
                                     << "<FONT CENTER>x</FONT>";
    QTest::newRow("< that starts no tag") << "1 < 2 <3"
                                          << "1 &lt; 2 &lt;3";
    // With no closing >, the < is escaped and the rest stays plain text.
    QTest::newRow("unclosed tag") << "<B x"
                                  << "&lt;B x";
    QTest::newRow("references pass") << "&amp;&lt;"
                                     << "&amp;&lt;";
}

void TestPreviewHtml::html()
{
    QFETCH(QString, text);
    QFETCH(QString, html);
    // Short text with the caret at 0 is never an excerpt; the HTML is the whole text converted.
    const PreviewPage page = previewPage(text, 0);
    QCOMPARE(page.html, html);
    QVERIFY(!page.excerpt);
}

void TestPreviewHtml::caretPlace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("caret");
    QTest::addColumn<double>("place");
    const QString fourLines = QStringLiteral("a\r\nb\r\nc\r\nd\r\ne");
    QTest::newRow("top") << fourLines << qsizetype(0) << 0.0;
    QTest::newRow("middle line") << fourLines << qsizetype(6) << 0.5;
    QTest::newRow("end") << fourLines << fourLines.size() << 1.0;
    QTest::newRow("one line") << QStringLiteral("abc") << qsizetype(2) << 0.0;
    QTest::newRow("inside a tag over two lines")
        << QStringLiteral("x\r\n<B\r\nC>y\r\nz") << qsizetype(7) << 2.0 / 3;
    QTest::newRow("at a tag's start") << QStringLiteral("x\r\n<B\r\nC>y\r\nz") << qsizetype(3) << 1.0 / 3;
}

void TestPreviewHtml::caretPlace()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, caret);
    QFETCH(double, place);
    QCOMPARE(previewPage(text, caret).caretPlace, place);
}

void TestPreviewHtml::longTextShowsTheLinesAroundTheCaret()
{
    QStringList lines;
    // Builds 1000 lines, line0000 to line0999, joined by CR LF; the caret goes to the start of
    // line0500 and the window size is 2000.
    for (int i = 0; i < 1000; ++i)
        lines << QStringLiteral("line%1").arg(i, 4, 10, QChar(u'0'));
    const QString text = lines.join(u"\r\n");
    const qsizetype caret = text.indexOf(u"line0500");
    const PreviewPage page = previewPage(text, caret, 2000);
    QVERIFY(page.excerpt);
    QVERIFY(page.html.contains(u"line0500"));
    QVERIFY(!page.html.contains(u"line0000"));
    QVERIFY(!page.html.contains(u"line0999"));
    // Whole lines only.
    QVERIFY(page.html.contains(QRegularExpression(QStringLiteral("</p>line\\d{4}<br>"))));
    QVERIFY(page.html.endsWith(u"<br>\n"));
    QVERIFY(page.caretPlace > 0.4 && page.caretPlace < 0.6);

    // Near the end the window keeps its size and ends with the text.
    const PreviewPage last = previewPage(text, text.size(), 2000);
    // The last line has no break after it, so the HTML ends with its bare text, and caretPlace is
    // 1 there.
    QVERIFY(last.html.endsWith(u"line0999"));
    QCOMPARE(last.caretPlace, 1.0);
    QVERIFY(last.html.size() > 2000);
}

void TestPreviewHtml::followsTheBlogsMode_data()
{
    QTest::addColumn<BlogSyntax>("syntax");
    QTest::addColumn<bool>("library"); // whether the Markdown library can be had
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html");

    const QString note = u"<p><i>%1</i></p>"_qs;
    const QString hatena = note.arg(resString(Str::PreviewHatenaNote));
    const QString missing = note.arg(resString(Str::PreviewMarkdownMissing).arg(u"libmd1"_qs));
    QTest::newRow("HTML") << BlogSyntax::Html << true << u"<B>a</B>\r\nb"_qs << u"<B>a</B><br>\nb"_qs;
    QTest::newRow("not known yet: HTML")
        << BlogSyntax::Unknown << true << u"<P CENTER>a</P>"_qs << u"<P align=\"center\">a</P>"_qs;
    // Markdown reaches the engine with CR removed and its tags untouched, while the Html and
    // Unknown rows go through the HTML conversion above.
    QTest::newRow("Markdown, by the library, without CR")
        << BlogSyntax::Markdown << true << u"# a\r\n<B>b</B>"_qs << u"<md># a\n<B>b</B></md>"_qs;
    // Without a toHtml function, and in the Hatena mode, a note comes first. The text follows
    // escaped in a pre-wrap paragraph, with <br> for breaks and leading blanks kept.
    QTest::newRow("Markdown without its library: as written")
        << BlogSyntax::Markdown << false << u"# a\r\n<B>b</B>"_qs
        << missing + u"<p style=\"white-space:pre-wrap\"># a<br>&lt;B&gt;b&lt;/B&gt;</p>"_qs;
    QTest::newRow("はてな記法: as written, spaces kept")
        << BlogSyntax::Hatena << true << u"*見出し\r\n  [http://example.jp/:title] & <B>"_qs
        << hatena +
               u"<p style=\"white-space:pre-wrap\">*見出し<br>  [http://example.jp/:title] &amp; &lt;B&gt;</p>"_qs;
}

void TestPreviewHtml::followsTheBlogsMode()
{
    QFETCH(BlogSyntax, syntax);
    QFETCH(bool, library);
    QFETCH(QString, text);
    QFETCH(QString, html);
    // The engine starts with no toHtml function, under the library name libmd1 that the missing
    // note quotes. For rows with the library, toHtml wraps its input in <md> tags, so the expected
    // HTML shows exactly what text reached it.
    MarkdownEngine engine{nullptr, u"libmd1"_qs};
    if (library)
        engine.toHtml = [](QStringView markdown) {
            return std::optional(u"<md>"_qs + markdown.toString() + u"</md>"_qs);
        };
    const PreviewPage page = previewPage(text, 0, syntax, engine);
    QCOMPARE(page.html, html);
    QVERIFY(!page.excerpt);

    // A long text is cut around the caret in every mode, and the caret's line is placed.
    QStringList lines;
    for (int i = 0; i < 1000; ++i)
        lines << u"line%1"_qs.arg(i, 4, 10, QChar(u'0'));
    const QString longText = lines.join(u"\r\n");
    const PreviewPage cut = previewPage(longText, longText.indexOf(u"line0500"), syntax, engine, 2000);
    QVERIFY(cut.excerpt);
    // In every mode the excerpt begins with the excerpt note paragraph.
    QVERIFY(cut.html.startsWith(u"<p><i>%1</i></p>"_qs.arg(resString(Str::PreviewExcerpt))));
    QVERIFY(cut.html.contains(u"line0500"));
    QVERIFY(!cut.html.contains(u"line0000") && !cut.html.contains(u"line0999"));
    QVERIFY2(cut.caretPlace > 0.4 && cut.caretPlace < 0.6, qPrintable(QString::number(cut.caretPlace)));
    QCOMPARE(previewPage(longText, longText.size(), syntax, engine, 2000).caretPlace, 1.0);
}

QTEST_GUILESS_MAIN(TestPreviewHtml)
#include "tst_previewhtml.moc"
