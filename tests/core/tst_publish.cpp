#include "core/publish/BlogAccounts.h"
#include "core/publish/BlogClient.h"
#include "core/publish/MetaWeblogClient.h"
#include "core/publish/PostImages.h"
#include "core/publish/Web.h"
#include "core/publish/WpRest.h"
#include "core/publish/XmlRpc.h"
#include "core/res/Strings.h"
#include "core/settings/ProfileStore.h"
#include "support/Files.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QXmlStreamReader>
#include <deque>

Q_DECLARE_METATYPE(BlogError::Kind)
Q_DECLARE_METATYPE(HttpResponse)
Q_DECLARE_METATYPE(PostStatus)
Q_DECLARE_METATYPE(BlogKind)

namespace {
// Answers requests from a script, in order, and keeps what was sent.
class ScriptedTransport : public HttpTransport {
public:
    std::deque<HttpResponse> answers;
    std::vector<HttpRequest> sent;

    HttpResponse send(const HttpRequest& request) override
    {
        sent.push_back(request);
        if (answers.empty()) {
            HttpResponse none;
            none.error.kind = BlogError::ServerDown;
            return none;
        }
        HttpResponse r = answers.front();
        answers.pop_front();
        return r;
    }
};

HttpResponse answer(int status, const QByteArray& body, HttpHeaders headers = {})
{
    HttpResponse r;
    r.status = status;
    r.body = body;
    r.headers = headers;
    return r;
}

QByteArray reply(const QByteArray& value)
{
    return "<?xml version=\"1.0\"?><methodResponse><params><param><value>" + value +
           "</value></param></params></methodResponse>";
}

QByteArray fault(int code, const QByteArray& text)
{
    return "<?xml "
           "version=\"1.0\"?><methodResponse><fault><value><struct><member><name>faultCode</"
           "name><value><int>" +
           QByteArray::number(code) +
           "</int></value></member><member><name>faultString</name><value><string>" + text +
           "</string></value></member></struct></value></fault></methodResponse>";
}

// The first string parameter of a methodCall, read by Qt's reader as a server would.
QString firstStringParam(const QByteArray& call)
{
    QXmlStreamReader xml(call);
    while (xml.readNextStartElement() || !xml.atEnd())
        if (xml.isStartElement() && xml.name() == u"string")
            return xml.readElementText();
    return QStringLiteral("<none>");
}
} // namespace

class TestPublish : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void linkHeader_data();
    void linkHeader();
    void htmlLink_data();
    void htmlLink();
    void passwordAndRedirects_data();
    void passwordAndRedirects();
    void typedSite_data();
    void typedSite();
    void errorPagesReadAsText_data();
    void errorPagesReadAsText();
    void lineBreaks_data();
    void lineBreaks();

    void xmlRpcStringsArriveExactly_data();
    void xmlRpcStringsArriveExactly();
    void xmlRpcReply_data();
    void xmlRpcReply();
    void xmlRpcRefusesBadReplies_data();
    void xmlRpcRefusesBadReplies();
    void rsdPicksMetaWeblog();
    void xmlRpcAnswers_data();
    void xmlRpcAnswers();
    void xmlRpcPostJoinsTheMorePart();

    void restRoutes_data();
    void restRoutes();
    void restErrors_data();
    void restErrors();
    void restAnswersAfterNotices_data();
    void restAnswersAfterNotices();
    void restPostIsRawAndIdsAreText();
    void restBodyReplacesTheWholePost();
    void everyFieldGoesWithAnUpdate_data();
    void everyFieldGoesWithAnUpdate();
    void statusesAndDatesAreReadBack_data();
    void statusesAndDatesAreReadBack();
    void newPostWithoutAnAnswerIsUnknown_data();
    void newPostWithoutAnAnswerIsUnknown();
    void restMediaHeaders_data();
    void restMediaHeaders();
    void mediaAnswers();
    void localImages_data();
    void localImages();
    void uploadRecordSharedByTwoCopies();

    void restDiscoveryFollowsTheLinkOrFallsBack();
    void xmlRpcDiscoveryFollowsRsdOrFallsBack();
    void passwordNeverGoesOverPlainHttp();
    void changesGoOnceAndUploadsWaitLonger_data();
    void changesGoOnceAndUploadsWaitLonger();
    void messagesSayWhatTheServerSaid();

    void accountsLiveInTheirOwnSection();
    void accountKindsRoundTrip();
    void twoCopiesKeepEachOthersAccounts();
    void twoCopiesEditingOneAccountKeepEachOthersFields();
    void accountsKeepConsentByHostAndNoUserInfo();
};

void TestPublish::linkHeader_data()
{
    QTest::addColumn<QList<QByteArray>>("headers");
    QTest::addColumn<QString>("target");
    const QUrl base(QStringLiteral("http://example.com/blog/"));
    Q_UNUSED(base)
    QTest::newRow("one link")
        << QList<QByteArray>{"<http://example.com/blog/wp-json/>; rel=\"https://api.w.org/\""}
        << "http://example.com/blog/wp-json/";
    QTest::newRow("among others, comma-separated")
        << QList<QByteArray>{"<http://example.com/?p=5>; rel=shortlink, "
                             "<http://example.com/index.php?rest_route=/>; "
                             "rel=\"https://api.w.org/\""}
        << "http://example.com/index.php?rest_route=/";
    QTest::newRow("in a second header")
        << QList<QByteArray>{"<http://example.com/a>; rel=\"alternate\"",
                             "<http://example.com/wp-json/>; rel=\"https://api.w.org/\""}
        << "http://example.com/wp-json/";
    QTest::newRow("relative address") << QList<QByteArray>{"</blog/wp-json/>;rel=\"https://api.w.org/\""}
                                      << "http://example.com/blog/wp-json/";
    QTest::newRow("several rel values")
        << QList<QByteArray>{"<http://example.com/j/>; rel=\"alternate https://api.w.org/\""}
        << "http://example.com/j/";
    QTest::newRow("quoted comma in a parameter")
        << QList<QByteArray>{"<http://x/a>; title=\"a, b\"; rel=next, <http://example.com/j/>; "
                             "rel=\"https://api.w.org/\""}
        << "http://example.com/j/";
    QTest::newRow("other relation only")
        << QList<QByteArray>{"<http://example.com/j/>; rel=\"https://api.w.org/x\""} << "";
    QTest::newRow("not http") << QList<QByteArray>{"<javascript:alert(1)>; rel=\"https://api.w.org/\""} << "";
    QTest::newRow("unclosed") << QList<QByteArray>{"<http://example.com/j/; rel=\"https://api.w.org/\""}
                              << "";
}

void TestPublish::linkHeader()
{
    QFETCH(QList<QByteArray>, headers);
    QFETCH(QString, target);
    const QUrl found = Web::linkHeaderTarget(headers, "https://api.w.org/", QUrl("http://example.com/blog/"));
    QCOMPARE(found.toString(), target);
}

void TestPublish::htmlLink_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QString>("target");
    QTest::newRow("WordPress head") << QByteArray(
                                           "<head><link rel=\"profile\" href=\"https://gmpg.org/xfn/11\" />\n"
                                           "<link rel=\"EditURI\" type=\"application/rsd+xml\" title=\"RSD\" "
                                           "href=\"http://example.com/xmlrpc.php?rsd\" />")
                                    << "http://example.com/xmlrpc.php?rsd";
    QTest::newRow("upper case, single quotes, relative")
        << QByteArray("<LINK REL='editURI' HREF='/rsd.xml'>") << "http://example.com/rsd.xml";
    QTest::newRow("unquoted, escaped ampersand")
        << QByteArray("<link href=/x.php?a=1&#038;rsd rel=EditURI>") << "http://example.com/x.php?a=1&rsd";
    QTest::newRow("rel among several")
        << QByteArray("<link rel=\"alternate EditURI\" href=\"/r\">") << "http://example.com/r";
    QTest::newRow("only in another tag")
        << QByteArray("<a rel=\"EditURI\" href=\"/r\">x</a><linked rel=EditURI href=/q>") << "";
    QTest::newRow("no href") << QByteArray("<link rel=\"EditURI\">") << "";
    QTest::newRow("cut off") << QByteArray("<link rel=\"EditURI\" href=\"/r") << "";
    QTest::newRow("empty") << QByteArray() << "";
}

void TestPublish::htmlLink()
{
    QFETCH(QByteArray, html);
    QFETCH(QString, target);
    QCOMPARE(Web::htmlLinkTarget(html, "EditURI", QUrl("http://example.com/blog/")).toString(), target);
}

