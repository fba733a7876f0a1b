/*
 * Runs checkSyntaxFit over sample texts in each BlogSyntax mode and checks which markup it reports
 * as foreign to that blog's syntax. findings turns each SyntaxMismatch into a "line kind excerpt"
 * string after checking that the reported span holds the excerpt. Plain prose must pass every
 * mode, and markup of another mode must be reported at the line where it starts. HTML counts only
 * when it matches tags that the FormatTable inserts. The last test checks that only the first five
 * findings are kept while the count covers all, and how syntaxFitWarning words that.
 */
#include "core/format/FormatTable.h"
#include "core/res/Strings.h"
#include "core/view/SyntaxFit.h"

#include <QTest>

// Lets BlogSyntax serve as a QTest data column.
Q_DECLARE_METATYPE(BlogSyntax)

namespace {
// Unlisted construct ids come out as their number, so an unexpected kind still shows in a failed
// comparison.
QString kind(int construct)
{
    switch (construct) {
    case Str::SyntaxHtmlTag:
        return u"tag"_qs;
    case Str::SyntaxMarkdownHeading:
        return u"heading"_qs;
    case Str::SyntaxMarkdownCode:
        return u"code"_qs;
    case Str::SyntaxMarkdownLink:
        return u"link"_qs;
    case Str::SyntaxMarkdownImage:
        return u"image"_qs;
    case Str::SyntaxMarkdownStrong:
        return u"strong"_qs;
    case Str::SyntaxMarkdownTable:
        return u"table"_qs;
    case Str::SyntaxHatenaSuperPre:
        return u"superpre"_qs;
    case Str::SyntaxHatenaPre:
        return u"pre"_qs;
    case Str::SyntaxHatenaQuote:
        return u"quote"_qs;
    }
    return QString::number(construct);
}

// Each finding as "line kind excerpt"; also checks that its span holds what it names.
QStringList findings(const QString& text, BlogSyntax blog, const FormatTable& formats = {})
{
    const SyntaxFit fit = checkSyntaxFit(text, blog, formats, 100);
    QStringList shown;
    for (const SyntaxMismatch& m : fit.first) {
        QString excerpt = m.excerpt;
        // A shortened excerpt ends in an ellipsis; dropping it lets the prefix check work, as in
        // the long-heading row that keeps 40 characters.
        if (excerpt.endsWith(u'…'))
            excerpt.chop(1);
        // simplified joins a tag spread over lines, so a span holding "<FONT", CRLF and
        // "COLOR=..." matches the excerpt "<FONT COLOR=...>".
        if (!text.sliced(m.start, m.length).simplified().startsWith(excerpt))
            return {u"span %1+%2 does not hold %3"_qs.arg(m.start).arg(m.length).arg(m.excerpt)};
        shown << u"%1 %2 %3"_qs.arg(m.line).arg(kind(m.construct), m.excerpt);
    }
    // The count is added only when it differs from the number listed, so a row expects a count
    // line only when findings were dropped.
    if (fit.count != shown.size())
        shown << u"count %1"_qs.arg(fit.count);
    return shown;
}

// Unknown is left out; its own row expects no findings at all.
const QList<BlogSyntax> modes = {BlogSyntax::Html, BlogSyntax::Markdown, BlogSyntax::Hatena};
} // namespace

class TestSyntaxFit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void prosePassesEveryMode_data();
    void prosePassesEveryMode();
    void markupOfAnotherMode_data();
    void markupOfAnotherMode();
    void followsTheWritersFormats();
    void warningNamesTheFirstFewAndCountsTheRest();
};

