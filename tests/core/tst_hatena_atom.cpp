// Hatena Blog's AtomPub on bytes: WSSE, the entry sent, the readers of what the server
// sends, Fotolife's upload, error bodies, and the client's choices on a scripted server.
#include "core/publish/Fotolife.h"
#include "core/publish/HatenaAtom.h"
#include "core/publish/HatenaClient.h"
#include "core/publish/Web.h"
#include "core/publish/Wsse.h"
#include "core/res/Strings.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <QXmlStreamReader>
#include <functional>

using HatenaAtom::AtomEntry;
using HatenaAtom::Syntax;
using Flat = QMultiMap<QString, QString>;

// These are registered so that AtomEntry and Syntax can serve as data-table columns and QFETCH
// targets.
Q_DECLARE_METATYPE(AtomEntry)
Q_DECLARE_METATYPE(Syntax)

namespace {
// Reads a file from the hatena fixtures directory. A missing file aborts the whole run through
// qFatal instead of failing one test.
QByteArray fixture(const char* name)
{
    QFile f(QStringLiteral(KUMORIAL_FIXTURES "/hatena/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("no fixture %s", name);
    return f.readAll();
}

// Every element and attribute of a document by its path of namespaces and names, read
// with Qt's reader on its own, so that a namespace both sides get wrong cannot pass.
QMultiMap<QString, QString> flatten(const QByteArray& xml)
{
    // Known namespaces get short prefixes and any other becomes ?, so an element in an unexpected
    // namespace yields a key that never matches the expected map.
    static const QHash<QString, QString> short_{
        {QStringLiteral("http://www.w3.org/2005/Atom"), "atom"},
        {QStringLiteral("http://www.w3.org/2007/app"), "app"},
        {QStringLiteral("http://www.hatena.ne.jp/info/xmlns#hatenablog"), "hatenablog"},
        {QStringLiteral("http://purl.org/atom/ns#"), "atom03"},
        {QStringLiteral("http://purl.org/dc/elements/1.1/"), "dc"}};
    QMultiMap<QString, QString> out;
    QXmlStreamReader x(xml);
    QStringList path;
    QString text;
    // Keys are slash-joined prefix:name paths such as atom:entry/app:control/app:draft, and an
    // attribute adds @name. A value is recorded when its element ends, so a parent holds only the
    // text after its last child, often empty, as the expected maps show.
    while (!x.atEnd()) {
        switch (x.readNext()) {
        case QXmlStreamReader::StartElement: {
            path.append(short_.value(x.namespaceUri().toString(), QStringLiteral("?")) + u':' +
                        x.name().toString());
            const QString at = path.join(u'/');
            for (const QXmlStreamAttribute& a : x.attributes())
                out.insert(at + u'@' + a.name().toString(), a.value().toString());
            // Clearing at each start tag drops any text that came before a child element.
            text.clear();
            break;
        }
        case QXmlStreamReader::Characters:
            text += x.text();
            break;
        case QXmlStreamReader::EndElement:
            out.insert(path.join(u'/'), text);
            text.clear();
            path.removeLast();
            break;
        default:
            break;
        }
    }
    // A malformed document stops the run rather than returning a partial map.
    if (x.hasError())
        qFatal("not XML: %s", qPrintable(x.errorString()));
    return out;
}

QDateTime jst(int y, int mo, int d, int h, int mi, int s)
{
    // Builds a date and time at a fixed offset of nine hours ahead of UTC.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::OffsetFromUTC, 9 * 3600);
}

// This is the endpoint the client tests share; the transports answer with the service document
// only at this exact URL.
const QUrl Root(QStringLiteral("https://blog.hatena.ne.jp/owner/example.hatenablog.com/atom"));

// A server in a function: each request is answered by `answer`, and kept.
class FunctionTransport : public HttpTransport {
public:
    // answer decides every response, and sent keeps each request in order so that tests can count
    // calls and inspect headers.
    std::function<HttpResponse(const HttpRequest&)> answer;
    std::vector<HttpRequest> sent;
    HttpResponse send(const HttpRequest& request) override
    {
        sent.push_back(request);
        return answer(request);
    }
};

// Headers default to none, which is how the 201 without a Location is built.
HttpResponse reply(int status, const QByteArray& body, HttpHeaders headers = {})
{
    HttpResponse r;
    r.status = status;
    r.body = body;
    r.headers = std::move(headers);
    return r;
}

// An https account on Root; tests copy it and change fields, as in the plain-http case.
BlogAccount account()
{
    BlogAccount a;
    a.kind = BlogKind::Hatena;
    a.site = Root;
    a.user = QStringLiteral("member");
    a.password = QStringLiteral("api-key");
    return a;
}

// A minimal Atom entry whose edit link is whatever the test passes, so a server can claim an entry
// lives on any host.
QByteArray oneEntry(const QByteArray& editHref)
{
    return "<entry xmlns='http://www.w3.org/2005/Atom'><link rel='edit' href='" + editHref +
           "'/><title>t</title><content type='text/html'>c</content></entry>";
}
} // namespace

class TestHatenaAtom : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wsseDigestMatchesTheVector();
    void wsseHeader();
    void entrySent_data();
    void entrySent();
    void entryTextArrivesExactly();
    void entryReadFromEitherNamespaceStyle_data();
    void entryReadFromEitherNamespaceStyle();
    void entryReaderTakesEveryField();
    void feedServiceAndCategories();
    void readersRefuse_data();
    void readersRefuse();
    void dates_data();
    void dates();
    void rootEndpoint_data();
    void rootEndpoint();
    void errorBodies_data();
    void errorBodies();
    void fotolifeUpload();
    void fotolifeAnswer();
    void pictureMarkup_data();
    void pictureMarkup();
    void updateCarriesWhatThePostDoesNotSet();
    void clientSendsCredentialsOnlyToTheEndpointServer();
    void clientKeepsAnEntryWhoseAnswerIsUnreadable();
    void clientStopsOnARepeatingNextPage();
    void errorMessages_data();
    void errorMessages();
};

void TestHatenaAtom::wsseDigestMatchesTheVector()
{
    // Pins passwordDigest to a known vector: nonce bytes, Created text and password go in, and a
    // base64 digest comes out.
    QCOMPARE(Wsse::passwordDigest("cc266ef542e06cc2", "2014-12-01T03:39:38Z", QStringLiteral("pass")),
             QByteArray("8OjkyL8RK7/vse443STJVoOc7hw="));
}

void TestHatenaAtom::wsseHeader()
{
    // header assembles the X-WSSE value from the user, the digest, the base64 nonce and Created.
    // With the same inputs, its digest field must equal the vector above.
    QCOMPARE(Wsse::header(QStringLiteral("hatena"), QStringLiteral("pass"), "cc266ef542e06cc2",
                          "2014-12-01T03:39:38Z"),
             QByteArray("UsernameToken Username=\"hatena\", PasswordDigest=\"8OjkyL8RK7/vse443STJVoOc7hw=\", "
                        "Nonce=\"Y2MyNDRkOGM4YTU0Y2ZkYQ==\", Created=\"2014-12-01T03:39:38Z\""));
    // A name that would end the field or the header is refused, not sent.
    for (const QString& user : {QStringLiteral("a\"b"), QStringLiteral("a\r\nX-Evil: 1"), QString()})
        QVERIFY2(Wsse::header(user, QStringLiteral("k"), "n", "c").isEmpty(), qPrintable(user));

    // Every request has its own nonce, and Created is now, in UTC.
    const QByteArray a = Wsse::freshHeader(QStringLiteral("hatena"), QStringLiteral("pass"));
    // Two calls in a row must yield different nonces. The pattern also requires Created to be in
    // whole seconds with a Z suffix.
    const QByteArray b = Wsse::freshHeader(QStringLiteral("hatena"), QStringLiteral("pass"));
    static const QRegularExpression fields(QStringLiteral(
        "Nonce=\"([A-Za-z0-9+/=]+)\", Created=\"(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ)\""));
    const QRegularExpressionMatch ma = fields.match(QString::fromLatin1(a));
    const QRegularExpressionMatch mb = fields.match(QString::fromLatin1(b));
    QVERIFY2(ma.hasMatch() && mb.hasMatch(), a.constData());
    QVERIFY(ma.captured(1) != mb.captured(1));
    // The raw nonce is 20 bytes before base64 encoding.
    QCOMPARE(QByteArray::fromBase64(ma.captured(1).toLatin1()).size(), 20);
    const QDateTime created = QDateTime::fromString(ma.captured(2), Qt::ISODate);
    // Created must be within 120 seconds of the test's own UTC clock.
    QVERIFY(qAbs(created.secsTo(QDateTime::currentDateTimeUtc())) < 120);
    // The digest is over the raw nonce and Created exactly as sent.
    QVERIFY(a.contains("PasswordDigest=\"" +
                       Wsse::passwordDigest(QByteArray::fromBase64(ma.captured(1).toLatin1()),
                                            ma.captured(2).toLatin1(), QStringLiteral("pass")) +
                       '"'));
}

void TestHatenaAtom::entrySent_data()
{
    QTest::addColumn<AtomEntry>("entry");
    QTest::addColumn<Flat>("expected");

    // The expected maps come from flatten, so containers such as app:control and atom:entry appear
    // with empty text, and an absent atom:updated key means no date was written.
    AtomEntry draft;
    draft.title = QStringLiteral("下書き");
    draft.content = QStringLiteral("本文");
    draft.draft = true;
    QTest::newRow("a new draft: flags spelled out, no date, type text/plain")
        << draft
        << Flat{{"atom:entry/atom:title", "下書き"},
                {"atom:entry/atom:content", "本文"},
                {"atom:entry/atom:content@type", "text/plain"},
                {"atom:entry/app:control/app:draft", "yes"},
                {"atom:entry/app:control/app:preview", "no"},
                {"atom:entry/app:control/hatenablog:scheduled", "no"},
                {"atom:entry/app:control", ""},
                {"atom:entry", ""}};

    AtomEntry full;
    full.title = QStringLiteral("予約");
    full.content = QStringLiteral("# 見出し");
    full.contentType = QStringLiteral("text/x-markdown");
    full.authorName = QStringLiteral("owner");
    // 20:00 at +09:00 must be written with that offset, not converted to UTC.
    full.updated = jst(2026, 12, 24, 20, 0, 0);
    // The second category holds a quote and an angle bracket, which must arrive unchanged as
    // attribute text.
    full.categories = QStringList{QStringLiteral("日記"), QStringLiteral("a\"b<c")};
    full.draft = true;
    full.preview = true;
    full.scheduled = true;
    full.customUrl = QStringLiteral("happy/new-year");
    // QMultiMap keeps repeated keys, so both category terms and both empty category elements must
    // be present.
    QTest::newRow("a scheduled draft with everything set")
        << full
        << Flat{{"atom:entry/atom:title", "予約"},
                {"atom:entry/atom:author/atom:name", "owner"},
                {"atom:entry/atom:author", ""},
                {"atom:entry/atom:content", "# 見出し"},
                {"atom:entry/atom:content@type", "text/x-markdown"},
                {"atom:entry/atom:updated", "2026-12-24T20:00:00+09:00"},
                {"atom:entry/atom:category@term", "日記"},
                {"atom:entry/atom:category@term", "a\"b<c"},
                {"atom:entry/atom:category", ""},
                {"atom:entry/atom:category", ""},
                {"atom:entry/app:control/app:draft", "yes"},
                {"atom:entry/app:control/app:preview", "yes"},
                {"atom:entry/app:control/hatenablog:scheduled", "yes"},
                {"atom:entry/app:control", ""},
                {"atom:entry/hatenablog:custom-url", "happy/new-year"},
                {"atom:entry", ""}};

    AtomEntry utc;
    utc.title = QStringLiteral("t");
    // No content is set here, yet an empty content element typed text/plain is still expected.
    utc.updated = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    QTest::newRow("a UTC date keeps an explicit offset")
        << utc
        << Flat{{"atom:entry/atom:title", "t"},
                {"atom:entry/atom:content", ""},
                {"atom:entry/atom:content@type", "text/plain"},
                {"atom:entry/atom:updated", "2026-01-02T03:04:05+00:00"},
                {"atom:entry/app:control/app:draft", "no"},
                {"atom:entry/app:control/app:preview", "no"},
                {"atom:entry/app:control/hatenablog:scheduled", "no"},
                {"atom:entry/app:control", ""},
                {"atom:entry", ""}};
}

void TestHatenaAtom::entrySent()
{
    QFETCH(AtomEntry, entry);
    QFETCH(Flat, expected);
    const QByteArray xml = HatenaAtom::entryXml(entry);
    // On failure, the first 50 bytes are shown.
    QVERIFY2(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), xml.left(50).constData());
    // flatten reads the bytes again with Qt's parser, so the comparison checks namespaces as well
    // as text.
    QCOMPARE(flatten(xml), expected);
}