void TestPublish::passwordAndRedirects_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QStringList>("agreed");
    QTest::addColumn<bool>("mayGo");
    const QStringList none, site{QStringLiteral("example.com")};
    QTest::newRow("https") << "https://example.com/" << none << true;
    QTest::newRow("http") << "http://example.com/" << none << false;
    QTest::newRow("http with consent") << "http://example.com/" << site << true;
    QTest::newRow("http with consent, host in another case") << "http://Example.COM/x" << site << true;
    QTest::newRow("http, consent for another host") << "http://api.example.net/" << site << false;
    QTest::newRow("http, consent for the parent domain") << "http://www.example.com/" << site << false;
    QTest::newRow("loopback v4") << "http://127.0.0.1:8080/" << none << true;
    QTest::newRow("loopback v4 elsewhere in 127/8") << "http://127.5.6.7/" << none << true;
    QTest::newRow("loopback v6") << "http://[::1]:80/" << none << true;
    QTest::newRow("localhost") << "http://LocalHost/" << none << true;
    QTest::newRow("looks like loopback") << "http://127.0.0.1.example.com/" << none << false;
    QTest::newRow("ftp") << "ftp://127.0.0.1/" << QStringList{QStringLiteral("127.0.0.1")} << false;
}

void TestPublish::passwordAndRedirects()
{
    QFETCH(QString, url);
    QFETCH(QStringList, agreed);
    QFETCH(bool, mayGo);
    QCOMPARE(Web::passwordMayGo(QUrl(url), agreed), mayGo);

    const QUrl https("https://example.com/a"), http("http://example.com/a");
    QVERIFY(!Web::redirectAllowed(https, http, false));
    QVERIFY(Web::redirectAllowed(http, https, true));
    QVERIFY(Web::redirectAllowed(https, QUrl("https://example.com:443/b"), true));
    QVERIFY(!Web::redirectAllowed(http, QUrl("https://example.com:8443/"), true));
    QVERIFY(Web::redirectAllowed(http, QUrl("http://www.example.com/"), false));
    QVERIFY(!Web::redirectAllowed(https, QUrl("https://evil.example.net/"), true));
    QVERIFY(!Web::redirectAllowed(https, QUrl("https://example.com:8443/"), true));
    QVERIFY(!Web::redirectAllowed(http, QUrl("file:///etc/passwd"), false));
}

void TestPublish::typedSite_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("bare");
    QTest::addColumn<bool>("userInfo");
    QTest::newRow("bare host") << "example.com"
                               << "https://example.com" << true << false;
    QTest::newRow("bare host with a folder") << "example.com/blog/"
                                             << "https://example.com/blog/" << true << false;
    QTest::newRow("bare host with a port") << "  blog.example:8080 "
                                           << "https://blog.example:8080" << true << false;
    QTest::newRow("http typed") << "http://example.com/"
                                << "http://example.com/" << false << false;
    QTest::newRow("https typed") << "HTTPS://example.com"
                                 << "https://example.com" << false << false;
    QTest::newRow("password in a bare address") << "me:secret@example.com"
                                                << "https://example.com" << true << true;
    QTest::newRow("password in an address") << "http://me:secret@example.com/b/"
                                            << "http://example.com/b/" << false << true;
    QTest::newRow("user name alone") << "https://me@example.com/"
                                     << "https://example.com/" << false << true;
}

void TestPublish::typedSite()
{
    QFETCH(QString, typed);
    QFETCH(QString, url);
    QFETCH(bool, bare);
    QFETCH(bool, userInfo);
    const Web::TypedSite site = Web::typedSite(typed);
    QCOMPARE(site.url.toString(), url);
    QCOMPARE(site.bare, bare);
    QCOMPARE(site.hadUserInfo, userInfo);
}

void TestPublish::errorPagesReadAsText_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("text");
    QTest::newRow("web server page")
        << QByteArray(
               "<html>\r\n<head><title>502 Bad Gateway</title></head>\r\n<body>\r\n<center><h1>502 Bad "
               "Gateway</h1></center>\r\n<hr><center>nginx</center>\r\n</body>\r\n</html>\r\n")
        << QStringLiteral("502 Bad Gateway\nnginx");
    QTest::newRow("scripts, styles, comments and references, a few lines at most")
        << QByteArray(
               "<!DOCTYPE html><html><head><style>p{color:red}</style><script>var a = '<p>x</p>';</script>"
               "<!-- <p>hidden</p> --></head><body><p>Tom &amp; Jerry&#39;s&nbsp;&#x30D6;&#12525;&#x30B0;</p>"
               "<p>  second\tline </p><div>third</div><p>fourth</p></body></html>")
        << QStringLiteral("Tom & Jerry's ブログ\nsecond line\nthird");
    QTest::newRow("PHP error, plain text") << QByteArray("\nFatal error: Allowed memory size exhausted\n\n")
                                           << QStringLiteral("Fatal error: Allowed memory size exhausted");
    QTest::newRow("a long line is cut") << QByteArray(300, 'a') << QString(200, u'a') + u'…';
    QTest::newRow("control characters") << QByteArray("a\x01\x02"
                                                      "b")
                                        << QStringLiteral("a b");
}

void TestPublish::errorPagesReadAsText()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, text);
    QCOMPARE(Web::pageText(page), text);
}

void TestPublish::lineBreaks_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("blog");
    QTest::newRow("CR LF") << "a\r\nb\r\n"
                           << "a\nb\n";
    QTest::newRow("lone CR kept") << "a\rb\r\nc"
                                  << "a\rb\nc";
    QTest::newRow("CR CR LF") << "a\r\r\nb"
                              << "a\r\nb";
    QTest::newRow("none") << "〜 － ① 髙 😀"
                          << "〜 － ① 髙 😀";
}

void TestPublish::lineBreaks()
{
    QFETCH(QString, document);
    QFETCH(QString, blog);
    QCOMPARE(Web::toBlogText(document), blog);
    if (!document.contains(QStringLiteral("\r\r")))
        QCOMPARE(Web::toDocumentText(blog), document);
    QCOMPARE(Web::toDocumentText(QStringLiteral("a\nb")), QStringLiteral("a\r\nb"));
}

void TestPublish::xmlRpcStringsArriveExactly_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("arrives");
    QTest::newRow("markup characters") << "<b>&amp; \"引用\" ]]> 'x'"
                                       << "<b>&amp; \"引用\" ]]> 'x'";
    QTest::newRow("CR LF and lone CR") << "a\r\nb\rc\n"
                                       << "a\r\nb\rc\n";
    QTest::newRow("beyond the BMP") << "〜 － ① 髙 😀"
                                    << "〜 － ① 髙 😀";
    QTest::newRow("characters XML cannot carry are left out") << (QStringLiteral("a\x01"
                                                                                 "b\x0c") +
                                                                  QChar(0xD800) + QStringLiteral("c"))
                                                              << "abc";
    QTest::newRow("tab") << "\tx\t"
                         << "\tx\t";
}

void TestPublish::xmlRpcStringsArriveExactly()
{
    QFETCH(QString, text);
    QFETCH(QString, arrives);
    const QByteArray body = XmlRpc::call(QStringLiteral("metaWeblog.newPost"), {text});
    QVERIFY(!body.contains('\r'));
    QCOMPARE(firstStringParam(body), arrives);
}

void TestPublish::xmlRpcReply_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("untyped is a string") << reply(" a b ") << QVariant(QStringLiteral(" a b "));
    QTest::newRow("string with references")
        << reply("<string>&lt;&amp;&#13;\n</string>") << QVariant(QStringLiteral("<&\r\n"));
    QTest::newRow("int") << reply("<int> 42 </int>") << QVariant(qlonglong(42));
    QTest::newRow("i4 negative") << reply("<i4>-7</i4>") << QVariant(qlonglong(-7));
    QTest::newRow("boolean") << reply("<boolean>1</boolean>") << QVariant(true);
    QTest::newRow("date") << reply("<dateTime.iso8601>20261213T13:40:05</dateTime.iso8601>")
                          << QVariant(QDateTime(QDate(2026, 12, 13), QTime(13, 40, 5), Qt::UTC));
    QTest::newRow("date with dashes and zone")
        << reply("<dateTime.iso8601>2026-12-13T22:40:05+09:00</dateTime.iso8601>")
        << QVariant(QDateTime(QDate(2026, 12, 13), QTime(13, 40, 5), Qt::UTC));
    QTest::newRow("array of strings")
        << reply("<array><data><value>a</value>\n<value><string>b</string></value></data></array>")
        << QVariant(QVariantList{QStringLiteral("a"), QStringLiteral("b")});
    QTest::newRow("struct, first member of a name counts")
        << reply("<struct><member><name>postid</name><value><string>12</string></value></member>"
                 "<member><name>postid</name><value>13</value></member></struct>")
        << QVariant(QVariantMap{{QStringLiteral("postid"), QStringLiteral("12")}});
    QTest::newRow("base64") << reply("<base64>aGk=</base64>") << QVariant(QByteArray("hi"));
    QTest::newRow("white space before the declaration")
        << "\r\n \n" + reply("x") << QVariant(QStringLiteral("x"));
}

