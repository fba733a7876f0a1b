/*
 * Implements the BlogClient interface for a WordPress site's REST API, logged in with Basic
 * authorization. discover() fetches the site, finds the API root from its Link header or falls
 * back to a rest_route address, checks the index, and stores the endpoint, blog info and blog ID
 * that later calls use. Every other request goes through call(), which builds the route address,
 * adds credentials and JSON headers, and marks POSTs that make a new item as once-only. Posts come
 * back with category and tag IDs that named() turns into names. publish() goes the other way: it
 * matches category names against the full list, finds or makes each tag, and deletes the tags it
 * made unless the outcome of the post's own request is unknown.
 */
#include "core/publish/WordPressClient.h"

#include "core/publish/Web.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Pages of a list the client reads at most: 100 items each.
constexpr int MaxPages = 20;
// Kept as text because it goes straight into query strings; categories() reads it back with
// toInt() to see when a page came back short.
const QString PerPage = QStringLiteral("100");

// Term names are stored with &, < and > as references.
bool sameTermName(const QString& stored, const QString& wanted)
{
    // A plain case-insensitive match comes first; otherwise the wanted name is HTML-escaped to
    // match a stored form. Example: wanted "R&D" against stored "R&amp;D" fails the first compare
    // and passes the second.
    if (stored.compare(wanted, Qt::CaseInsensitive) == 0)
        return true;
    // toHtmlEscaped also turns quotes into &quot;, but stored names keep a plain quote, so that
    // one escape is undone before comparing.
    return stored.compare(wanted.toHtmlEscaped().replace(QStringLiteral("&quot;"), QStringLiteral("\"")),
                          Qt::CaseInsensitive) == 0;
}
} // namespace

BlogError WordPressClient::discover()
{
    // The site's own page is fetched first, for its Link headers; a transport failure there ends
    // discovery with that error.
    HttpRequest page;
    page.url = m_account.site;
    const HttpResponse site = send(page);
    if (site.error.failed())
        return site.error;
    // An empty result means the page named no API root, so the site address with ?rest_route=/ is
    // tried instead.
    QUrl root = Web::linkHeaderTarget(site.headerValues("Link"), "https://api.w.org/", m_account.site);
    if (root.isEmpty())
        root = WpRest::fallbackRoot(m_account.site);

    HttpRequest index;
    index.url = root;
    // readJson folds transport errors, non-2xx answers and unreadable bodies into json.error, so
    // the index is only parsed from a readable 2xx answer.
    const WpRest::Json json = WpRest::readJson(send(index));
    BlogError error = json.error;
    BlogResult<BlogInfo> info;
    if (!error.failed()) {
        info = WpRest::readIndex(json.value);
        error = info.error;
    }
    // Example: a root that answers 200 with an HTML page gives BadResponse and becomes ApiOff. If
    // the site page itself had answered 404, the error becomes HostNotFound instead.
    if (error.failed()) {
        // A page at the API's root that no JSON can be read from: the site serves no API there.
        if (error.kind == BlogError::BadResponse) {
            error.kind = BlogError::ApiOff;
            error.detail.clear();
        }
        if (error.kind == BlogError::ApiOff && site.status == 404)
            error.kind = BlogError::HostNotFound;
        return error;
    }
    // These fields are only set on success, so a failed discover() leaves whatever endpoint and
    // info were there before.
    m_endpoint = root;
    m_info = info.value;
    // The blog's home address tells two blogs apart that a moved site leaves at one API address.
    m_blogId = m_info.url.toString(QUrl::FullyEncoded);
    return {};
}