void TestHatenaAtom::entryTextArrivesExactly()
{
    AtomEntry e;
    e.title = QStringLiteral("A & B <c> \"d\"");
    // The content mixes CRLF, a lone CR, LF, markup, a tab and a surrogate pair. It also adds
    // three units that XML 1.0 cannot carry: a control character, U+FFFE and a lone high
    // surrogate.
    e.content = QStringLiteral("一行目\r\n二行目\rCR だけ\n<p>&amp;</p>\t😀") + QChar(0x01) + QChar(0xFFFE) +
                QChar(0xD800) + QStringLiteral("終わり");
    e.categories = {QStringLiteral("改行\nあり")};
    // The entry is written and read straight back, with Root as the base for any relative link.
    const BlogResult<AtomEntry> back = HatenaAtom::readEntry(HatenaAtom::entryXml(e), Root);
    QVERIFY2(back.ok(), qPrintable(back.error.detail));
    QCOMPARE(back.value.title, e.title);
    // Characters XML cannot carry are left out; CR stays CR.
    QCOMPARE(back.value.content, QStringLiteral("一行目\r\n二行目\rCR だけ\n<p>&amp;</p>\t😀終わり"));
    // A newline in a category attribute must come back as a newline. Under XML attribute
    // normalisation, a literal newline would read back as a space, so the writer has to escape it.
    QCOMPARE(back.value.categories, e.categories);
}