void TestPublish::xmlRpcReply()
{
    QFETCH(QByteArray, body);
    QFETCH(QVariant, value);
    const XmlRpc::Reply r = XmlRpc::readReply(body);
    QCOMPARE(r.malformed, QString());
    QVERIFY(!r.fault);
    QCOMPARE(r.value, value);
}

void TestPublish::xmlRpcRefusesBadReplies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("HTML page") << QByteArray("<!DOCTYPE html><html><body>Not Found</body></html>");
    QTest::newRow("internal entity") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY e \"x\">]>"
                                                   "<methodResponse><params><param><value>&e;</value></param>"
                                                   "</params></methodResponse>");
    QTest::newRow("external entity") << QByteArray(
        "<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
        "<methodResponse><params><param><value>&e;</value></param></params></methodResponse>");
    QTest::newRow("undeclared entity") << reply("&e;");
    QTest::newRow("bad integer") << reply("<int>12a</int>");
    QTest::newRow("unknown type") << reply("<float>1</float>");
    QTest::newRow("two types") << reply("<int>1</int><int>2</int>");
    QTest::newRow("cut off") << reply("<struct><member><name>a</name>").left(60);
    QTest::newRow("too deep") << reply(QByteArray("<array><data><value>").repeated(100) + "x" +
                                       QByteArray("</value></data></array>").repeated(100));
    QTest::newRow("empty") << QByteArray();
}

void TestPublish::xmlRpcRefusesBadReplies()
{
    QFETCH(QByteArray, body);
    const XmlRpc::Reply r = XmlRpc::readReply(body);
    QVERIFY2(!r.malformed.isEmpty(), qPrintable(r.value.toString()));
    QVERIFY(!r.fault);
    QVERIFY(!r.value.isValid());
}

void TestPublish::rsdPicksMetaWeblog()
{
    const QByteArray rsd =
        R"(<?xml version="1.0" encoding="UTF-8"?><rsd version="1.0" xmlns="http://archipelago.phrasewise.com/rsd">
  <service><engineName>X</engineName><apis>
    <api name="WordPress" blogID="1" preferred="true" apiLink="http://example.com/xmlrpc.php" />
    <api name="MetaWeblog" blogID="7" preferred="false" apiLink="/mw.php" />
    <api name="WP-API" blogID="1" preferred="false" apiLink="http://example.com/wp-json/" />
  </apis></service></rsd>)";
    const XmlRpc::RsdApi api = XmlRpc::readRsd(rsd, QUrl("http://example.com/xmlrpc.php?rsd"));
    QCOMPARE(api.apiLink.toString(), QStringLiteral("http://example.com/mw.php"));
    QCOMPARE(api.blogId, QStringLiteral("7"));

    const XmlRpc::RsdApi preferred = XmlRpc::readRsd(
        R"(<rsd><api name="A" apiLink="http://e/a"/><api name="B" preferred="true" apiLink="http://e/b"/></rsd>)",
        QUrl("http://e/"));
    QCOMPARE(preferred.apiLink.toString(), QStringLiteral("http://e/b"));
}

void TestPublish::xmlRpcAnswers_data()
{
    QTest::addColumn<HttpResponse>("response");
    QTest::addColumn<BlogError::Kind>("kind");
    QTest::newRow("value") << answer(200, reply("x")) << BlogError::None;
    QTest::newRow("login fault") << answer(200, fault(403, "Incorrect username or password."))
                                 << BlogError::WrongPassword;
    QTest::newRow("switched off") << answer(200, fault(405, "XML-RPC services are disabled on this site."))
                                  << BlogError::ApiOff;
    QTest::newRow("other fault") << answer(200, fault(500, "Sorry.")) << BlogError::Server;
    QTest::newRow("404 page") << answer(404, "<html>Not found</html>") << BlogError::ApiOff;
    QTest::newRow("home page instead") << answer(200, "<!DOCTYPE html><html></html>") << BlogError::ApiOff;
    QTest::newRow("server error page") << answer(500, "<html>Error</html>") << BlogError::Server;
    QTest::newRow("broken XML") << answer(200, "<?xml version=\"1.0\"?><methodResponse><par")
                                << BlogError::BadResponse;
    QTest::newRow("junk") << answer(200, "Fatal error: Allowed memory size exhausted")
                          << BlogError::BadResponse;
    QTest::newRow("white space before the declaration")
        << answer(200, "\n\n" + reply("x")) << BlogError::None;
    QTest::newRow("HTML 401") << answer(401, "<html><body><h1>Authorization Required</h1></body></html>")
                              << BlogError::LoginRefused;
    QTest::newRow("HTML 403") << answer(403, "<!DOCTYPE html><html><body><p>Access denied</p></body></html>")
                              << BlogError::LoginRefused;
    HttpResponse timeout;
    timeout.error.kind = BlogError::Timeout;
    QTest::newRow("timeout") << timeout << BlogError::Timeout;
}

void TestPublish::xmlRpcAnswers()
{
    QFETCH(HttpResponse, response);
    QFETCH(BlogError::Kind, kind);
    const BlogResult<QVariant> r = MetaWeblogClient::readAnswer(response);
    QCOMPARE(r.error.kind, kind);
    if (kind == BlogError::WrongPassword)
        QCOMPARE(r.error.detail, QStringLiteral("Incorrect username or password."));
    // A page in place of the reply is shown as its text, without its tags.
    if (kind != BlogError::None && !response.error.failed() && response.body.contains("</"))
        QVERIFY2(!blogErrorText(r.error).contains(u'<'), qPrintable(blogErrorText(r.error)));
    if (kind == BlogError::LoginRefused || QByteArray(QTest::currentDataTag()) == "junk")
        QVERIFY2(blogErrorText(r.error).contains(Web::pageText(response.body)),
                 qPrintable(blogErrorText(r.error)));
}

void TestPublish::xmlRpcPostJoinsTheMorePart()
{
    const XmlRpc::Reply r = XmlRpc::readReply(
        reply("<struct><member><name>postid</name><value><int>9</int></value></member>"
              "<member><name>title</name><value>T</value></member>"
              "<member><name>description</name><value>head\n</value></member>"
              "<member><name>mt_text_more</name><value>tail</value></member>"
              "<member><name>mt_keywords</name><value>a, b c,,</value></member>"
              "<member><name>categories</name><value><array><data><value>日記</value></data></array></"
              "value></member>"
              "<member><name>post_status</name><value>draft</value></member>"
              "<member><name>date_modified_gmt</name><value><dateTime.iso8601>20261213T01:02:03</"
              "dateTime.iso8601></value></member>"
              "</struct>"));
    const BlogResult<BlogPost> post = MetaWeblogClient::readPost(r.value);
    QVERIFY(post.ok());
    QCOMPARE(post.value.id, QStringLiteral("9"));
    QCOMPARE(post.value.body, QStringLiteral("head\n<!--more-->tail"));
    QCOMPARE(post.value.tags, (QStringList{"a", "b c"}));
    QCOMPARE(post.value.categories, QStringList{"日記"});
    QCOMPARE(post.value.status, PostStatus::Draft);
    QCOMPARE(post.value.modified, QDateTime(QDate(2026, 12, 13), QTime(1, 2, 3), Qt::UTC));
}

void TestPublish::restRoutes_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("url");
    QTest::newRow("folder root") << "http://e/blog/wp-json/"
                                 << "wp/v2/posts"
                                 << ""
                                 << "http://e/blog/wp-json/wp/v2/posts";
    QTest::newRow("folder root without slash") << "http://e/wp-json"
                                               << "wp/v2/tags"
                                               << "C++"
                                               << "http://e/wp-json/wp/v2/tags?search=C%2B%2B";
    QTest::newRow("query root") << "http://e/index.php?rest_route=/"
                                << "wp/v2/posts/12"
                                << ""
                                << "http://e/index.php?rest_route=/wp/v2/posts/12";
    QTest::newRow("query root, search with delimiters")
        << "http://e/?rest_route=/"
        << "wp/v2/tags"
        << "a&b=c d"
        << "http://e/?rest_route=/wp/v2/tags&search=a%26b%3Dc%20d";
}