void TestSyntaxFit::prosePassesEveryMode_data()
{
    QTest::addColumn<QString>("text");
    // Each row holds text that resembles markup of some mode but must not be reported, such as a
    // bare # tag or a >> reply.
    QTest::newRow("brackets and full-width signs")
        << u"今日は「カフェ」に行きました。\r\n値段は＞５００円、評価は★★★＊でした。"_qs;
    QTest::newRow("asterisk note at a line's start") << u"*注 価格は税込みです。\r\n** 二つでも同じ"_qs;
    QTest::newRow("hash tag") << u"#ハッシュタグ を付けて投稿しました。\r\n#1 の話"_qs;
    QTest::newRow("addresses") << u"詳しくは https://example.jp/a_b_c?x=1#top を見てください。\r\n"
                                  u"<https://example.jp/> も http://example.jp/**/ も。"_qs;
    QTest::newRow("angle brackets in prose") << u"3 < 5 かつ 5 > 3 です。<>も<3も記号です。<ここ>も。"_qs;
    QTest::newRow("square brackets in prose")
        << u"[PR] この記事には広告を含みます。[追記](2024/1/1) [注](1.5)"_qs;
    QTest::newRow("mail-style quote and plain lists")
        << u"> 引用のつもりで書いた行\r\n- 箇条書きのつもりの行\r\n1. 番号付きの行"_qs;
    QTest::newRow("arithmetic") << u"2**10 は 1024、a*b*c も掛け算です。"_qs;
    QTest::newRow("emoticons and replies") << u"顔文字 (^_^) と ((笑)) と >>1 へのレス\r\n>>2\r\n<<"_qs;
    QTest::newRow("rules")
        << u"---\r\n区切り線の下の文章\r\n===\r\n| 縦線 | だけの行\r\n~~~~~~~~\r\n#include と書く"_qs;
    QTest::newRow("the program's wiki formats")
        << u"'''太字''' と\r\n= 見出し =\r\n{{{ 引用 }}}\r\n"
           u"[http://example.jp/] と [[img(http://example.jp/a.png)]]"_qs;
    QTest::newRow("a Fotolife picture") << u"[f:id:kumo:20240101123456p:image]"_qs;
    // Empty text must give no findings and no count line.
    QTest::newRow("empty") << QString();
}

void TestSyntaxFit::prosePassesEveryMode()
{
    QFETCH(QString, text);
    for (BlogSyntax blog : modes)
        QVERIFY2(findings(text, blog).isEmpty(),
                 qPrintable(u"mode %1: %2"_qs.arg(int(blog)).arg(findings(text, blog).join(u" / "))));
}

