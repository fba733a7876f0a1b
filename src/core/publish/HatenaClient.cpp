/*
 * Talks to Hatena Blog's AtomPub API and its Fotolife picture upload. Every request goes through
 * call, which signs it with Basic or WSSE and marks it as carrying credentials; any answer outside
 * 2xx goes to refusal, which turns its status into a BlogError kind. discover reads the service
 * document and fills m_collection, m_categories, m_title and m_endpoint, which the
 * collection-based methods rely on through ensureEndpoint. Each entry read passes through checked,
 * which requires an edit address on the endpoint's server and records the blog's editing mode in
 * m_syntax. publish reads an entry, writes the post over it with withPost and sends it back whole
 * with replace.
 */
#include "core/publish/HatenaClient.h"

#include "core/publish/Web.h"
#include "core/publish/Wsse.h"
#include "core/res/Strings.h"

#include <QSet>

using HatenaAtom::AtomEntry;

namespace {
using HatenaAtom::failure;

// An address the client will not send the key to as an entry's.
BlogError notOfThisBlog(const QUrl& url)
{
    // PostNotFound, so callers treat an address outside the blog like an entry that is not there.
    return failure(BlogError::PostNotFound,
                   QStringLiteral("not an entry of this blog: ") + url.toDisplayString());
}

bool success(const HttpResponse& r)
{
    // Any 2xx counts, including 201 Created from a POST.
    return r.status >= 200 && r.status <= 299;
}

// The AtomPub media type of a single entry, sent with both POST and PUT.
const QByteArray EntryType = QByteArrayLiteral("application/atom+xml;type=entry");
} // namespace

HatenaClient::HatenaClient(BlogAccount account, HttpTransport& transport)
    : BlogClient(std::move(account), transport)
{
    // The key goes over https, or to this computer; never over plain http elsewhere.
    m_account.plainHttpHosts.clear();
    // A blog on this computer (a stand-in to try things on) keeps its pictures there too: the
    // key it was given is no key for the real Fotolife.
    if (Web::isLoopback(m_account.site)) {
        QUrl local = m_account.site.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment);
        local.setPath(Fotolife::postUrl().path());
        m_fotolife = local;
    }
}

// errorText tells Fotolife's errors apart by comparing against these two codes, so they must stay
// distinct.
QString HatenaClient::diskFullCode()
{
    return QStringLiteral("fotolife: disk full");
}

QString HatenaClient::fotolifeCode()
{
    return QStringLiteral("fotolife");
}

bool HatenaClient::onEndpointServer(const QUrl& url) const
{
    const QUrl& root = m_account.site;
    const auto port = [](const QUrl& u) { return u.port(u.scheme() == u"https" ? 443 : 80); };
    return url.isValid() && url.scheme() == root.scheme() &&
           url.host().compare(root.host(), Qt::CaseInsensitive) == 0 && port(url) == port(root);
}

HttpResponse HatenaClient::call(HttpRequest request, bool wsseOnly)
{
    // Basic is used only when setAuth chose it and the caller has not asked for WSSE; every other
    // request is signed with WSSE.
    if (m_auth == Auth::Basic && !wsseOnly) {
        request.headers.append(
            {QByteArray("Authorization"), Web::basicAuthorization(m_account.user, m_account.password)});
    } else {
        const QByteArray wsse = Wsse::freshHeader(m_account.user, m_account.password);
        // With no WSSE header for these credentials, nothing is sent, and the answer is a
        // WrongPassword error naming the ID.
        if (wsse.isEmpty()) {
            HttpResponse refused;
            refused.error = failure(BlogError::WrongPassword, QStringLiteral("Hatena ID: ") + m_account.user);
            return refused;
        }
        request.headers.append({QByteArray("X-WSSE"), wsse});
    }
    // Set in both branches, so send knows this request holds credentials.
    request.carriesPassword = true;
    return send(request);
}