void TestPublish::restRoutes()
{
    QFETCH(QString, root);
    QFETCH(QString, route);
    QFETCH(QString, search);
    QFETCH(QString, url);
    WpRest::Query query;
    if (!search.isEmpty())
        query.append({QStringLiteral("search"), search});
    const QUrl made = WpRest::routeUrl(QUrl(root), route, query);
    QCOMPARE(made.toString(QUrl::FullyEncoded), url);
    if (!search.isEmpty())
        QCOMPARE(QUrlQuery(made).queryItemValue("search", QUrl::FullyDecoded), search);
}

void TestPublish::restMediaHeaders_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("disposition");
    QTest::newRow("ascii") << "photo 1.png" << QByteArray(R"(attachment; filename="photo 1.png")");
    QTest::newRow("japanese")
        << QString::fromUtf8("写真.jpg")
        << QByteArray(R"(attachment; filename="__.jpg"; filename*=UTF-8''%E5%86%99%E7%9C%9F.jpg)");
    QTest::newRow("quote cannot end the string")
        << R"(a"b.gif)" << QByteArray(R"(attachment; filename="a_b.gif"; filename*=UTF-8''a%22b.gif)");
}

void TestPublish::restMediaHeaders()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, disposition);
    const HttpHeaders headers = WpRest::mediaHeaders({name, "image/png", "x"});
    HttpResponse asResponse;
    asResponse.headers = headers;
    QCOMPARE(asResponse.header("Content-Type"), QByteArray("image/png"));
    QCOMPARE(asResponse.header("Content-Disposition"), disposition);
}

void TestPublish::mediaAnswers()
{
    const BlogResult<BlogMediaItem> rest =
        WpRest::readMedia(QJsonDocument::fromJson(R"({"id":7,"source_url":"http://b/u/a.png"})").object());
    QCOMPARE(rest.value.url, QStringLiteral("http://b/u/a.png"));
    QCOMPARE(rest.value.id, QStringLiteral("7"));
    QCOMPARE(WpRest::readMedia(QJsonDocument::fromJson(R"({"id":7})").object()).error.kind,
             BlogError::BadResponse);
    const BlogResult<BlogMediaItem> xmlRpc =
        MetaWeblogClient::readMedia(QVariantMap{{"url", "http://b/u/a.png"}, {"file", "a.png"}, {"id", "8"}});
    QCOMPARE(xmlRpc.value.url, QStringLiteral("http://b/u/a.png"));
    QCOMPARE(xmlRpc.value.id, QStringLiteral("8"));
    QCOMPARE(MetaWeblogClient::readMedia(QString("http://b/u/a.png")).error.kind, BlogError::BadResponse);
    // The file goes as base64 bits, byte for byte.
    const QByteArray bits("\x89PNG\r\n\x1a\n\0\xff", 10);
    const QByteArray call = XmlRpc::call("metaWeblog.newMediaObject",
                                         {MetaWeblogClient::mediaStruct({"a.png", "image/png", bits})});
    QVERIFY(call.contains("<base64>" + bits.toBase64() + "</base64>"));
    QVERIFY(call.contains("image/png"));
}

void TestPublish::localImages_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("sent");
    const QString b = QStringLiteral("<img src=\""), e = QStringLiteral("\">");
    QTest::newRow("absolute and relative")
        << b + "/p/a.png" + e + "x" + b + "sub/../b.jpg" + e << QStringList{"/p/a.png", "/doc/b.jpg"}
        << b + "U/p/a.png" + e + "x" + b + "U/doc/b.jpg" + e;
    QTest::newRow("file address, spaces escaped")
        << b + "file:///p/my%20pic.gif" + e << QStringList{"/p/my pic.gif"} << b + "U/p/my pic.gif" + e;
    QTest::newRow("web addresses stay")
        << b + "https://x/a.png" + e + b + "//x/b.png" + e + b + "data:x" + e << QStringList{}
        << b + "https://x/a.png" + e + b + "//x/b.png" + e + b + "data:x" + e;
    QTest::newRow("unclosed, and across lines")
        << b + "a.png\n" + e + b + "/p/c.png" << QStringList{} << b + "a.png\n" + e + b + "/p/c.png";
    QTest::newRow("japanese path next to text")
        << QString::fromUtf8("前") + b + QString::fromUtf8("/写真/猫.webp") + e + QString::fromUtf8("後")
        << QStringList{QString::fromUtf8("/写真/猫.webp")}
        << QString::fromUtf8("前") + b + QString::fromUtf8("U/写真/猫.webp") + e + QString::fromUtf8("後");
}

void TestPublish::localImages()
{
    QFETCH(QString, text);
    QFETCH(QStringList, paths);
    QFETCH(QString, sent);
    const auto refs = PostImages::find(text, QStringLiteral("<img src=\""), QStringLiteral("\">"), "/doc");
    QStringList found;
    QHash<QString, QString> addresses;
    for (const auto& r : refs) {
        found.append(r.path);
        addresses.insert(r.path, u'U' + r.path);
    }
    QCOMPARE(found, paths);
    QCOMPARE(PostImages::replaced(text, refs, addresses), sent);
    QCOMPARE(PostImages::mimeType("/a/B.JPEG"), QByteArray("image/jpeg"));
}

void TestPublish::uploadRecordSharedByTwoCopies()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(PostImages::fileName());
    ProfileStore first(path), second(path);
    const QDateTime t = QDateTime::fromString("2026-12-13T10:00:00.250Z", Qt::ISODateWithMs);
    const PostImages::Upload a{"/p/a.png", 10, t}, b{"/p/b.png", 20, t};
    const BlogIdentity blog{"http://a.example/wp-json/", "http://a.example/"};
    const auto url = [](const BlogMediaItem& item) { return item.url; };
    QVERIFY(url(PostImages::findUpload(first, blog, a)).isEmpty());
    QVERIFY(url(PostImages::findUpload(second, blog, b)).isEmpty()); // both have read the file
    PostImages::rememberUpload(first, blog, a, {"31", "http://b/a.png"});
    PostImages::rememberUpload(second, blog, b, {"32", "http://b/b.png"});
    const ProfileStore fresh(path);
    QCOMPARE(url(PostImages::findUpload(fresh, blog, a)), QStringLiteral("http://b/a.png"));
    QCOMPARE(PostImages::findUpload(fresh, blog, a).id, QStringLiteral("31"));
    QCOMPARE(url(PostImages::findUpload(fresh, blog, b)), QStringLiteral("http://b/b.png"));
    // Another blog (the same account's site moved to it, or another blog behind the same API
    // address), or the file changed since: it goes again.
    QVERIFY(
        url(PostImages::findUpload(fresh, {"http://b.example/wp-json/", "http://b.example/"}, a)).isEmpty());
    QVERIFY(url(PostImages::findUpload(fresh, {"http://a.example/xmlrpc.php", "2"}, a)).isEmpty());
    QVERIFY(url(PostImages::findUpload(fresh, blog, {"/p/a.png", 11, t})).isEmpty());
    QVERIFY(url(PostImages::findUpload(fresh, blog, {"/p/a.png", 10, t.addSecs(1)})).isEmpty());
}

void TestPublish::restErrors_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<BlogError::Kind>("kind");
    QTest::newRow("wrong password, said so")
        << 401 << QByteArray(R"({"code":"incorrect_password","message":"The password is wrong."})")
        << BlogError::WrongPassword;
    // The answer to a wrong application password: it does not say why.
    QTest::newRow("not logged in is no password verdict")
        << 401
        << QByteArray(
               R"({"code":"rest_not_logged_in","message":"You are not currently logged in.","data":{"status":401}})")
        << BlogError::LoginRefused;
    QTest::newRow("no route") << 404 << QByteArray(R"({"code":"rest_no_route","message":"No route"})")
                              << BlogError::ApiOff;
    QTest::newRow("no post") << 404
                             << QByteArray(R"({"code":"rest_post_invalid_id","message":"Invalid post ID."})")
                             << BlogError::PostNotFound;
    QTest::newRow("forbidden") << 403 << QByteArray(R"({"code":"rest_cannot_edit","message":"Sorry"})")
                               << BlogError::Server;
    QTest::newRow("HTML 404") << 404 << QByteArray("<html>Not Found</html>") << BlogError::ApiOff;
    QTest::newRow("HTML 502") << 502 << QByteArray("<html>Bad Gateway</html>") << BlogError::Server;
    QTest::newRow("JSON without code") << 500 << QByteArray(R"({"x":1})") << BlogError::Server;
    // A web server's or a security layer's login wall in front of the API.
    QTest::newRow("HTML 401") << 401
                              << QByteArray("<html><head><title>401 Authorization Required</title></head>"
                                            "<body><h1>401 Authorization Required</h1></body></html>")
                              << BlogError::LoginRefused;
    QTest::newRow("HTML 403") << 403
                              << QByteArray("<!DOCTYPE html><html><body><p>Access denied.</p></body></html>")
                              << BlogError::LoginRefused;
    QTest::newRow("PHP notice before the API error")
        << 401
        << QByteArray(
               "<br />\n<b>Notice</b>:  Undefined index: x in <b>/srv/a.php</b> on line <b>3</b><br />\n"
               R"({"code":"incorrect_password","message":"m"})")
        << BlogError::WrongPassword;
}