void TestHatenaAtom::entryReadFromEitherNamespaceStyle_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("editUrl");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<Syntax>("syntax");
    QTest::addColumn<QDateTime>("edited");
    QTest::addColumn<bool>("draft");
    // Both fixtures must give the same title, alternate link, updated time and first category.
    // Only the edit URL, content type, edited time and draft flag vary by row.
    QTest::newRow("declared on the root")
        << fixture("entry.xml") << Root.toString() + "/entry/12921228815733195303"
        << "text/x-markdown" << Syntax::Markdown << jst(2026, 12, 20, 9, 30, 12) << true;
    // Prefixes of its own on each element, a relative edit address, and look-alikes of
    // Atom's elements in other namespaces.
    QTest::newRow("declared on each element")
        << fixture("entry-scattered.xml") << Root.toString() + "/entry/8454420450069769115"
        << "text/x-hatena-syntax" << Syntax::Hatena
        << QDateTime(QDate(2026, 12, 20), QTime(0, 30, 12), Qt::UTC) << false;
}

void TestHatenaAtom::entryReadFromEitherNamespaceStyle()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, editUrl);
    QFETCH(QString, contentType);
    QFETCH(Syntax, syntax);
    QFETCH(QDateTime, edited);
    QFETCH(bool, draft);
    const BlogResult<AtomEntry> e = HatenaAtom::readEntry(xml, Root);
    QVERIFY2(e.ok(), qPrintable(e.error.detail));
    QCOMPARE(e.value.title, QStringLiteral("猫 & 犬"));
    QCOMPARE(e.value.editUrl.toString(), editUrl);
    QCOMPARE(e.value.alternateUrl.toString(),
             QStringLiteral("https://example.hatenablog.com/entry/2026/12/24/200000"));
    QCOMPARE(e.value.contentType, contentType);
    // syntaxOf maps the content type to a Syntax, as the rows show: text/x-markdown to Markdown
    // and text/x-hatena-syntax to Hatena.
    QCOMPARE(HatenaAtom::syntaxOf(e.value.contentType), syntax);
    QCOMPARE(e.value.updated, jst(2026, 12, 24, 20, 0, 0));
    QCOMPARE(e.value.edited, edited);
    QCOMPARE(e.value.draft, draft);
    QCOMPARE(e.value.categories.front(), QStringLiteral("日記"));
}