BlogError HatenaClient::refusal(const HttpResponse& response, Target target) const
{
    // A transport failure, with no HTTP answer, passes through unchanged.
    if (response.error.failed())
        return response.error;
    BlogError e;
    // The status is kept because errorText chooses its message by it.
    e.httpStatus = response.status;
    // Error bodies may be HTML, plain text or XML: a few lines of their text.
    e.detail = Web::pageText(response.body, 5);
    switch (response.status) {
    case 401:
        e.kind = BlogError::WrongPassword;
        break;
    case 403:
        e.kind = BlogError::LoginRefused;
        break;
    case 404:
        // At an entry's address a 404 means the entry is gone. At the endpoint or the collection
        // it means the API is not there.
        e.kind = target == Target::Entry ? BlogError::PostNotFound : BlogError::ApiOff;
        break;
    case 405:
        e.kind = BlogError::ApiOff;
        break;
    default:
        e.kind = BlogError::Server;
    }
    if (target == Target::Fotolife) {
        e.code = fotolifeCode();
        // A full Fotolife says so in its status line, a header or its body.
        QByteArray said = response.body.toLower();
        for (const auto& [name, value] : response.headers)
            said += ' ' + value.toLower();
        if (response.status >= 500 && (said.contains("disk is full") || said.contains("disk full")))
            e.code = diskFullCode();
    }
    return e;
}

BlogResult<AtomEntry> HatenaClient::checked(BlogResult<AtomEntry> read, const QUrl& at)
{
    if (!read.ok())
        return read;
    AtomEntry& e = read.value;
    // An entry read at its own address may leave the address out; one from elsewhere may not.
    if (e.editUrl.isEmpty())
        e.editUrl = at;
    if (e.editUrl.isEmpty())
        return failure(BlogError::BadResponse, QStringLiteral("an entry without its edit address"));
    if (!onEndpointServer(e.editUrl))
        return failure(BlogError::BadResponse,
                       QStringLiteral("an edit address on another server: ") + e.editUrl.toDisplayString());
    // Only a recognised type overwrites m_syntax, so an entry with an unknown content type leaves
    // the last known mode in place.
    if (const HatenaAtom::Syntax s = HatenaAtom::syntaxOf(e.contentType); s != HatenaAtom::Syntax::Unknown)
        m_syntax = s;
    return read;
}

BlogError HatenaClient::discover()
{
    const QUrl root = m_account.site;
    if (!root.isValid() || (root.scheme() != u"https" && root.scheme() != u"http") || root.host().isEmpty())
        return failure(BlogError::ApiOff, root.toDisplayString());
    HttpRequest request;
    request.url = root;
    // Asks for the AtomPub service document at the root endpoint.
    request.headers.append({QByteArray("Accept"), QByteArray("application/atomsvc+xml")});
    const HttpResponse response = call(request);
    if (!success(response))
        return refusal(response, Target::Blog);
    const BlogResult<HatenaAtom::Service> service = HatenaAtom::readService(response.body, root);
    // An unreadable service document means the API is taken as off, with the parser's detail.
    if (!service.ok())
        return failure(BlogError::ApiOff, service.error.detail);
    // The entries' collection; a blog with fixed pages lists theirs too.
    const HatenaAtom::Collection* chosen = nullptr;
    // The first collection is kept unless a later one ends in /entry and the current one does not.
    // For [".../atom/page", ".../atom/entry"] the second is chosen. When no path ends in /entry,
    // the first stays.
    for (const HatenaAtom::Collection& c : service.value.collections)
        if (!chosen || (c.href.path().endsWith(u"/entry") && !chosen->href.path().endsWith(u"/entry")))
            chosen = &c;
    if (!chosen)
        return failure(BlogError::ApiOff, QStringLiteral("no collection in the service document"));
    if (!onEndpointServer(chosen->href))
        return failure(BlogError::BadResponse,
                       QStringLiteral("a collection on another server: ") + chosen->href.toDisplayString());
    m_collection = chosen->href;
    // A category document named on another server, or none at all, gives way to the root plus
    // "/category", for example ".../atom/category".
    m_categories = onEndpointServer(chosen->categories) ? chosen->categories
                                                        : QUrl(root.toString() + QStringLiteral("/category"));
    m_title = service.value.title;
    // Everything is stored only after every check has passed, so a failed discover leaves the
    // earlier state untouched.
    m_endpoint = root;
    return {};
}