void TestPublish::restErrors()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(BlogError::Kind, kind);
    const WpRest::Json json = WpRest::readJson(answer(status, body));
    QCOMPARE(json.error.kind, kind);
    QCOMPARE(json.error.httpStatus, status);
    // A page that is no API error is shown as its text.
    if (json.error.code.isEmpty()) {
        const QString text = blogErrorText(json.error);
        QVERIFY2(!text.contains(u'<') && text.contains(Web::pageText(body)), qPrintable(text));
    }
}

void TestPublish::restAnswersAfterNotices_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<BlogError::Kind>("kind");
    const QByteArray json = R"({"id":12,"title":{"raw":"t"}})";
    QTest::newRow("JSON") << json << BlogError::None;
    QTest::newRow("PHP notice before the JSON")
        << "PHP Notice:  Undefined variable: x in /srv/wp-content/plugins/p.php on line 3\n" + json
        << BlogError::None;
    QTest::newRow("HTML notices before the JSON")
        << "<br />\n<b>Deprecated</b>:  f() [<a href='x'>x</a>] in <b>/srv/a.php</b> on line <b>3</b><br />\n"
           "<br />\n<b>Warning</b>:  {oops} in <b>/srv/b.php</b> on line <b>9</b><br />\n" +
               json
        << BlogError::None;
    QTest::newRow("junk") << QByteArray("Fatal error: Allowed memory size exhausted")
                          << BlogError::BadResponse;
    QTest::newRow("a page in place of the JSON")
        << QByteArray("<!DOCTYPE html><html><body>Home</body></html>") << BlogError::BadResponse;
    QTest::newRow("JSON cut off") << json.left(10) << BlogError::BadResponse;
}

void TestPublish::restAnswersAfterNotices()
{
    QFETCH(QByteArray, body);
    QFETCH(BlogError::Kind, kind);
    const WpRest::Json json = WpRest::readJson(answer(200, body));
    QCOMPARE(json.error.kind, kind);
    if (kind == BlogError::None)
        QCOMPARE(WpRest::readPost(json.value).value.post.id, QStringLiteral("12"));
    else
        QVERIFY(!blogErrorText(json.error).startsWith(resString(Str::PublishApiOff)));
}

void TestPublish::restPostIsRawAndIdsAreText()
{
    const QByteArray body =
        R"({"id":12,"status":"publish","link":"http://e/?p=12","modified_gmt":"2026-12-13T04:05:06",
        "title":{"raw":"〜 < & \"引用\"","rendered":"x"},"content":{"raw":"a\r\nb","rendered":"<p>a</p>"},
        "categories":[3,"4"],"tags":[]})";
    const BlogResult<WpRest::RawPost> post = WpRest::readPost(QJsonDocument::fromJson(body).object());
    QVERIFY(post.ok());
    QCOMPARE(post.value.post.id, QStringLiteral("12"));
    QCOMPARE(post.value.post.title, QStringLiteral("〜 < & \"引用\""));
    QCOMPARE(post.value.post.body, QStringLiteral("a\r\nb"));
    QCOMPARE(post.value.post.status, PostStatus::Publish);
    QCOMPARE(post.value.post.modified, QDateTime(QDate(2026, 12, 13), QTime(4, 5, 6), Qt::UTC));
    QCOMPARE(post.value.categoryIds, (QStringList{"3", "4"}));

    // An ID that a double cannot hold is not made up from a rounded number.
    QVERIFY(!WpRest::readPost(QJsonDocument::fromJson(R"({"id":12345678901234567890})").object()).ok());
    QCOMPARE(
        WpRest::readPost(QJsonDocument::fromJson(R"({"id":"13574907689357543220"})").object()).value.post.id,
        QStringLiteral("13574907689357543220"));
}

void TestPublish::restBodyReplacesTheWholePost()
{
    BlogPost post;
    post.title = QStringLiteral("t");
    post.body = QStringLiteral("a\nb");
    const QJsonObject o = QJsonDocument::fromJson(WpRest::postBody(post, {}, {})).object();
    // Every field goes, empty lists included, so that an update drops what was taken away.
    QCOMPARE(o.value("status").toString(), QStringLiteral("draft"));
    QVERIFY(o.value("categories").isArray() && o.value("tags").isArray());
    QCOMPARE(o.value("content").toString(), QStringLiteral("a\nb"));
    post.status = PostStatus::Publish;
    const QJsonObject published =
        QJsonDocument::fromJson(WpRest::postBody(post, {"3"}, {"18446744073709551615"})).object();
    QCOMPARE(published.value("status").toString(), QStringLiteral("publish"));
    QCOMPARE(published.value("categories").toArray().at(0).toInteger(), 3);
    QCOMPARE(published.value("tags").toArray().at(0).toString(), QStringLiteral("18446744073709551615"));
}

void TestPublish::everyFieldGoesWithAnUpdate_data()
{
    QTest::addColumn<PostStatus>("status");
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<QString>("restStatus");
    QTest::addColumn<QString>("xmlRpcStatus");
    const QDateTime past(QDate(2020, 5, 6), QTime(7, 8, 9), Qt::UTC);
    const QDateTime toCome = QDateTime::currentDateTimeUtc().addDays(30);
    QTest::newRow("draft, no date") << PostStatus::Draft << QDateTime() << "draft"
                                    << "draft";
    QTest::newRow("public, dated back") << PostStatus::Publish << past << "publish"
                                        << "publish";
    QTest::newRow("private") << PostStatus::Private << past << "private"
                             << "private";
    QTest::newRow("pending review") << PostStatus::Pending << QDateTime() << "pending"
                                    << "pending";
    // WordPress holds back a public post with a date to come; its REST API calls it "future".
    QTest::newRow("scheduled") << PostStatus::Scheduled << toCome << "future"
                               << "publish";
    QTest::newRow("public with a date to come") << PostStatus::Publish << toCome << "future"
                                                << "publish";
}

void TestPublish::everyFieldGoesWithAnUpdate()
{
    QFETCH(PostStatus, status);
    QFETCH(QDateTime, date);
    QFETCH(QString, restStatus);
    QFETCH(QString, xmlRpcStatus);
    BlogPost post;
    post.id = QStringLiteral("41");
    post.title = QStringLiteral("題");
    post.body = QStringLiteral("本文");
    post.status = status;
    post.date = date;
    post.slug = QStringLiteral("my-post");
    post.excerpt = QStringLiteral("抜粋");
    post.featuredImage = QStringLiteral("77");
    const QJsonObject rest = QJsonDocument::fromJson(WpRest::postBody(post, {}, {})).object();
    QCOMPARE(rest.value("status").toString(), restStatus);
    QCOMPARE(rest.value("date_gmt").toString(),
             date.isValid() ? date.toString(u"yyyy-MM-dd'T'HH:mm:ss") : QString());
    QCOMPARE(rest.value("slug").toString(), post.slug);
    QCOMPARE(rest.value("excerpt").toString(), post.excerpt);
    QCOMPARE(rest.value("featured_media").toInteger(), 77);

    const QVariantMap xml = MetaWeblogClient::contentStruct(post, {QStringLiteral("日記")});
    QCOMPARE(xml.value("post_status").toString(), xmlRpcStatus);
    QCOMPARE(xml.value("date_created_gmt").toDateTime(), date);
    QCOMPARE(xml.value("wp_slug").toString(), post.slug);
    QCOMPARE(xml.value("mt_excerpt").toString(), post.excerpt);
    QCOMPARE(xml.value("wp_post_thumbnail").toString(), QStringLiteral("77"));

    // A picture taken away goes as none; a new post without one names none at all.
    post.featuredImage.clear();
    QCOMPARE(QJsonDocument::fromJson(WpRest::postBody(post, {}, {}))
                 .object()
                 .value("featured_media")
                 .toInteger(-1),
             0);
    QCOMPARE(MetaWeblogClient::contentStruct(post, {}).value("wp_post_thumbnail"), QVariant(QString()));
    post.id.clear();
    QVERIFY(!MetaWeblogClient::contentStruct(post, {}).contains("wp_post_thumbnail"));
}