void TestHatenaAtom::entryReaderTakesEveryField()
{
    const BlogResult<AtomEntry> r = HatenaAtom::readEntry(fixture("entry.xml"), Root);
    QVERIFY2(r.ok(), qPrintable(r.error.detail));
    const AtomEntry& e = r.value;
    // The reader must also take id, the preview link, the author, the raw content, the summary,
    // the published date, the categories, the three flags and the custom URL.
    QCOMPARE(e.id, QStringLiteral(
                       "tag:blog.hatena.ne.jp,2013:blog-owner-6435988827677191912-12921228815733195303"));
    QCOMPARE(e.previewUrl.toString(), QStringLiteral("https://example.hatenablog.com/draft/abc?preview=1"));
    QCOMPARE(e.authorName, QStringLiteral("member"));
    // The raw source with its CR, not the rendered HTML.
    QCOMPARE(e.content, QStringLiteral("# 一行目\n<b>二行目</b>\r\n"));
    QCOMPARE(e.summary, QStringLiteral("一行目"));
    QCOMPARE(e.published, jst(2026, 12, 20, 9, 15, 0));
    QCOMPARE(e.categories, (QStringList{QStringLiteral("日記"), QStringLiteral("Scala")}));
    QVERIFY(e.draft && e.preview && e.scheduled);
    QCOMPARE(e.customUrl, QStringLiteral("happy/new-year"));
    // What a replace must carry back comes through a write and a read unchanged.
    const BlogResult<AtomEntry> again = HatenaAtom::readEntry(HatenaAtom::entryXml(e), Root);
    QVERIFY(again.ok());
    QCOMPARE(again.value.title, e.title);
    QCOMPARE(again.value.content, e.content);
    QCOMPARE(again.value.contentType, e.contentType);
    QCOMPARE(again.value.updated, e.updated);
    QCOMPARE(again.value.categories, e.categories);
    QCOMPARE(again.value.customUrl, e.customUrl);
    QCOMPARE(again.value.authorName, e.authorName);
    QVERIFY(again.value.draft && again.value.preview && again.value.scheduled);
}

void TestHatenaAtom::feedServiceAndCategories()
{
    // Links in the feed are resolved against Root, which gives next the full page address.
    const BlogResult<HatenaAtom::Feed> feed = HatenaAtom::readFeed(fixture("feed.xml"), Root);
    QVERIFY2(feed.ok(), qPrintable(feed.error.detail));
    QCOMPARE(feed.value.title, QStringLiteral("試験ブログ"));
    QCOMPARE(feed.value.next.toString(), Root.toString() + "/entry?page=1405297982");
    QCOMPARE(feed.value.alternate.toString(), QStringLiteral("https://example.hatenablog.com/"));
    QCOMPARE(feed.value.entries.size(), std::size_t(2));
    QVERIFY(feed.value.entries[0].draft);
    QVERIFY(!feed.value.entries[1].draft);
    QCOMPARE(feed.value.entries[1].editUrl.toString(), Root.toString() + "/entry/8454420450069769115");
    QCOMPARE(feed.value.entries[1].categories, QStringList{QStringLiteral("日記")});

    // A feed without a rel next link has an empty next; other link relations are not taken for it.
    const QByteArray last = "<feed xmlns='http://www.w3.org/2005/Atom'><link rel='first' href='/x'/></feed>";
    QVERIFY(HatenaAtom::readFeed(last, Root).value.next.isEmpty());

    const BlogResult<HatenaAtom::Service> service = HatenaAtom::readService(fixture("service.xml"), Root);
    QVERIFY2(service.ok(), qPrintable(service.error.detail));
    QCOMPARE(service.value.title, QStringLiteral("試験ブログ"));
    QCOMPARE(service.value.collections.size(), std::size_t(2));
    QCOMPARE(service.value.collections[1].title, QStringLiteral("記事一覧"));
    QCOMPARE(service.value.collections[1].href.toString(), Root.toString() + "/entry");

    // readCategories takes no base URL. fixed is false when the document does not declare the
    // category list closed.
    const BlogResult<HatenaAtom::Categories> cats = HatenaAtom::readCategories(fixture("categories.xml"));
    QVERIFY2(cats.ok(), qPrintable(cats.error.detail));
    QCOMPARE(cats.value.terms, (QStringList{QStringLiteral("Perl"), QStringLiteral("日記")}));
    QVERIFY(!cats.value.fixed);
}