BlogResult<BlogInfo> HatenaClient::login()
{
    // The service document is read again: a test of the connection must not trust an
    // earlier answer.
    if (const BlogError e = discover(); e.failed())
        return e;
    // Reading the first feed page proves the credentials work on the collection too. The title
    // prefers the service document's, and the address is the feed's alternate link.
    HttpRequest request;
    request.url = m_collection;
    const HttpResponse response = call(request);
    if (!success(response))
        return refusal(response, Target::Blog);
    const BlogResult<HatenaAtom::Feed> feed = HatenaAtom::readFeed(response.body, m_collection);
    if (!feed.ok())
        return feed.error;
    return BlogInfo{m_title.isEmpty() ? feed.value.title : m_title, feed.value.alternate};
}

BlogResult<std::vector<BlogCategory>> HatenaClient::categories()
{
    if (const BlogError e = ensureEndpoint(); e.failed())
        return e;
    HttpRequest request;
    request.url = m_categories;
    const HttpResponse response = call(request);
    if (!success(response))
        return refusal(response, Target::Blog);
    const BlogResult<HatenaAtom::Categories> read = HatenaAtom::readCategories(response.body);
    if (!read.ok())
        return read.error;
    std::vector<BlogCategory> categories;
    // Hatena categories have no separate IDs, so each term serves as both ID and name.
    for (const QString& term : read.value.terms)
        categories.push_back({term, term});
    return categories;
}

BlogResult<HatenaAtom::Feed> HatenaClient::feedPage(const QUrl& page)
{
    // Checked before call, so credentials never go to a next-page link on another server.
    if (!onEndpointServer(page))
        return failure(BlogError::BadResponse,
                       QStringLiteral("a next page on another server: ") + page.toDisplayString());
    HttpRequest request;
    request.url = page;
    const HttpResponse response = call(request);
    if (!success(response))
        return refusal(response, Target::Blog);
    BlogResult<HatenaAtom::Feed> feed = HatenaAtom::readFeed(response.body, page);
    if (!feed.ok())
        return feed;
    for (AtomEntry& e : feed.value.entries) {
        // An empty `at` means any entry without its own edit link fails the whole page. Each
        // checked entry also updates m_syntax.
        BlogResult<AtomEntry> one = checked(BlogResult<AtomEntry>(std::move(e)), QUrl());
        if (!one.ok())
            return one.error;
        e = std::move(one.value);
    }
    return feed;
}

BlogResult<std::vector<AtomEntry>> HatenaClient::recentEntries(int count)
{
    if (const BlogError e = ensureEndpoint(); e.failed())
        return e;
    std::vector<AtomEntry> entries;
    QSet<QUrl> seenEntries;
    QSet<QUrl> seenPages;
    QUrl page = m_collection;
    // No page size is promised: pages are followed while they bring entries not seen yet,
    // so a server that repeats itself cannot keep us going.
    while (!page.isEmpty() && int(entries.size()) < count) {
        if (seenPages.contains(page))
            break;
        seenPages.insert(page);
        BlogResult<HatenaAtom::Feed> feed = feedPage(page);
        if (!feed.ok())
            return feed.error;
        const std::size_t before = entries.size();
        for (AtomEntry& e : feed.value.entries) {
            if (int(entries.size()) == count)
                break;
            if (seenEntries.contains(e.editUrl))
                continue;
            seenEntries.insert(e.editUrl);
            entries.push_back(std::move(e));
        }
        // A page that added nothing new ends the walk, as does a page already visited.
        if (entries.size() == before)
            break;
        page = feed.value.next;
    }
    return entries;
}