WpRest::Json WordPressClient::call(const QByteArray& method, const QString& route, const WpRest::Query& query,
                                   const QByteArray& body, const HttpHeaders& bodyHeaders, int timeoutMs)
{
    // Without an endpoint nothing is sent; the error from ensureEndpoint comes back with an empty
    // value.
    if (const BlogError e = ensureEndpoint(); e.failed())
        return {{}, e};
    HttpRequest request;
    request.method = method;
    request.url = WpRest::routeUrl(m_endpoint, route, query);
    // Every request carries the account's user and password as Basic authorization, which is why
    // carriesPassword is set below.
    request.headers.append({QByteArray("Authorization"),
                            QByteArray(Web::basicAuthorization(m_account.user, m_account.password))});
    request.headers.append({QByteArray("Accept"), QByteArray("application/json")});
    // Headers given by the caller replace the JSON content type, as for a media upload whose body
    // is the file. A default body is a null QByteArray, so a GET gets no Content-Type.
    if (!bodyHeaders.isEmpty())
        request.headers.append(bodyHeaders);
    else if (!body.isNull())
        request.headers.append({QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")});
    request.body = body;
    request.carriesPassword = true;
    // Example: "POST" to "wp/v2/posts" is once-only. "POST" to "wp/v2/posts/12" is not, since it
    // changes an existing post.
    request.once = WpRest::makesNew(method, route);
    request.timeoutMs = timeoutMs;
    const HttpResponse response = send(request);
    WpRest::Json json = WpRest::readJson(response);
    // Made, by the status, but with an answer that cannot be read: which item is unknown.
    if (request.once && json.error.kind == BlogError::BadResponse && response.status >= 200 &&
        response.status <= 299)
        json.error = unknownOutcome(json.error);
    return json;
}

BlogResult<BlogInfo> WordPressClient::login()
{
    // Reading the current user with context=edit only succeeds for an account that may edit. The
    // user's data is dropped; what comes back is the blog info from discover().
    const WpRest::Json me = call("GET", QStringLiteral("wp/v2/users/me"), {{"context", "edit"}});
    if (me.error.failed())
        return me.error;
    return m_info;
}

BlogResult<std::vector<BlogCategory>> WordPressClient::categories()
{
    std::vector<BlogCategory> all;
    // Pages of 100 are read until one comes back short, to at most 20 pages; categories past 2000
    // are never read.
    for (int page = 1; page <= MaxPages; ++page) {
        const WpRest::Json json = call("GET", QStringLiteral("wp/v2/categories"),
                                       {{"per_page", PerPage}, {"page", QString::number(page)}});
        if (json.error.failed())
            return json.error;
        const std::vector<BlogCategory> terms = WpRest::readTerms(json.value);
        all.insert(all.end(), terms.begin(), terms.end());
        // The raw array size is compared, not the parsed terms. A page whose items lack readable
        // IDs still counts as full, so paging does not stop early.
        if (json.value.toArray().size() < PerPage.toInt())
            break;
    }
    return all;
}

BlogFeatures WordPressClient::features() const
{
    return BlogFeatures::every();
}

BlogResult<PostPage> WordPressClient::listPosts(const PostQuery& query)
{
    // The count is clamped to 1..100, so 0 becomes 1 and 500 becomes 100. `from` holds a page
    // number as text; empty or non-numeric text gives page 1.
    const int count = qBound(1, query.count, 100);
    const int page = qMax(1, query.from.toInt());
    WpRest::Query params{{"context", "edit"},
                         {"per_page", QString::number(count)},
                         {"page", QString::number(page)},
                         {"status", "publish,future,draft,pending,private"}};
    if (!query.search.isEmpty())
        params.append({"search", query.search});
    const WpRest::Json json = call("GET", QStringLiteral("wp/v2/posts"), params);
    if (json.error.failed()) {
        // Past the last page the API answers with an error of its own: an empty page.
        if (json.error.code == u"rest_post_invalid_page_number")
            return PostPage{};
        return json.error;
    }
    BlogResult<std::vector<WpRest::RawPost>> raw = WpRest::readPosts(json.value);
    if (!raw.ok())
        return raw.error;
    PostPage result;
    // The API searches the text too; the writer asked for titles.
    for (WpRest::RawPost& r : raw.value)
        if (query.search.isEmpty() || r.post.title.contains(query.search, Qt::CaseInsensitive))
            result.posts.push_back(std::move(r.post));
    // A full page may have another behind it; the next one then tells.
    if (int(raw.value.size()) >= count)
        result.next = QString::number(page + 1);
    return result;
}

BlogResult<QStringList> WordPressClient::tagNames(const QStringList& ids)
{
    // No IDs means no request and an empty list.
    if (ids.isEmpty())
        return QStringList();
    const WpRest::Json json =
        call("GET", QStringLiteral("wp/v2/tags"), {{"include", ids.join(u',')}, {"per_page", PerPage}});
    if (json.error.failed())
        return json.error;
    QStringList names;
    const std::vector<BlogCategory> terms = WpRest::readTerms(json.value);
    // Names follow the order of `ids`. An ID the answer lacks gets no entry, so the list can be
    // shorter than `ids`.
    for (const QString& id : ids)
        for (const BlogCategory& t : terms)
            if (t.id == id)
                names.append(t.name);
    return names;
}

BlogResult<BlogPost> WordPressClient::named(WpRest::RawPost raw)
{
    // Each call reads the whole category list, up to 20 pages, to name the post's category IDs;
    // IDs not found in it are dropped.
    const BlogResult<std::vector<BlogCategory>> cats = categories();
    if (!cats.ok())
        return cats.error;
    for (const QString& id : raw.categoryIds)
        for (const BlogCategory& c : cats.value)
            if (c.id == id)
                raw.post.categories.append(c.name);
    const BlogResult<QStringList> tags = tagNames(raw.tagIds);
    if (!tags.ok())
        return tags.error;
    raw.post.tags = tags.value;
    return raw.post;
}

BlogResult<BlogPost> WordPressClient::post(const QString& id, const QUrl&)
{
    // The ID is percent-encoded so it stays one path segment. The edit address argument is not
    // used.
    const WpRest::Json json =
        call("GET", QStringLiteral("wp/v2/posts/") + QString::fromLatin1(QUrl::toPercentEncoding(id)),
             {{"context", "edit"}});
    if (json.error.failed())
        return json.error;
    BlogResult<WpRest::RawPost> raw = WpRest::readPost(json.value);
    if (!raw.ok())
        return raw.error;
    return named(std::move(raw.value));
}

BlogResult<QString> WordPressClient::termId(const QString& route, const QString& name, bool& made)
{
    made = false;
    // The search can match parts of names, so each result is checked with sameTermName. Searching
    // "cat" may return "Catalog", which does not count.
    const WpRest::Json found = call("GET", route, {{"search", name}, {"per_page", PerPage}});
    if (found.error.failed())
        return found.error;
    for (const BlogCategory& t : WpRest::readTerms(found.value))
        if (sameTermName(t.name, name))
            return t.id;
    // Only when no term matched is one created, with a POST to the collection, which call() treats
    // as once-only.
    const WpRest::Json json = call("POST", route, {}, WpRest::termBody(name));
    if (json.error.failed()) {
        // A term whose name differs from ours only in ways the search missed.
        const QJsonValue existing = json.value.toObject().value(u"data").toObject().value(u"term_id");
        if (json.error.code == u"term_exists" && existing.isDouble())
            return QString::number(existing.toInteger());
        return json.error;
    }
    // readTerms only reads arrays, so the single created term is wrapped in one.
    const std::vector<BlogCategory> one = WpRest::readTerms(QJsonArray{json.value});
    if (one.empty()) {
        BlogError e;
        e.kind = BlogError::BadResponse;
        return e;
    }
    // `made` turns true only here, when this call created the term; a found or already-existing
    // term leaves it false.
    made = true;
    return one.front().id;
}

BlogResult<QString> WordPressClient::tagId(const QString& name, bool& made)
{
    return termId(QStringLiteral("wp/v2/tags"), name, made);
}

BlogResult<BlogCategory> WordPressClient::createCategory(const QString& name)
{
    bool made = false;
    // Whether the category was made or already there is not reported. The name returned is the one
    // asked for, not the blog's stored spelling.
    const BlogResult<QString> id = termId(QStringLiteral("wp/v2/categories"), name, made);
    if (!id.ok())
        return id.error;
    return BlogCategory{id.value, name};
}

BlogResult<BlogPost> WordPressClient::publish(const BlogPost& post)
{
    const BlogResult<std::vector<BlogCategory>> cats = categories();
    if (!cats.ok())
        return cats.error;
    QStringList categoryIds;
    // Categories are only matched, never made. An unknown name fails with NoCategory, naming it,
    // before any tag is touched.
    for (const QString& name : post.categories) {
        const auto it = std::find_if(cats.value.begin(), cats.value.end(),
                                     [&](const BlogCategory& c) { return sameTermName(c.name, name); });
        if (it == cats.value.end()) {
            BlogError e;
            e.kind = BlogError::NoCategory;
            e.detail = name;
            return e;
        }
        categoryIds.append(it->id);
    }
    QStringList tagIds, madeTags;
    // Tags made for a post that then never came are taken away again, where nothing else
    // can have come to use them.
    const auto removeMadeTags = [&] {
        for (const QString& id : std::as_const(madeTags))
            call("DELETE", QStringLiteral("wp/v2/tags/") + id, {{"force", "true"}});
    };
    for (const QString& name : post.tags) {
        bool made = false;
        const BlogResult<QString> id = tagId(name, made);
        if (!id.ok()) {
            removeMadeTags();
            return id.error;
        }
        tagIds.append(id.value);
        if (made)
            madeTags.append(id.value);
    }
    // A post without an ID is created. With an ID, the POST goes to the item route and replaces
    // that post.
    const bool creating = post.id.isEmpty();
    QString route = QStringLiteral("wp/v2/posts");
    if (!creating)
        route += u'/' + QString::fromLatin1(QUrl::toPercentEncoding(post.id));
    const WpRest::Json json = call("POST", route, {}, WpRest::postBody(post, categoryIds, tagIds));
    if (json.error.failed()) {
        // A post that may stand on the blog may use them.
        const BlogError outcome = changeOutcome(json.error);
        if (outcome.kind != BlogError::OutcomeUnknown)
            removeMadeTags();
        // Creation returns the changed outcome; an update returns the error as it came.
        return creating ? outcome : json.error;
    }
    BlogResult<WpRest::RawPost> raw = WpRest::readPost(json.value);
    if (!raw.ok())
        return creating ? changeOutcome(raw.error) : raw.error;
    // The reply carries IDs, so the names that were sent are copied back instead of being looked
    // up again.
    raw.value.post.categories = post.categories;
    raw.value.post.tags = post.tags;
    return raw.value.post;
}

BlogResult<BlogMediaItem> WordPressClient::uploadMedia(const BlogMedia& media)
{
    // The body is the file's bytes as they are. Its headers come from mediaHeaders, and the
    // timeout is derived from the file's size.
    const WpRest::Json json = call("POST", QStringLiteral("wp/v2/media"), {}, media.data,
                                   WpRest::mediaHeaders(media), Web::uploadTimeoutMs(media.data.size()));
    if (json.error.failed())
        return changeOutcome(json.error);
    const BlogResult<BlogMediaItem> item = WpRest::readMedia(json.value);
    // An unreadable reply to an upload is also passed through changeOutcome, since the file may
    // already have been stored.
    return item.ok() ? item : BlogResult<BlogMediaItem>(changeOutcome(item.error));
}