void TestHatenaAtom::readersRefuse_data()
{
    // Every body below must be refused as BadResponse with a non-empty detail.
    QTest::addColumn<QByteArray>("body");
    const QByteArray entry = "<entry xmlns='http://www.w3.org/2005/Atom'><title>t</title></entry>";
    QTest::newRow("an HTML error page") << QByteArray("<p class=\"error-box\"></p>\n<br>");
    QTest::newRow("plain text") << QByteArray("401 Unauthorized");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no namespace") << QByteArray("<entry><title>t</title></entry>");
    QTest::newRow("a feed where an entry is due")
        << QByteArray("<feed xmlns='http://www.w3.org/2005/Atom'/>");
    // A DOCTYPE with an entity declaration is refused, even though the entry after it is well
    // formed.
    QTest::newRow("a document type") << QByteArray("<!DOCTYPE entry [<!ENTITY a 'aaaa'>]>") + entry;
    // Dropping four bytes cuts off the end of the closing tag.
    QTest::newRow("cut short") << entry.left(entry.size() - 4);
    // A second element after the root is refused rather than ignored.
    QTest::newRow("junk after the root") << entry + "<entry/>";
    // app:draft accepts only yes or no; any other word is refused rather than guessed.
    QTest::newRow("a draft flag neither yes nor no")
        << QByteArray("<entry xmlns='http://www.w3.org/2005/Atom' xmlns:app='http://www.w3.org/2007/app'>"
                      "<app:control><app:draft>true</app:draft></app:control></entry>");
}

void TestHatenaAtom::readersRefuse()
{
    QFETCH(QByteArray, body);
    const BlogResult<AtomEntry> e = HatenaAtom::readEntry(body, Root);
    QVERIFY(!e.ok());
    QCOMPARE(e.error.kind, BlogError::BadResponse);
    QVERIFY(!e.error.detail.isEmpty());
}

void TestHatenaAtom::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    // An invalid QDateTime stands for refusal in the rows below.
    const QDateTime christmas = jst(2026, 12, 24, 20, 0, 0);
    QTest::newRow("offset") << "2026-12-24T20:00:00+09:00" << christmas;
    QTest::newRow("Z") << "2026-12-24T11:00:00Z" << christmas;
    // Fractions are cut to milliseconds, not rounded: .1234567 gives 123 ms.
    QTest::newRow("fractions") << "2026-12-24T20:00:00.1234567+09:00" << christmas.addMSecs(123);
    // A time with no offset is taken at +09:00.
    QTest::newRow("no offset: Japan's time") << "2026-12-24T20:00:00" << christmas;
    // A space in place of T is accepted, and missing seconds read as zero.
    QTest::newRow("space, no seconds") << "2026-12-24 20:00+09:00" << christmas;
    QTest::newRow("junk") << "yesterday" << QDateTime();
    // A date with no time is refused.
    QTest::newRow("date only") << "2026-12-24" << QDateTime();
}

void TestHatenaAtom::dates()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const QDateTime d = HatenaAtom::readDate(text);
    QCOMPARE(d.isValid(), expected.isValid());
    if (expected.isValid()) {
        QCOMPARE(d, expected);
        // dateText writes whole seconds, so reading it back gives d without its milliseconds; the
        // fractions row comes back as 20:00:00.000.
        QCOMPARE(HatenaAtom::readDate(QString::fromLatin1(HatenaAtom::dateText(d))),
                 d.addMSecs(-d.time().msec()));
    }
}

void TestHatenaAtom::rootEndpoint_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected");
    // rootEndpoint turns what a user types into the blog's AtomPub root for the given member, or
    // into an empty URL when it cannot.
    const QString root = QStringLiteral("https://blog.hatena.ne.jp/member/example.hatenablog.com/atom");
    QTest::newRow("the endpoint") << root << root;
    // An owner's endpoint is kept even though the member differs; only the trailing slash is
    // removed.
    QTest::newRow("the owner's endpoint, for a member")
        << "https://blog.hatena.ne.jp/owner/example.hatenablog.com/atom/"
        << "https://blog.hatena.ne.jp/owner/example.hatenablog.com/atom";
    // Anything below /atom, query included, is cut back to the root.
    QTest::newRow("a collection below it") << root + "/entry?page=1" << root;
    // A bare blog domain is trimmed and lower-cased, and the member's endpoint is built from it.
    QTest::newRow("the domain") << " Example.Hatenablog.com " << root;
    // A page address on the blog maps to the endpoint through its host alone.
    QTest::newRow("the blog's address") << "https://example.hatenablog.com/entry/2026/12/24/200000" << root;
    // A loopback address with a port is kept as given, http and all.
    QTest::newRow("a loopback endpoint") << "http://127.0.0.1:8080/member/b/atom"
                                         << "http://127.0.0.1:8080/member/b/atom";
    // Four inputs are refused: the service host with no blog path, an address with user info, a
    // word with no dot, and empty input.
    QTest::newRow("the service's own host without a path") << "https://blog.hatena.ne.jp/" << QString();
    QTest::newRow("credentials in the address") << "https://u:p@example.hatenablog.com/" << QString();
    QTest::newRow("not a domain") << "example" << QString();
    QTest::newRow("empty") << "" << QString();
}