void TestPublish::statusesAndDatesAreReadBack_data()
{
    QTest::addColumn<QByteArray>("rest");
    QTest::addColumn<QVariantMap>("xmlRpc");
    QTest::addColumn<PostStatus>("status");
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<QDateTime>("modified");
    const QDateTime when(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    const QDateTime later = when.addSecs(60);
    const QDateTime toCome = QDateTime::currentDateTimeUtc().addDays(9);
    const QByteArray toComeText = toCome.toString(u"yyyy-MM-dd'T'HH:mm:ss").toLatin1();
    const QVariantMap base{{"postid", "5"}, {"title", "t"}, {"description", "b"}};
    const auto with = [&](QVariantMap more) {
        QVariantMap m = base;
        m.insert(more);
        return m;
    };
    QTest::newRow("private")
        << QByteArray(
               R"({"id":5,"status":"private","date_gmt":"2026-01-02T03:04:05","modified_gmt":"2026-01-02T03:05:05"})")
        << with({{"post_status", "private"}, {"date_created_gmt", when}, {"date_modified_gmt", later}})
        << PostStatus::Private << when << later;
    QTest::newRow("pending, dated")
        << QByteArray(
               R"({"id":5,"status":"pending","date_gmt":"2026-01-02T03:04:05","modified_gmt":"2026-01-02T03:05:05"})")
        << with({{"post_status", "pending"}, {"date_created_gmt", when}, {"date_modified_gmt", later}})
        << PostStatus::Pending << when << later;
    // A draft never dated: the blog reports its last save as its date.
    QTest::newRow("draft, never dated")
        << QByteArray(
               R"({"id":5,"status":"draft","date_gmt":"2026-01-02T03:05:05","modified_gmt":"2026-01-02T03:05:05"})")
        << with({{"post_status", "draft"}, {"date_created_gmt", later}, {"date_modified_gmt", later}})
        << PostStatus::Draft << QDateTime() << later;
    // XML-RPC lists a scheduled post as published, with its date to come.
    QTest::newRow("scheduled")
        << QByteArray(R"({"id":5,"status":"future","date_gmt":")" + toComeText +
                      R"(","modified_gmt":"2026-01-02T03:05:05"})")
        << with({{"post_status", "publish"}, {"date_created_gmt", toCome}, {"date_modified_gmt", later}})
        << PostStatus::Scheduled
        << QDateTime::fromString(QString::fromLatin1(toComeText), Qt::ISODate).toUTC() << later;
    // A server that gives no modification time gives none: its creation time never moves.
    QTest::newRow("published, no modification time")
        << QByteArray(R"({"id":5,"status":"publish","date_gmt":"2026-01-02T03:04:05"})")
        << with({{"post_status", "publish"}, {"dateCreated", when}}) << PostStatus::Publish << when
        << QDateTime();
}

void TestPublish::statusesAndDatesAreReadBack()
{
    QFETCH(QByteArray, rest);
    QFETCH(QVariantMap, xmlRpc);
    QFETCH(PostStatus, status);
    QFETCH(QDateTime, date);
    QFETCH(QDateTime, modified);
    const BlogResult<WpRest::RawPost> r = WpRest::readPost(QJsonDocument::fromJson(rest).object());
    QVERIFY(r.ok());
    const BlogResult<BlogPost> x = MetaWeblogClient::readPost(xmlRpc);
    QVERIFY(x.ok());
    for (const BlogPost& p : {r.value.post, x.value}) {
        QCOMPARE(p.status, status);
        QCOMPARE(p.modified, modified);
    }
    QCOMPARE(r.value.post.date, date);
    QCOMPARE(x.value.date.isValid(), date.isValid());
    if (date.isValid())
        QCOMPARE(x.value.date.toSecsSinceEpoch(), date.toSecsSinceEpoch());
}

void TestPublish::newPostWithoutAnAnswerIsUnknown_data()
{
    QTest::addColumn<BlogKind>("kind");
    QTest::addColumn<HttpResponse>("lost");
    QTest::addColumn<BlogError::Kind>("expected");
    HttpResponse timeout;
    timeout.error.kind = BlogError::Timeout;
    HttpResponse cut;
    cut.error.kind = BlogError::Network;
    QTest::newRow("REST, deadline passed") << BlogKind::WordPress << timeout << BlogError::OutcomeUnknown;
    QTest::newRow("REST, connection closed") << BlogKind::WordPress << cut << BlogError::OutcomeUnknown;
    QTest::newRow("REST, half an answer")
        << BlogKind::WordPress << answer(201, R"({"id":)") << BlogError::OutcomeUnknown;
    QTest::newRow("REST, a crash page")
        << BlogKind::WordPress << answer(500, "<html>Fatal error</html>") << BlogError::OutcomeUnknown;
    QTest::newRow("REST, refused") << BlogKind::WordPress
                                   << answer(400, R"({"code":"rest_invalid_param","message":"x"})")
                                   << BlogError::Server;
    QTest::newRow("XML-RPC, deadline passed") << BlogKind::XmlRpc << timeout << BlogError::OutcomeUnknown;
    QTest::newRow("XML-RPC, half an answer")
        << BlogKind::XmlRpc << answer(200, "<?xml version=\"1.0\"?><methodRe") << BlogError::OutcomeUnknown;
    QTest::newRow("XML-RPC, refused")
        << BlogKind::XmlRpc << answer(200, fault(401, "no")) << BlogError::Server;
}