void TestSyntaxFit::markupOfAnotherMode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<BlogSyntax>("blog");
    QTest::addColumn<QStringList>("found");

    // Only <B> and <P CENTER> are expected in the other modes: closing tags are not reported, and
    // neither is this FONT tag.
    const QString defaultFormats = u"<B>太字</B>と<FONT COLOR=\"red\">赤</FONT>\r\n<P CENTER>中央</P>"_qs;
    QTest::newRow("default formats, Markdown blog")
        << defaultFormats << BlogSyntax::Markdown << QStringList{u"1 tag <B>"_qs, u"2 tag <P CENTER>"_qs};
    QTest::newRow("default formats, はてな記法 blog")
        << defaultFormats << BlogSyntax::Hatena << QStringList{u"1 tag <B>"_qs, u"2 tag <P CENTER>"_qs};
    QTest::newRow("default formats, HTML blog") << defaultFormats << BlogSyntax::Html << QStringList{};
    QTest::newRow("lower-case tag of a format")
        << u"本文 <b>太字</b>"_qs << BlogSyntax::Markdown << QStringList{u"1 tag <b>"_qs};
    QTest::newRow("tag over two lines") << u"前\r\n<FONT\r\nCOLOR=\"red\">赤</FONT>"_qs << BlogSyntax::Hatena
                                        << QStringList{u"2 tag <FONT COLOR=\"red\">"_qs};
    // HTML that no format inserts, and a format tag inside an HTML comment, pass.
    QTest::newRow("inline HTML of the writer's own")
        << u"<span style=\"color:red\">赤</span><br>\r\n<div>箱</div><!-- <B> -->"_qs << BlogSyntax::Markdown
        << QStringList{};
    // Pictures with local paths pass, while a picture with a web address in the next row is
    // reported.
    QTest::newRow("local picture, replaced on publishing")
        << u"<img src=\"pic.png\"> <IMG SRC='/home/kumo/a.jpg'> <img src=file:///tmp/b.png>"_qs
        << BlogSyntax::Markdown << QStringList{};
    QTest::newRow("picture on the web") << u"<img src=\"https://example.jp/a.png\">"_qs << BlogSyntax::Hatena
                                        << QStringList{u"1 tag <img src=\"https://example.jp/a.png\">"_qs};
    QTest::newRow("tags in a code span")
        << u"`<B>` は太字、``<I>`` は斜体"_qs << BlogSyntax::Markdown << QStringList{};
    QTest::newRow("tags in fenced code, Markdown blog")
        << u"```html\r\n<B>x</B>\r\n```\r\n<B>y</B>"_qs << BlogSyntax::Markdown
        << QStringList{u"4 tag <B>"_qs};
    // The four-backtick fence is reported once as Markdown code. The three backticks inside do not
    // close it, so nothing inside is reported.
    QTest::newRow("tags in fenced code, はてな記法 blog")
        << u"````\r\n<B>x</B>\r\n```\r\n````\r\n本文"_qs << BlogSyntax::Hatena
        << QStringList{u"1 code ````"_qs};
    QTest::newRow("tags in a tilde fence, Markdown blog")
        << u"~~~~\r\n<B>x</B>\r\n~~~\r\n~~~~\r\n<B>y</B>"_qs << BlogSyntax::Markdown
        << QStringList{u"5 tag <B>"_qs};
    QTest::newRow("tags in super pre, はてな記法 blog")
        << u">|html|\r\n<B>x</B>\r\n||<\r\n<B>y</B>"_qs << BlogSyntax::Hatena << QStringList{u"4 tag <B>"_qs};

    const QString markdown =
        u"## 見出し\r\n本文 **強調** と [リンク](https://example.jp/) と [次](next.html)\r\n"
        u"![写真](pic.png)\r\n\r\n| 名前 | 値 |\r\n|---|:--:|"_qs;
    const QStringList markdownFound = {u"1 heading ## 見出し"_qs, u"2 strong **強調**"_qs,
                                       u"2 link [リンク](https://example.jp/)"_qs,
                                       u"3 image ![写真](pic.png)"_qs, u"6 table |---|:--:|"_qs};
    QTest::newRow("Markdown, HTML blog") << markdown << BlogSyntax::Html << markdownFound;
    QTest::newRow("Markdown, はてな記法 blog") << markdown << BlogSyntax::Hatena << markdownFound;
    QTest::newRow("Markdown, Markdown blog") << markdown << BlogSyntax::Markdown << QStringList{};
    QTest::newRow("fenced code, HTML blog") << u"```\r\n# コメント\r\n```\r\n# 見出し"_qs << BlogSyntax::Html
                                            << QStringList{u"1 code ```"_qs, u"4 heading # 見出し"_qs};
    // Markdown inside pre or code elements passes on an HTML blog.
    QTest::newRow("Markdown in HTML's pre")
        << u"<pre>\r\n## 例\r\n**強調**\r\n</pre><code>**x**</code>"_qs << BlogSyntax::Html << QStringList{};

    // The ## line sits inside the super pre block, so it is not reported as a Markdown heading.
    const QString hatena = u">>\r\n引用\r\n<<\r\n>|\r\npre\r\n|<\r\n>||\r\n## 中身\r\n||<\r\n"
                           u">http://example.jp/>\r\n引用元つき\r\n<<"_qs;
    const QStringList hatenaFound = {u"1 quote >>"_qs, u"4 pre >|"_qs, u"7 superpre >||"_qs,
                                     u"10 quote >http://example.jp/>"_qs};
    QTest::newRow("はてな記法, HTML blog") << hatena << BlogSyntax::Html << hatenaFound;
    QTest::newRow("はてな記法, Markdown blog") << hatena << BlogSyntax::Markdown << hatenaFound;
    QTest::newRow("はてな記法, はてな記法 blog") << hatena << BlogSyntax::Hatena << QStringList{};

    // With the mode still unknown, nothing is reported, whatever the text.
    QTest::newRow("mode not known yet")
        << defaultFormats + markdown + hatena << BlogSyntax::Unknown << QStringList{};
    const QString longHeading =
        u"# とても長い見出しの行で、四十字を超えるところから先は省いて示されることになっています"_qs;
    // The excerpt keeps the first 40 characters and adds an ellipsis.
    QTest::newRow("long line cut short")
        << longHeading << BlogSyntax::Html << QStringList{u"1 heading "_qs + longHeading.left(40) + u'…'};
    // Bare LF breaks count as line breaks, just as CRLF does.
    QTest::newRow("LF line breaks") << u"a\n<B>b</B>\n## c"_qs << BlogSyntax::Hatena
                                    << QStringList{u"2 tag <B>"_qs, u"3 heading ## c"_qs};
}