void TestHatenaAtom::rootEndpoint()
{
    QFETCH(QString, given);
    QFETCH(QString, expected);
    QCOMPARE(HatenaAtom::rootEndpoint(given, QStringLiteral("member")).toString(), expected);
}

void TestHatenaAtom::errorBodies_data()
{
    // pageText turns a refusal body into plain text of at most the given number of lines, five
    // here.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("text");
    // An error box with no text yields an empty string.
    QTest::newRow("the real 400: an empty HTML box")
        << QByteArray("<p class=\"error-box\"></p>\n") << QString();
    QTest::newRow("plain text") << QByteArray("  401 Unauthorized\n") << "401 Unauthorized";
    // Tags are stripped, style and script contents dropped and entities decoded. The title, the
    // paragraph and the br each begin a new line.
    QTest::newRow("an HTML page")
        << QByteArray(
               "<!DOCTYPE html><html><head><title>Error</title><style>p{color:red}</style>"
               "<script>var x = '<p>';</script></head><body><p>記事が&lt;見つかりません&gt;&#12290;</p>"
               "<br>もう一度&amp;</body></html>")
        << "Error\n記事が<見つかりません>。\nもう一度&";
    // The 300-character line is cut to 200 plus an ellipsis, blank lines are dropped, and lines
    // after the fifth (f, g) are left out.
    QTest::newRow("long and many lines")
        << QByteArray(QByteArray(300, 'a') + "\n\nb\nc\nd\ne\nf\ng") << QString(200, u'a') + "…\nb\nc\nd\ne";
    // Each emoji is two UTF-16 units, so the cut keeps x plus 99 emoji, 199 units, rather than
    // split a pair at unit 200.
    QTest::newRow("a long line never splits a character")
        << (QByteArray("x") + QString(QStringLiteral("😀")).repeated(150).toUtf8())
        << u'x' + QString(QStringLiteral("😀")).repeated(99) + "…";
    // An invalid UTF-8 byte becomes U+FFFD instead of spoiling the whole body.
    QTest::newRow("not UTF-8") << QByteArray("bad \xff byte") << QStringLiteral("bad \uFFFD byte");
}

void TestHatenaAtom::errorBodies()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, text);
    // What the client shows of a refusal's body.
    QCOMPARE(Web::pageText(body, 5), text);
}

void TestHatenaAtom::fotolifeUpload()
{
    // The bytes contain NULs, so the length is given explicitly; built from the char pointer
    // alone, the array would stop at the first NUL.
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // The upload is read in the namespace that flatten labels atom03, with the content as base64
    // and its MIME type as an attribute.
    const QByteArray xml =
        Fotolife::uploadXml(QStringLiteral("猫.png"), "image/png", png, Fotolife::blogFolder());
    const QMultiMap<QString, QString> f = flatten(xml);
    QCOMPARE(f.value("atom03:entry/atom03:title"), QStringLiteral("猫.png"));
    QCOMPARE(f.value("atom03:entry/atom03:content@mode"), QStringLiteral("base64"));
    QCOMPARE(f.value("atom03:entry/atom03:content@type"), QStringLiteral("image/png"));
    QCOMPARE(QByteArray::fromBase64(f.value("atom03:entry/atom03:content").toLatin1()), png);
    // A folder name adds a dc:subject, and an empty folder leaves the element out.
    QCOMPARE(f.value("atom03:entry/dc:subject"), QStringLiteral("Hatena Blog"));
    QVERIFY(!flatten(Fotolife::uploadXml("a", "image/gif", "GIF89a", QString()))
                 .contains("atom03:entry/dc:subject"));
}

void TestHatenaAtom::fotolifeAnswer()
{
    // readPicture takes the picture syntax, the image URL, the edit link and the title, resolving
    // links against the post URL.
    const QUrl post = Fotolife::postUrl();
    const BlogResult<Fotolife::Picture> p = Fotolife::readPicture(fixture("fotolife.xml"), post);
    QVERIFY2(p.ok(), qPrintable(p.error.detail));
    QCOMPARE(p.value.syntax, QStringLiteral("f:id:owner:20261224200000p:image"));
    QCOMPARE(p.value.imageUrl.toString(),
             QStringLiteral("https://cdn.example/images/fotolife/o/owner/20261224/20261224200000.png"));
    QCOMPARE(p.value.editUrl.toString(), QStringLiteral("https://f.hatena.ne.jp/atom/edit/20261224200000"));
    QCOMPARE(p.value.title, QStringLiteral("cat.png"));

    const QByteArray start =
        "<entry xmlns='http://purl.org/atom/ns#' xmlns:hatena='http://www.hatena.ne.jp/info/xmlns#'>";
    // A syntax that could close the brackets around it is no picture syntax.
    QVERIFY(
        !Fotolife::readPicture(start + "<hatena:syntax>f:id:x:1]evil[:image</hatena:syntax></entry>", post)
             .ok());
    // An entry without a syntax and a plain-text body are both refused.
    QVERIFY(!Fotolife::readPicture(start + "<title>nothing</title></entry>", post).ok());
    QVERIFY(!Fotolife::readPicture(QByteArray("your fotolife disk is full."), post).ok());
}