BlogResult<BlogSyntax> HatenaClient::editingMode()
{
    // Reading one entry runs it through checked, which sets m_syntax. A blog without entries stays
    // Unknown.
    if (m_syntax == HatenaAtom::Syntax::Unknown)
        if (const BlogResult<std::vector<AtomEntry>> read = recentEntries(1); !read.ok())
            return read.error;
    return m_syntax;
}

BlogFeatures HatenaClient::features() const
{
    BlogFeatures f;
    f.statuses = {PostStatus::Publish, PostStatus::Draft};
    f.schedule = true;
    f.slug = true;
    f.newCategories = true;
    return f;
}

BlogResult<BlogCategory> HatenaClient::createCategory(const QString& name)
{
    // Nothing is sent, and the name serves as both ID and name, as in categories.
    return BlogCategory{name, name};
}

BlogResult<PostPage> HatenaClient::listPosts(const PostQuery& query)
{
    if (const BlogError e = ensureEndpoint(); e.failed())
        return e;
    PostPage result;
    // Any `from` that does not parse strictly gives an invalid URL, which feedPage rejects as
    // BadResponse.
    QUrl page = query.from.isEmpty() ? m_collection : QUrl(query.from, QUrl::StrictMode);
    QSet<QUrl> seenPages;
    // Whole pages, as many as make up the count: the server's page size is its own.
    while (!page.isEmpty() && int(result.posts.size()) < std::max(query.count, 1) &&
           !seenPages.contains(page)) {
        seenPages.insert(page);
        const BlogResult<HatenaAtom::Feed> feed = feedPage(page);
        if (!feed.ok())
            return feed.error;
        for (const AtomEntry& e : feed.value.entries)
            if (query.search.isEmpty() || e.title.contains(query.search, Qt::CaseInsensitive))
                result.posts.push_back(postOf(e));
        // A page without entries ends the listing even when it names a next one.
        page = feed.value.entries.empty() ? QUrl() : feed.value.next;
    }
    // No next page is offered when the feed names none or names one already read, so a server that
    // repeats itself does not send the caller round in circles.
    result.next = page.isEmpty() || seenPages.contains(page) ? QString() : page.toString(QUrl::FullyEncoded);
    return result;
}

BlogResult<AtomEntry> HatenaClient::entry(const QUrl& editUrl)
{
    // The address is checked before any credentials go out.
    if (!onEndpointServer(editUrl))
        return notOfThisBlog(editUrl);
    HttpRequest request;
    request.url = editUrl;
    const HttpResponse response = call(request);
    if (!success(response))
        return refusal(response, Target::Entry);
    // Here `at` is the address read, so an entry that leaves its edit link out takes this one.
    return checked(HatenaAtom::readEntry(response.body, editUrl), editUrl);
}

BlogResult<BlogPost> HatenaClient::post(const QString& id, const QUrl& editAddress)
{
    // The post's ID is its edit address; the one the server gave goes first.
    const BlogResult<AtomEntry> e = entry(editAddress.isEmpty() ? QUrl(id, QUrl::StrictMode) : editAddress);
    if (!e.ok())
        return e.error;
    return postOf(e.value);
}