void TestPublish::newPostWithoutAnAnswerIsUnknown()
{
    QFETCH(BlogKind, kind);
    QFETCH(HttpResponse, lost);
    QFETCH(BlogError::Kind, expected);
    BlogAccount account;
    account.kind = kind;
    account.site = QUrl("http://127.0.0.1:9/");
    ScriptedTransport t;
    if (kind == BlogKind::WordPress) {
        t.answers = {
            answer(200, "<html>", {{"link", "<http://127.0.0.1:9/wp-json/>; rel=\"https://api.w.org/\""}}),
            answer(200, R"({"home":"http://127.0.0.1:9/","namespaces":["wp/v2"]})"), answer(200, "[]"), lost};
    } else {
        t.answers = {
            answer(200, "<html>"),
            answer(200, reply("<array><data><value><struct><member><name>blogid</name><value>1</value>"
                              "</member></struct></value></data></array>")),
            answer(200, reply("<array><data></data></array>")), lost};
    }
    BlogPost post;
    post.title = QStringLiteral("題");
    const BlogResult<BlogPost> made = BlogClient::make(account, t)->publish(post);
    QCOMPARE(made.error.kind, expected);
    QCOMPARE(t.sent.size(), std::size_t(4));
}

void TestPublish::restDiscoveryFollowsTheLinkOrFallsBack()
{
    const QByteArray index =
        R"({"name":"ブログ","home":"http://127.0.0.1:9/","namespaces":["oembed/1.0","wp/v2"]})";
    BlogAccount account;
    account.site = QUrl("http://127.0.0.1:9/");
    account.user = QStringLiteral("u");
    account.password = QStringLiteral("p w");
    {
        ScriptedTransport t;
        t.answers = {
            answer(200, "<html>", {{"link", "<http://127.0.0.1:9/wp-json/>; rel=\"https://api.w.org/\""}}),
            answer(200, index), answer(200, R"({"id":1})")};
        auto client = BlogClient::make(account, t);
        const BlogResult<BlogInfo> info = client->login();
        QVERIFY(info.ok());
        QCOMPARE(info.value.name, QStringLiteral("ブログ"));
        QCOMPARE(t.sent.size(), size_t(3));
        QVERIFY(!t.sent[0].carriesPassword);
        QCOMPARE(t.sent[1].url.toString(), QStringLiteral("http://127.0.0.1:9/wp-json/"));
        QCOMPARE(t.sent[2].url.toString(),
                 QStringLiteral("http://127.0.0.1:9/wp-json/wp/v2/users/me?context=edit"));
        QCOMPARE(t.sent[2].headers.front().second, QByteArray("Basic ") + QByteArray("u:p w").toBase64());
    }
    {
        // No Link header, and the fallback gives the home page: the API is off.
        ScriptedTransport t;
        t.answers = {answer(200, "<html>"), answer(200, "<!DOCTYPE html><html>")};
        auto client = BlogClient::make(account, t);
        QCOMPARE(client->login().error.kind, BlogError::ApiOff);
        QCOMPARE(t.sent[1].url.toString(), QStringLiteral("http://127.0.0.1:9/?rest_route=/"));
        QCOMPARE(t.sent.size(), size_t(2));
    }
    {
        ScriptedTransport t;
        t.answers = {answer(404, "<html>"), answer(404, "<html>")};
        QCOMPARE(BlogClient::make(account, t)->login().error.kind, BlogError::HostNotFound);
    }
}

void TestPublish::xmlRpcDiscoveryFollowsRsdOrFallsBack()
{
    BlogAccount account;
    account.kind = BlogKind::XmlRpc;
    account.site = QUrl("http://127.0.0.1:9/blog");
    const QByteArray blogs =
        "<array><data><value><struct><member><name>blogid</name><value>1</value></member>"
        "<member><name>blogName</name><value>名前</value></member></struct></value></data></array>";
    {
        ScriptedTransport t;
        t.answers = {
            answer(200, "<link rel=\"EditURI\" href=\"/blog/xmlrpc.php?rsd\">"),
            answer(200, "<rsd><api name=\"MetaWeblog\" blogID=\"1\" apiLink=\"/blog/xmlrpc.php\"/></rsd>"),
            answer(200, reply(blogs))};
        const BlogResult<BlogInfo> info = BlogClient::make(account, t)->login();
        QVERIFY(info.ok());
        QCOMPARE(info.value.name, QStringLiteral("名前"));
        QCOMPARE(t.sent[2].url.toString(), QStringLiteral("http://127.0.0.1:9/blog/xmlrpc.php"));
        QCOMPARE(t.sent[2].method, QByteArray("POST"));
    }
    {
        ScriptedTransport t;
        t.answers = {answer(200, "<html>"), answer(200, fault(403, "Incorrect username or password."))};
        QCOMPARE(BlogClient::make(account, t)->login().error.kind, BlogError::WrongPassword);
        QCOMPARE(t.sent[1].url.toString(), QStringLiteral("http://127.0.0.1:9/blog/xmlrpc.php"));
    }
}

void TestPublish::passwordNeverGoesOverPlainHttp()
{
    for (BlogKind kind : {BlogKind::WordPress, BlogKind::XmlRpc}) {
        BlogAccount account;
        account.kind = kind;
        account.site = QUrl("http://blog.example.com/");
        account.password = QStringLiteral("secret");
        const std::deque<HttpResponse> script{
            answer(200, "<html>",
                   {{"Link", "<http://blog.example.com/wp-json/>; rel=\"https://api.w.org/\""}}),
            answer(200, R"({"name":"b","namespaces":["wp/v2"]})")};
        ScriptedTransport t;
        t.answers = script;
        auto client = BlogClient::make(account, t);
        QCOMPARE(client->login().error.kind, BlogError::PlainHttp);
        for (const HttpRequest& r : t.sent) {
            QVERIFY(!r.carriesPassword);
            QVERIFY(!r.body.contains("secret"));
        }

        account.plainHttpHosts = {QStringLiteral("blog.example.com")};
        ScriptedTransport agreed;
        agreed.answers = script;
        BlogClient::make(account, agreed)->login();
        QVERIFY(std::any_of(agreed.sent.begin(), agreed.sent.end(),
                            [](const HttpRequest& r) { return r.carriesPassword; }));

        // The consent is for that host: the site's page names an API on another one.
        ScriptedTransport elsewhere;
        elsewhere.answers = {
            answer(200, "<html><link rel=\"EditURI\" href=\"http://api.example.net/xmlrpc.php?rsd\">",
                   {{"Link", "<http://api.example.net/wp-json/>; rel=\"https://api.w.org/\""}}),
            kind == BlogKind::WordPress
                ? answer(200, R"({"name":"b","namespaces":["wp/v2"]})")
                : answer(200, "<rsd><api name=\"MetaWeblog\" blogID=\"1\" "
                              "apiLink=\"http://api.example.net/xmlrpc.php\"/></rsd>")};
        const BlogError error = BlogClient::make(account, elsewhere)->login().error;
        QCOMPARE(error.kind, BlogError::PlainHttp);
        QVERIFY2(blogErrorText(error).contains(QStringLiteral("api.example.net")),
                 qPrintable(blogErrorText(error)));
        for (const HttpRequest& r : elsewhere.sent) {
            QVERIFY(!r.carriesPassword);
            QVERIFY(!r.body.contains("secret"));
        }
    }
}

void TestPublish::changesGoOnceAndUploadsWaitLonger_data()
{
    QTest::addColumn<BlogKind>("kind");
    QTest::newRow("REST") << BlogKind::WordPress;
    QTest::newRow("XML-RPC") << BlogKind::XmlRpc;
}

void TestPublish::changesGoOnceAndUploadsWaitLonger()
{
    QFETCH(BlogKind, kind);
    BlogAccount account;
    account.kind = kind;
    account.site = QUrl("http://127.0.0.1:9/");
    account.password = QStringLiteral("p");
    ScriptedTransport t;
    const HttpResponse media =
        kind == BlogKind::WordPress
            ? answer(201, R"({"source_url":"http://127.0.0.1:9/a.png"})")
            : answer(200, reply("<struct><member><name>url</name><value>http://127.0.0.1:9/"
                                "a.png</value></member></struct>"));
    if (kind == BlogKind::WordPress) {
        const HttpResponse post = answer(200, R"({"id":5,"status":"draft"})");
        t.answers = {
            answer(200, "<html>", {{"Link", "<http://127.0.0.1:9/wp-json/>; rel=\"https://api.w.org/\""}}),
            answer(200, R"({"namespaces":["wp/v2"]})"),
            answer(200, "[]"),
            post,
            answer(200, "[]"),
            post,
            media,
            media};
    } else {
        const HttpResponse post =
            answer(200, reply("<struct><member><name>postid</name><value>5</value></member></struct>"));
        t.answers = {
            answer(200, "<html>"),
            answer(200, reply("<array><data><value><struct><member><name>blogid</name><value>1</value>"
                              "</member></struct></value></data></array>")),
            answer(200, reply("<array><data></data></array>")),
            answer(200, reply("<string>5</string>")),
            post,
            answer(200, reply("<array><data></data></array>")),
            answer(200, reply("<boolean>1</boolean>")),
            post,
            media,
            media};
    }
    const std::unique_ptr<BlogClient> client = BlogClient::make(account, t);
    BlogPost post;
    post.title = QStringLiteral("t");
    QVERIFY(client->publish(post).ok());
    const size_t made = t.sent.size() - (kind == BlogKind::WordPress ? 1 : 2);
    post.id = QStringLiteral("5");
    QVERIFY(client->publish(post).ok());
    const size_t changed = t.sent.size() - (kind == BlogKind::WordPress ? 1 : 2);
    QVERIFY(client->uploadMedia({QStringLiteral("s.png"), "image/png", QByteArray(1024, 'p')}).ok());
    QVERIFY(
        client->uploadMedia({QStringLiteral("b.png"), "image/png", QByteArray(5 * 1024 * 1024, 'p')}).ok());
    const HttpRequest& small = t.sent[t.sent.size() - 2];
    const HttpRequest& big = t.sent.back();

    // What makes something new goes once; an update, which changes nothing when it goes
    // twice, and the reads may go again.
    for (size_t i = 0; i < t.sent.size(); ++i)
        QCOMPARE(t.sent[i].once, i == made || &t.sent[i] == &small || &t.sent[i] == &big);
    QVERIFY(t.sent[changed].method == "POST" && !t.sent[changed].once);
    // A large upload gets longer than the usual half minute; a small one no less.
    QVERIFY(small.timeoutMs >= 30000);
    QVERIFY2(big.timeoutMs > 2 * small.timeoutMs, qPrintable(QString::number(big.timeoutMs)));
}

void TestPublish::messagesSayWhatTheServerSaid()
{
    BlogError wrong;
    wrong.kind = BlogError::WrongPassword;
    wrong.detail = QStringLiteral("Incorrect username or password.");
    BlogError refused = WpRest::readError(
        401, R"({"code":"rest_not_logged_in","message":"You are not currently logged in."})");
    BlogError off;
    off.kind = BlogError::ApiOff;
    BlogError down;
    down.kind = BlogError::ServerDown;
    const QStringList texts{blogErrorText(wrong), blogErrorText(refused), blogErrorText(off),
                            blogErrorText(down)};
    QVERIFY(texts[0].contains(wrong.detail));
    QVERIFY(texts[1].contains(QStringLiteral("You are not currently logged in.")));
    QVERIFY(texts[1].contains(QStringLiteral("HTTP 401")));
    QVERIFY(!texts[1].contains(QStringLiteral("パスワードが違います")));
    QCOMPARE(QSet<QString>(texts.begin(), texts.end()).size(), 4);
    QCOMPARE(blogErrorText(BlogError{}), QString());
}

void TestPublish::accountsLiveInTheirOwnSection()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kumorial.ini"));
    const QByteArray seed = "[Settings]\r\nWebPage=http://example.com/\r\n[Option]\r\nTransparency=80\r\n";
    TestSupport::writeBytes(path, seed);
    ProfileStore store(path);
    StoredAccount a;
    a.name = QStringLiteral("日記 = [main]");
    a.kind = BlogKind::XmlRpc;
    a.site = QUrl(QStringLiteral("https://blog.example.jp/path?x=1"));
    a.user = QStringLiteral("me");
    a.plainHttpHosts = {QStringLiteral("blog.example.jp"), QStringLiteral("api.example.jp")};
    a = BlogAccounts::save(store, a);
    QVERIFY(!a.id.isEmpty());

    const QByteArray bytes = TestSupport::readBytes(path);
    QVERIFY2(bytes.startsWith(seed), bytes.constData());
    QVERIFY(bytes.contains("[BlogAccounts]"));

    const std::vector<StoredAccount> loaded = BlogAccounts::load(ProfileStore(path));
    QCOMPARE(loaded.size(), size_t(1));
    QCOMPARE(loaded[0].id, a.id);
    QCOMPARE(loaded[0].name, a.name);
    QCOMPARE(loaded[0].kind, BlogKind::XmlRpc);
    QCOMPARE(loaded[0].site, a.site);
    QCOMPARE(loaded[0].user, a.user);
    QCOMPARE(loaded[0].plainHttpHosts, a.plainHttpHosts);
    // The keyring entry follows the account's kind, user and site, not its name.
    StoredAccount renamed = loaded[0];
    renamed.name = QStringLiteral("別名");
    QCOMPARE(renamed.passwordKey(), a.passwordKey());
    renamed.user = QStringLiteral("other");
    QVERIFY(renamed.passwordKey() != a.passwordKey());
}

void TestPublish::accountKindsRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kumorial.ini"));
    // An account from before kinds were written, and one of a kind a later version knows.
    const QByteArray seed = "[BlogAccounts]\r\nAccounts=old,new\r\nAccountoldName=古い\r\n"
                            "AccountoldSite=https://old.example/\r\nAccountoldUser=me\r\n"
                            "AccountnewName=新しい\r\nAccountnewKind=someday\r\n"
                            "AccountnewSite=https://new.example/\r\nAccountnewUser=me\r\n";
    TestSupport::writeBytes(path, seed);
    ProfileStore store(path);
    std::vector<StoredAccount> loaded = BlogAccounts::load(store);
    // The unknown kind is left alone, never taken for WordPress.
    QCOMPARE(loaded.size(), std::size_t(1));
    QCOMPARE(loaded[0].kind, BlogKind::WordPress);
    // Editing the old account writes only what changed: no key of another kind appears.
    StoredAccount edited = loaded[0];
    edited.user = QStringLiteral("you");
    BlogAccounts::save(store, edited, &loaded[0]);
    QByteArray bytes = TestSupport::readBytes(path);
    QCOMPARE(bytes, QByteArray(seed).replace("AccountoldUser=me", "AccountoldUser=you"));

    for (const bool basic : {false, true}) {
        StoredAccount h;
        h.name = QStringLiteral("はてな");
        h.kind = BlogKind::Hatena;
        h.site = QUrl(QStringLiteral("https://blog.hatena.ne.jp/owner/example.hatenablog.com/atom"));
        h.user = QStringLiteral("member");
        h.basicAuth = basic;
        h = BlogAccounts::save(store, h);
        const std::vector<StoredAccount> again = BlogAccounts::load(ProfileStore(path));
        const auto it =
            std::find_if(again.begin(), again.end(), [&](const StoredAccount& a) { return a.id == h.id; });
        QVERIFY(it != again.end());
        QCOMPARE(it->kind, BlogKind::Hatena);
        QCOMPARE(it->basicAuth, basic);
        QCOMPARE(it->site, h.site);
        QCOMPARE(it->account(QStringLiteral("key")).basicAuth, basic);
        QVERIFY(it->passwordKey().startsWith(QStringLiteral("hatena ")));
        BlogAccounts::remove(store, h.id);
    }
    // The unknown account is still there for the copy that knows it.
    QVERIFY(TestSupport::readBytes(path).contains("AccountnewKind=someday"));
}

void TestPublish::twoCopiesKeepEachOthersAccounts()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kumorial.ini"));
    ProfileStore first(path), second(path);
    QVERIFY(BlogAccounts::load(first).empty());
    QVERIFY(BlogAccounts::load(second).empty()); // both have read the file
    StoredAccount x, y;
    x.name = QStringLiteral("x");
    x.site = QUrl(QStringLiteral("https://x.example/"));
    y.name = QStringLiteral("y");
    y.site = QUrl(QStringLiteral("https://y.example/"));
    x = BlogAccounts::save(first, x);
    y = BlogAccounts::save(second, y);
    auto names = [](const std::vector<StoredAccount>& list) {
        QStringList n;
        for (const StoredAccount& a : list)
            n.append(a.name);
        return n;
    };
    QCOMPARE(names(BlogAccounts::load(first)), (QStringList{"x", "y"}));
    BlogAccounts::remove(first, x.id);
    y.name = QStringLiteral("y2");
    BlogAccounts::save(second, y);
    QCOMPARE(names(BlogAccounts::load(second)), QStringList{"y2"});
    QCOMPARE(names(BlogAccounts::load(ProfileStore(path))), QStringList{"y2"});
}