void TestHatenaAtom::pictureMarkup_data()
{
    QTest::addColumn<Syntax>("mode");
    QTest::addColumn<QString>("syntax");
    QTest::addColumn<QString>("expected");
    // Hatena and Markdown put the syntax in square brackets. HTML, an unknown mode or a missing
    // syntax fall back to an img tag whose src and alt are escaped (& as &amp;, quote as &quot;, <
    // as &lt;).
    const QString s = QStringLiteral("f:id:owner:20261224200000p:image");
    const QString img =
        QStringLiteral("<img src=\"https://cdn.example/a.png?x=1&amp;y=2\" alt=\"猫 &quot;&lt;\">");
    QTest::newRow("Hatena syntax") << Syntax::Hatena << s << "[" + s + "]";
    QTest::newRow("Markdown") << Syntax::Markdown << s << "[" + s + "]";
    QTest::newRow("HTML") << Syntax::Html << s << img;
    QTest::newRow("mode unknown") << Syntax::Unknown << s << img;
    QTest::newRow("Markdown, no syntax given") << Syntax::Markdown << QString() << img;
}

void TestHatenaAtom::pictureMarkup()
{
    QFETCH(Syntax, mode);
    QFETCH(QString, syntax);
    QFETCH(QString, expected);
    Fotolife::Picture p;
    p.syntax = syntax;
    p.imageUrl = QUrl(QStringLiteral("https://cdn.example/a.png?x=1&y=2"));
    QCOMPARE(Fotolife::markup(mode, p, QStringLiteral("猫 \"<")), expected);
}

void TestHatenaAtom::updateCarriesWhatThePostDoesNotSet()
{
    // postOf builds a BlogPost: the id and editAddress come from the edit URL, modified from
    // edited, and the status from the draft and scheduled flags.
    const AtomEntry stored = HatenaAtom::readEntry(fixture("entry.xml"), Root).value;
    BlogPost post = HatenaClient::postOf(stored);
    QCOMPARE(post.id, stored.editUrl.toString());
    QCOMPARE(post.modified, QDateTime(QDate(2026, 12, 20), QTime(0, 30, 12), Qt::UTC));
    QCOMPARE(post.status, PostStatus::Scheduled);
    QCOMPARE(post.editAddress, stored.editUrl);

    post.title = QStringLiteral("新しい題");
    post.body = QStringLiteral("新しい本文");
    post.categories = QStringList{QStringLiteral("日記")};
    post.tags = QStringList{QStringLiteral("猫"), QStringLiteral("日記")};
    // withPost lays the post's title, body and labels over the stored entry and keeps the rest of
    // it.
    AtomEntry sent = HatenaClient::withPost(stored, post);
    QCOMPARE(sent.title, post.title);
    QCOMPARE(sent.content, post.body);
    // Categories and tags are merged in order without duplicates: 日記 from the categories, then 猫
    // from the tags, with the second 日記 dropped.
    QCOMPARE(sent.categories, (QStringList{QStringLiteral("日記"), QStringLiteral("猫")}));
    // Kept as the blog has them: the date, the address, the mode, the schedule, the share link.
    QCOMPARE(sent.updated, stored.updated);
    QCOMPARE(sent.customUrl, stored.customUrl);
    QCOMPARE(sent.contentType, stored.contentType);
    QCOMPARE(sent.editUrl, stored.editUrl);
    QCOMPARE(sent.authorName, stored.authorName);
    QVERIFY(sent.draft && sent.scheduled && sent.preview);

    // Published now: the schedule ends with the draft.
    post.status = PostStatus::Publish;
    sent = HatenaClient::withPost(stored, post);
    QVERIFY(!sent.draft && !sent.scheduled);
}

void TestHatenaAtom::clientSendsCredentialsOnlyToTheEndpointServer()
{
    FunctionTransport t;
    // The endpoint returns the service document; every other URL returns an entry whose edit link
    // claims another host.
    t.answer = [](const HttpRequest& r) {
        if (r.url == Root)
            return reply(200, fixture("service.xml"));
        return reply(200, oneEntry("https://elsewhere.example/atom/entry/1"));
    };
    HatenaClient client(account(), t);
    // Reading an entry whose edit link leaves this server is reported as BadResponse, with the
    // foreign host named in the detail.
    const BlogResult<BlogPost> p = client.post(Root.toString() + "/entry/1");
    QCOMPARE(p.error.kind, BlogError::BadResponse);
    QVERIFY(p.error.detail.contains(QStringLiteral("elsewhere.example")));
    // An ID that is not an entry of this blog is never asked for.
    const std::size_t before = t.sent.size();
    QCOMPARE(client.post(QStringLiteral("https://elsewhere.example/atom/entry/1")).error.kind,
             BlogError::PostNotFound);
    // A bare numeric ID is refused the same way.
    QCOMPARE(client.post(QStringLiteral("12921228815733195303")).error.kind, BlogError::PostNotFound);
    // The count is unchanged, so both IDs were refused before any request went out.
    QCOMPARE(t.sent.size(), before);
    // Every request that was sent is marked as carrying the password and ends with an X-WSSE
    // header.
    for (const HttpRequest& r : t.sent) {
        QVERIFY(r.carriesPassword);
        QVERIFY(!r.headers.isEmpty() && r.headers.back().first == "X-WSSE");
    }

    // Over plain http the key goes to loopback only, whatever the account allows.
    BlogAccount plain = account();
    plain.site = QUrl(QStringLiteral("http://blog.example/owner/b/atom"));
    plain.plainHttpHosts = {QStringLiteral("blog.example")};
    HatenaClient refused(plain, t);
    QCOMPARE(refused.login().error.kind, BlogError::PlainHttp);
    // The refused login added no request.
    QCOMPARE(t.sent.size(), before);
}