BlogResult<AtomEntry> HatenaClient::create(const AtomEntry& entry)
{
    if (const BlogError e = ensureEndpoint(); e.failed())
        return e;
    HttpRequest request;
    request.method = "POST";
    request.url = m_collection;
    request.headers.append({QByteArray("Content-Type"), EntryType});
    request.body = HatenaAtom::entryXml(entry);
    // Marked as a request that makes something new.
    request.once = true;
    const HttpResponse response = call(request);
    if (!success(response))
        return refusal(response, Target::Blog);
    // Location may be relative, so it is resolved against the collection.
    const QUrl location = m_collection.resolved(QUrl(QString::fromUtf8(response.header("Location"))));
    BlogResult<AtomEntry> made = checked(HatenaAtom::readEntry(response.body, m_collection), QUrl());
    if (made.ok())
        return made;
    // The entry was made; an answer we cannot read is no reason to lose it.
    if (!response.header("Location").isEmpty() && onEndpointServer(location))
        return this->entry(location);
    BlogError unknown = made.error;
    // Otherwise nothing shows whether or where the entry was made.
    unknown.kind = BlogError::OutcomeUnknown;
    return unknown;
}

BlogResult<AtomEntry> HatenaClient::replace(const AtomEntry& entry)
{
    if (!onEndpointServer(entry.editUrl))
        return notOfThisBlog(entry.editUrl);
    HttpRequest request;
    request.method = "PUT";
    request.url = entry.editUrl;
    request.headers.append({QByteArray("Content-Type"), EntryType});
    request.body = HatenaAtom::entryXml(entry);
    const HttpResponse response = call(request);
    if (!success(response))
        return refusal(response, Target::Entry);
    BlogResult<AtomEntry> stored =
        checked(HatenaAtom::readEntry(response.body, entry.editUrl), entry.editUrl);
    if (stored.ok())
        return stored;
    // The PUT already succeeded, so an unreadable answer is replaced by reading the entry back.
    return this->entry(entry.editUrl);
}

BlogError HatenaClient::remove(const QUrl& editUrl)
{
    if (!onEndpointServer(editUrl))
        return notOfThisBlog(editUrl);
    HttpRequest request;
    request.method = "DELETE";
    request.url = editUrl;
    const HttpResponse response = call(request);
    return success(response) ? BlogError{} : refusal(response, Target::Entry);
}

BlogResult<BlogPost> HatenaClient::publish(const BlogPost& post)
{
    if (post.id.isEmpty()) {
        // A new entry starts empty: its content type is empty, so entryXml sends text/plain.
        const BlogResult<AtomEntry> made = create(withPost(AtomEntry{}, post));
        if (!made.ok())
            return made.error;
        return postOf(made.value);
    }
    const BlogResult<AtomEntry> current =
        entry(post.editAddress.isEmpty() ? QUrl(post.id, QUrl::StrictMode) : post.editAddress);
    if (!current.ok())
        return current.error;
    const BlogResult<AtomEntry> stored = replace(withPost(current.value, post));
    if (!stored.ok())
        return stored.error;
    return postOf(stored.value);
}

BlogResult<Fotolife::Picture> HatenaClient::uploadPicture(const BlogMedia& media, const QString& folder)
{
    HttpRequest request;
    request.method = "POST";
    // No ensureEndpoint is needed: the Fotolife address is fixed or was set in the constructor.
    request.url = m_fotolife;
    request.headers.append({QByteArray("Content-Type"), QByteArray("application/x.atom+xml")});
    request.body = Fotolife::uploadXml(media.fileName, media.mimeType, media.data, folder);
    request.once = true;
    // Fotolife takes WSSE alone.
    const HttpResponse response = call(request, true);
    if (!success(response))
        return refusal(response, Target::Fotolife);
    // Addresses in the answer are resolved against the Fotolife address that was posted to.
    return Fotolife::readPicture(response.body, m_fotolife);
}

BlogResult<BlogMediaItem> HatenaClient::uploadMedia(const BlogMedia& media)
{
    const BlogResult<Fotolife::Picture> picture = uploadPicture(media);
    if (!picture.ok())
        return picture.error;
    // A picture without an address is useless as media, even when the upload succeeded.
    if (picture.value.imageUrl.isEmpty())
        return failure(BlogError::BadResponse, QStringLiteral("no picture address"));
    return BlogMediaItem{picture.value.syntax, picture.value.imageUrl.toString(QUrl::FullyEncoded)};
}