void TestPublish::twoCopiesEditingOneAccountKeepEachOthersFields()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kumorial.ini"));
    ProfileStore first(path), second(path);
    StoredAccount made;
    made.name = QStringLiteral("日記");
    made.site = QUrl(QStringLiteral("https://blog.example/"));
    made.user = QStringLiteral("me");
    made = BlogAccounts::save(first, made);
    // Each copy's accounts dialog shows the account as it was.
    const StoredAccount seenByFirst = BlogAccounts::load(first).front();
    const StoredAccount seenBySecond = BlogAccounts::load(second).front();

    StoredAccount renamed = seenByFirst;
    renamed.name = QStringLiteral("旅日記");
    BlogAccounts::save(first, renamed, &seenByFirst);
    StoredAccount moved = seenBySecond;
    moved.kind = BlogKind::XmlRpc;
    moved.user = QStringLiteral("you");
    moved.plainHttpHosts = {QStringLiteral("blog.example")};
    const StoredAccount stored = BlogAccounts::save(second, moved, &seenBySecond);
    // What the second copy stores, and says it stored, keeps the first copy's new name.
    QCOMPARE(stored.name, QStringLiteral("旅日記"));
    const std::vector<StoredAccount> both = BlogAccounts::load(ProfileStore(path));
    QCOMPARE(both.size(), size_t(1));
    QCOMPARE(both[0].name, QStringLiteral("旅日記"));
    QCOMPARE(both[0].kind, BlogKind::XmlRpc);
    QCOMPARE(both[0].user, QStringLiteral("you"));
    QCOMPARE(both[0].site, made.site);
    QCOMPARE(both[0].plainHttpHosts, QStringList{QStringLiteral("blog.example")});

    // One copy removed it while the other edited it: the edit brings it back whole.
    const StoredAccount before = BlogAccounts::load(second).front();
    BlogAccounts::remove(first, made.id);
    StoredAccount edited = before;
    edited.name = QStringLiteral("戻った");
    BlogAccounts::save(second, edited, &before);
    const std::vector<StoredAccount> back = BlogAccounts::load(ProfileStore(path));
    QCOMPARE(back.size(), size_t(1));
    QCOMPARE(back[0].name, QStringLiteral("戻った"));
    QCOMPARE(back[0].site, made.site);
    QCOMPARE(back[0].user, QStringLiteral("you"));
}

void TestPublish::accountsKeepConsentByHostAndNoUserInfo()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kumorial.ini"));
    // An account as a copy from before the host list wrote it: consent for its site alone.
    TestSupport::writeBytes(path, "[BlogAccounts]\r\nAccounts=a1\r\nAccounta1Name=n\r\n"
                                  "Accounta1Site=http://old.example/\r\nAccounta1PlainHttp=1\r\n");
    ProfileStore store(path);
    StoredAccount a = BlogAccounts::load(store).front();
    QCOMPARE(a.plainHttpHosts, QStringList{QStringLiteral("old.example")});

    // A user name and password typed into the address never reach the file.
    a.site = QUrl(QStringLiteral("http://me:secret-words@old.example/"));
    a = BlogAccounts::save(store, a);
    QCOMPARE(a.site, QUrl(QStringLiteral("http://old.example/")));
    QVERIFY(!TestSupport::readBytes(path).contains("secret-words"));
    // A new site's host is no longer agreed to; a copy from before reads that too.
    a.site = QUrl(QStringLiteral("http://new.example/"));
    BlogAccounts::save(store, a);
    QVERIFY(TestSupport::readBytes(path).contains("Accounta1PlainHttp=0"));
}

QTEST_GUILESS_MAIN(TestPublish)
#include "tst_publish.moc"