void TestHatenaAtom::clientKeepsAnEntryWhoseAnswerIsUnreadable()
{
    FunctionTransport t;
    const QByteArray member = Root.toString().toUtf8() + "/entry/12921228815733195303";
    // The POST answers 201 with an HTML body and a Location, and GETs return an entry at that
    // address.
    t.answer = [&](const HttpRequest& r) {
        if (r.url == Root)
            return reply(200, fixture("service.xml"));
        if (r.method == "POST")
            return reply(201, "<p>created</p>", {{"Location", member}});
        return reply(200, oneEntry(member));
    };
    HatenaClient client(account(), t);
    BlogPost post;
    post.title = QStringLiteral("t");
    // The POST body is not Atom, so the entry can only be found through the Location answer.
    const BlogResult<BlogPost> made = client.publish(post);
    QVERIFY2(made.ok(), qPrintable(blogErrorText(made.error)));
    QCOMPARE(made.value.id, QString::fromUtf8(member));
    // The last request is a GET to the Location address.
    QCOMPARE(t.sent.back().url.toString(), QString::fromUtf8(member));
    // sent[0] fetched the service document, and sent[1] is the POST, which must be marked once.
    QVERIFY(t.sent[1].once);
    // After this exchange, syntax() reports Html; oneEntry's content type is text/html.
    QCOMPARE(client.syntax(), Syntax::Html);

    // Without a Location, nobody can tell which entry was made.
    t.answer = [&](const HttpRequest& r) {
        return r.url == Root ? reply(200, fixture("service.xml")) : reply(201, "<p>created</p>");
    };
    QCOMPARE(client.publish(post).error.kind, BlogError::OutcomeUnknown);
}

void TestHatenaAtom::clientStopsOnARepeatingNextPage()
{
    FunctionTransport t;
    // Removing the page query makes each next link point at the collection URL itself.
    t.answer = [](const HttpRequest& r) {
        if (r.url == Root)
            return reply(200, fixture("service.xml"));
        // Every page points to itself as the next one and repeats its entries.
        return reply(200, fixture("feed.xml").replace("?page=1405297982", ""));
    };
    HatenaClient client(account(), t);
    // Fifty posts are asked for, but only two requests go out (the service document and one feed
    // page), and the feed's two entries are kept once each.
    const BlogResult<std::vector<BlogPost>> posts = client.recentPosts(50);
    QVERIFY2(posts.ok(), qPrintable(blogErrorText(posts.error)));
    QCOMPARE(posts.value.size(), std::size_t(2));
    QCOMPARE(t.sent.size(), std::size_t(2));
}

void TestHatenaAtom::errorMessages_data()
{
    // Each row gives a status, the URL that returns it, the resource string the message must start
    // with and the expected kind. A 404 counts as PostNotFound on an entry but as ApiOff on the
    // blog root.
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("message");
    QTest::addColumn<BlogError::Kind>("kind");
    const QString entry = Root.toString() + "/entry/1";
    QTest::newRow("400 on an entry") << 400 << entry << int(Str::HatenaBadRequest) << BlogError::Server;
    QTest::newRow("401") << 401 << entry << int(Str::HatenaUnauthorized) << BlogError::WrongPassword;
    QTest::newRow("404 on an entry") << 404 << entry << int(Str::HatenaEntryNotFound)
                                     << BlogError::PostNotFound;
    QTest::newRow("404 on the blog") << 404 << Root.toString() << int(Str::HatenaBlogNotFound)
                                     << BlogError::ApiOff;
    // 405 is reported as ApiOff, like the 404 on the blog.
    QTest::newRow("405") << 405 << entry << int(Str::HatenaMethodNotAllowed) << BlogError::ApiOff;
    QTest::newRow("500") << 500 << entry << int(Str::HatenaServerError) << BlogError::Server;
}

void TestHatenaAtom::errorMessages()
{
    QFETCH(int, status);
    QFETCH(QString, path);
    QFETCH(int, message);
    QFETCH(BlogError::Kind, kind);
    FunctionTransport t;
    // Only the row's URL fails; the service document still loads, so entry requests get as far as
    // that URL.
    t.answer = [&](const HttpRequest& r) {
        if (r.url.toString() == path)
            return reply(status, "<html><body><p class=\"error-box\">理由 &amp; 詳細</p></body></html>");
        return reply(200, fixture("service.xml"));
    };
    HatenaClient client(account(), t);
    // The root's error is reached through login, and an entry's through post.
    const BlogError e = path == Root.toString() ? client.login().error : client.post(path).error;
    QCOMPARE(e.kind, kind);
    QCOMPARE(e.httpStatus, status);
    // errorText must start with the resource message and include the error box's text with its
    // entities decoded.
    const QString text = HatenaClient::errorText(e);
    QVERIFY2(text.startsWith(resString(message)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("理由 & 詳細")), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestHatenaAtom)
#include "tst_hatena_atom.moc"