void TestSyntaxFit::markupOfAnotherMode()
{
    QFETCH(QString, text);
    QFETCH(BlogSyntax, blog);
    QFETCH(QStringList, found);
    QCOMPARE(findings(text, blog), found);
}

// The tags that count are those the writer's formats insert, as they now stand.
void TestSyntaxFit::followsTheWritersFormats()
{
    FormatTable formats;
    // The stored form escapes quotes as \"; the span tag in the text has plain quotes and must
    // still match.
    formats.base[0] = {u"<strong>"_qs, u"</strong>"_qs};
    formats.base[2] = {u"<strong><em>"_qs, u"</em></strong>"_qs};
    formats.user[0].begin = u"<span class=\\\"note\\\">"_qs;
    const QString text = u"<B>a</B>\r\n<strong>b</strong>\r\n<span class=\"note\">c</span>"_qs;
    QCOMPARE(findings(text, BlogSyntax::Markdown, formats),
             (QStringList{u"2 tag <strong>"_qs, u"3 tag <span class=\"note\">"_qs}));
    // With the default table, only <B> counts; the strong and span lines pass.
    QCOMPARE(findings(text, BlogSyntax::Markdown), QStringList{u"1 tag <B>"_qs});
}

void TestSyntaxFit::warningNamesTheFirstFewAndCountsTheRest()
{
    // Eight findings, one per line, exceed the five that a SyntaxFit keeps.
    QStringList lines;
    for (int i = 0; i < 8; ++i)
        lines << u"行 <B>%1</B>"_qs.arg(i);
    const SyntaxFit fit = checkSyntaxFit(lines.join(u"\r\n"), BlogSyntax::Markdown, FormatTable());
    QCOMPARE(fit.count, 8);
    QCOMPARE(int(fit.first.size()), 5);
    QCOMPARE(fit.first.back().line, 5);
    const QStringList warning = syntaxFitWarning(fit, BlogSyntax::Markdown).split(u'\n');
    // One heading line, five finding lines and a remainder line: 8 minus 5 leaves 3.
    QCOMPARE(warning.size(), 7);
    QVERIFY2(warning[0].contains(u"「Markdown」"), qPrintable(warning[0]));
    QCOMPARE(warning[1], u"1 行目（HTML のタグ）: <B>"_qs);
    QCOMPARE(warning[6], u"ほかに 3 か所あります。"_qs);

    const SyntaxFit fits = checkSyntaxFit(u"本文だけ"_qs, BlogSyntax::Markdown, FormatTable());
    // A text that fits gives an empty warning, not a heading with nothing under it.
    QVERIFY(fits.fits());
    QCOMPARE(syntaxFitWarning(fits, BlogSyntax::Markdown), QString());
}

QTEST_GUILESS_MAIN(TestSyntaxFit)
#include "tst_syntaxfit.moc"