BlogPost HatenaClient::postOf(const AtomEntry& entry)
{
    BlogPost post;
    // The edit address, fully encoded, becomes the post's ID. post and publish parse it back
    // strictly.
    post.id = entry.editUrl.toString(QUrl::FullyEncoded);
    post.editAddress = entry.editUrl;
    post.title = entry.title;
    post.body = entry.content;
    post.categories = entry.categories;
    // A scheduled entry is a draft until its time comes.
    post.status =
        entry.draft ? (entry.scheduled ? PostStatus::Scheduled : PostStatus::Draft) : PostStatus::Publish;
    post.link = entry.alternateUrl.toString(QUrl::FullyEncoded);
    // app:edited is the entry's last change; `updated` is its date, which the writer sets.
    post.modified = entry.edited.toUTC();
    post.date = chosenDate(post, entry.updated.toUTC());
    post.slug = entry.customUrl;
    // A share link is reported only while the entry is a draft.
    if (entry.draft)
        post.previewLink = entry.previewUrl.toString(QUrl::FullyEncoded);
    return post;
}

AtomEntry HatenaClient::withPost(AtomEntry entry, const BlogPost& post)
{
    entry.title = post.title;
    entry.content = post.body;
    // The blog's categories are its only labels: tags become categories rather than vanish.
    entry.categories.clear();
    // Names are trimmed, and empty or repeated ones are dropped, with repeats compared
    // case-sensitively. Categories ["Go"] with tags [" Go ", "", "Qt"] give ["Go", "Qt"].
    for (const QString& name : post.categories + post.tags)
        if (!name.trimmed().isEmpty() && !entry.categories.contains(name.trimmed()))
            entry.categories.append(name.trimmed());
    // A schedule is a draft that goes public by itself at its date; publishing now ends one.
    const bool scheduled = post.status == PostStatus::Scheduled;
    // Publish clears both flags. Scheduled sets both, and the entry goes public at `updated`.
    entry.draft = post.isDraft() || scheduled;
    entry.scheduled = scheduled;
    // A date unchanged keeps the offset the blog gave it.
    if (post.date.isValid() && post.date != entry.updated)
        entry.updated = post.date;
    // An empty slug keeps the custom URL the entry already has.
    if (!post.slug.isEmpty())
        entry.customUrl = post.slug;
    // A share link is asked for; one the draft has stays.
    if (post.sharePreview)
        entry.preview = true;
    return entry;
}

QString HatenaClient::errorText(const BlogError& error)
{
    int id = 0;
    // The disk-full code is tested first, since it is also a Fotolife error.
    if (error.code == diskFullCode()) {
        id = Str::HatenaDiskFull;
    } else if (error.code == fotolifeCode()) {
        id = error.httpStatus == 401   ? Str::HatenaUnauthorized
             : error.httpStatus == 400 ? Str::HatenaPictureRefused
                                       : Str::HatenaFotolifeError;
    } else {
        switch (error.httpStatus) {
        case 400:
            id = Str::HatenaBadRequest;
            break;
        case 401:
            id = Str::HatenaUnauthorized;
            break;
        case 404:
            id = error.kind == BlogError::PostNotFound ? Str::HatenaEntryNotFound : Str::HatenaBlogNotFound;
            break;
        case 405:
            id = Str::HatenaMethodNotAllowed;
            break;
        case 500:
            id = Str::HatenaServerError;
            break;
        }
    }
    // Codes and statuses without a message of their own fall back to the generic message.
    if (id == 0)
        return blogErrorText(error);
    QString text = resString(id);
    // The status, when there was one, and the server's text are added to the message.
    if (error.httpStatus != 0)
        text += resString(Str::PublishHttpStatus).arg(error.httpStatus);
    if (!error.detail.isEmpty())
        text += u'\n' + resString(Str::PublishServerSaid).arg(error.detail);
    return text;
}
