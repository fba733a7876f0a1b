// Arbitrary bytes as what a Hatena blog or Fotolife may answer: a service document, a feed,
// an entry, a category document, an upload's answer, an error body, an endpoint the writer
// typed, a date. The readers never give an address that is not http or https; an entry that
// was read, written for a replace and read again, keeps every field a replace carries back;
// a picture's markup stays one element; an error's text stays a few short lines.
#include "core/publish/Fotolife.h"
#include "core/publish/HatenaAtom.h"
#include "core/publish/Web.h"

#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>

namespace {
// Prints the failed property to stderr and aborts, so the fuzzer keeps the input as a crash; a
// passing check returns with no effect.
void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "atom: %s\n", what);
        std::abort();
    }
}

// An empty URL passes because a reader may leave an address unset; any other URL passes only with
// the http or https scheme, so a file: or javascript: address fails.
bool webAddress(const QUrl& url)
{
    return url.isEmpty() || url.scheme() == u"http" || url.scheme() == u"https";
}

// Drops the milliseconds so that dates compare to the whole second, e.g. 12:00:00.750 becomes
// 12:00:00; an invalid date is returned unchanged, so two invalid dates still compare equal.
QDateTime toSeconds(const QDateTime& t)
{
    return t.isValid() ? t.addMSecs(-t.time().msec()) : t;
}

// Besides the address check, the entry is written with entryXml and read back against the same
// base, and every field a replace carries must come back unchanged.
void checkEntry(const HatenaAtom::AtomEntry& e, const QUrl& base)
{
    check(webAddress(e.editUrl) && webAddress(e.alternateUrl) && webAddress(e.previewUrl),
          "an entry's address that is no web address");
    const BlogResult<HatenaAtom::AtomEntry> again = HatenaAtom::readEntry(HatenaAtom::entryXml(e), base);
    check(again.ok(), "an entry written for a replace does not read");
    const HatenaAtom::AtomEntry& a = again.value;
    check(a.title == e.title, "the title changes on its way back");
    check(a.content == e.content, "the content changes on its way back");
    // An empty content type is expected to come back as text/plain, so the expectation substitutes
    // it before comparing.
    check(a.contentType == (e.contentType.isEmpty() ? QStringLiteral("text/plain") : e.contentType),
          "the content type changes on its way back");
    check(a.categories == e.categories, "the categories change on their way back");
    check(a.draft == e.draft && a.preview == e.preview && a.scheduled == e.scheduled,
          "a flag changes on its way back");
    check(a.customUrl == e.customUrl, "the custom URL changes on its way back");
    check(a.authorName == e.authorName, "the author changes on the way back");
    // Compared through toSeconds, so only the whole seconds of the date must survive the trip.
    check(toSeconds(a.updated) == toSeconds(e.updated), "the date changes on its way back");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    // Every reader below, and the re-read inside checkEntry, gets this same base.
    const QUrl base(QStringLiteral("https://blog.hatena.ne.jp/owner/example.hatenablog.com/atom"));

    // Every reader sees the same bytes; a reader that fails is skipped, and only successful reads
    // are checked.
    if (const BlogResult<HatenaAtom::AtomEntry> e = HatenaAtom::readEntry(bytes, base); e.ok())
        checkEntry(e.value, base);
    // The feed's next, first and alternate addresses may be empty but must otherwise be web
    // addresses; each of its entries then takes the same round trip as a single entry.
    if (const BlogResult<HatenaAtom::Feed> feed = HatenaAtom::readFeed(bytes, base); feed.ok()) {
        check(webAddress(feed.value.next) && webAddress(feed.value.first) && webAddress(feed.value.alternate),
              "a feed's address that is no web address");
        for (const HatenaAtom::AtomEntry& e : feed.value.entries)
            checkEntry(e, base);
    }
    // A collection's href must be present, while its categories address may be empty.
    if (const BlogResult<HatenaAtom::Service> s = HatenaAtom::readService(bytes, base); s.ok())
        for (const HatenaAtom::Collection& c : s.value.collections)
            check(!c.href.isEmpty() && webAddress(c.href) && webAddress(c.categories),
                  "a collection without a web address");
    // Each term must be non-empty and occur exactly once; counting every term against the whole
    // list makes this quadratic in the number of terms.
    if (const BlogResult<HatenaAtom::Categories> c = HatenaAtom::readCategories(bytes); c.ok())
        for (const QString& term : c.value.terms)
            check(!term.isEmpty() && c.value.terms.count(term) == 1, "an empty or repeated category");

    if (const BlogResult<Fotolife::Picture> p = Fotolife::readPicture(bytes, Fotolife::postUrl()); p.ok()) {
        check(webAddress(p.value.imageUrl) && webAddress(p.value.editUrl),
              "a picture address that is no web address");
        // Markup is built in each of the four syntaxes, with at most the first 40 input bytes
        // decoded as UTF-8 as the third argument, so arbitrary text reaches the output.
        for (const HatenaAtom::Syntax mode : {HatenaAtom::Syntax::Unknown, HatenaAtom::Syntax::Hatena,
                                              HatenaAtom::Syntax::Markdown, HatenaAtom::Syntax::Html}) {
            const QString m =
                Fotolife::markup(mode, p.value, QString::fromUtf8(bytes.first(qMin<qsizetype>(size, 40))));
            // Output that starts with '<' must be a single tag holding one '<' and one '>' and
            // ending with it; any other output must open with '[' and end with its only ']'.
            if (m.startsWith(u'<'))
                check(m.count(u'<') == 1 && m.count(u'>') == 1 && m.endsWith(u'>'),
                      "a picture's tag that is not one");
            else
                check(m.startsWith(u'[') && m.endsWith(u']') && m.count(u']') == 1,
                      "a picture's syntax that is not one");
        }
    }

    // The 5 passed here matches the line bound checked below; each line may hold at most 201
    // UTF-16 units.
    const QString text = Web::pageText(bytes, 5);
    const QStringList lines = text.split(u'\n');
    check(lines.size() <= 5, "an error's text of many lines");
    for (const QString& line : lines) {
        check(line.size() <= 201, "an error's line that is too long");
        // A high surrogate at the end of a line, or before anything but a low surrogate, means a
        // character was cut in half.
        for (qsizetype i = 0; i < line.size(); ++i)
            check(!line[i].isHighSurrogate() || (i + 1 < line.size() && line[i + 1].isLowSurrogate()),
                  "an error's line with half a character");
    }

    // Up to the first 300 bytes serve both as an endpoint the writer typed and as a date.
    const QString typed = QString::fromUtf8(bytes.first(qMin<qsizetype>(size, 300)));
    if (const QUrl root = HatenaAtom::rootEndpoint(typed, QStringLiteral("member")); root.isValid()) {
        // The path must be exactly two non-empty segments followed by atom, as in
        // /owner/example.hatenablog.com/atom.
        static const QRegularExpression path(QStringLiteral("^/[^/]+/[^/]+/atom$"));
        check((root.scheme() == u"https" || root.scheme() == u"http") && root.userInfo().isEmpty() &&
                  path.match(root.path()).hasMatch() && root.query().isEmpty(),
              "an endpoint that is not one");
    }
    // A date that reads must read again from its own dateText, compared at whole seconds.
    if (const QDateTime d = HatenaAtom::readDate(typed); d.isValid())
        check(HatenaAtom::readDate(QString::fromLatin1(HatenaAtom::dateText(d))) == toSeconds(d),
              "a date that does not read back");
    return 0;
}
