#include "core/publish/WordPressClient.h"

#include "core/publish/Web.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Pages of a list the client reads at most: 100 items each.
constexpr int MaxPages = 20;
const QString PerPage = QStringLiteral("100");

// Term names are stored with &, < and > as references.
bool sameTermName(const QString& stored, const QString& wanted)
{
    if (stored.compare(wanted, Qt::CaseInsensitive) == 0)
        return true;
    return stored.compare(wanted.toHtmlEscaped().replace(QStringLiteral("&quot;"), QStringLiteral("\"")),
                          Qt::CaseInsensitive) == 0;
}
} // namespace

BlogError WordPressClient::discover()
{
    HttpRequest page;
    page.url = m_account.site;
    const HttpResponse site = send(page);
    if (site.error.failed())
        return site.error;
    QUrl root = Web::linkHeaderTarget(site.headerValues("Link"), "https://api.w.org/", m_account.site);
    if (root.isEmpty())
        root = WpRest::fallbackRoot(m_account.site);

    HttpRequest index;
    index.url = root;
    const WpRest::Json json = WpRest::readJson(send(index));
    BlogError error = json.error;
    BlogResult<BlogInfo> info;
    if (!error.failed()) {
        info = WpRest::readIndex(json.value);
        error = info.error;
    }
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
    m_endpoint = root;
    m_info = info.value;
    return {};
}

WpRest::Json WordPressClient::call(const QByteArray& method, const QString& route, const WpRest::Query& query,
                                   const QByteArray& body, const HttpHeaders& bodyHeaders, int timeoutMs)
{
    if (const BlogError e = ensureEndpoint(); e.failed())
        return {{}, e};
    HttpRequest request;
    request.method = method;
    request.url = WpRest::routeUrl(m_endpoint, route, query);
    request.headers.append({QByteArray("Authorization"),
                            QByteArray(Web::basicAuthorization(m_account.user, m_account.password))});
    request.headers.append({QByteArray("Accept"), QByteArray("application/json")});
    if (!bodyHeaders.isEmpty())
        request.headers.append(bodyHeaders);
    else if (!body.isNull())
        request.headers.append({QByteArray("Content-Type"), QByteArray("application/json; charset=utf-8")});
    request.body = body;
    request.carriesPassword = true;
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
    const WpRest::Json me = call("GET", QStringLiteral("wp/v2/users/me"), {{"context", "edit"}});
    if (me.error.failed())
        return me.error;
    return m_info;
}

BlogResult<std::vector<BlogCategory>> WordPressClient::categories()
{
    std::vector<BlogCategory> all;
    for (int page = 1; page <= MaxPages; ++page) {
        const WpRest::Json json = call("GET", QStringLiteral("wp/v2/categories"),
                                       {{"per_page", PerPage}, {"page", QString::number(page)}});
        if (json.error.failed())
            return json.error;
        const std::vector<BlogCategory> terms = WpRest::readTerms(json.value);
        all.insert(all.end(), terms.begin(), terms.end());
        if (json.value.toArray().size() < PerPage.toInt())
            break;
    }
    return all;
}

BlogResult<std::vector<BlogPost>> WordPressClient::recentPosts(int count)
{
    const WpRest::Json json = call("GET", QStringLiteral("wp/v2/posts"),
                                   {{"context", "edit"},
                                    {"per_page", QString::number(qBound(1, count, 100))},
                                    {"status", "publish,future,draft,pending,private"}});
    if (json.error.failed())
        return json.error;
    BlogResult<std::vector<WpRest::RawPost>> raw = WpRest::readPosts(json.value);
    if (!raw.ok())
        return raw.error;
    std::vector<BlogPost> posts;
    for (WpRest::RawPost& r : raw.value)
        posts.push_back(std::move(r.post));
    return posts;
}

BlogResult<QStringList> WordPressClient::tagNames(const QStringList& ids)
{
    if (ids.isEmpty())
        return QStringList();
    const WpRest::Json json =
        call("GET", QStringLiteral("wp/v2/tags"), {{"include", ids.join(u',')}, {"per_page", PerPage}});
    if (json.error.failed())
        return json.error;
    QStringList names;
    const std::vector<BlogCategory> terms = WpRest::readTerms(json.value);
    for (const QString& id : ids)
        for (const BlogCategory& t : terms)
            if (t.id == id)
                names.append(t.name);
    return names;
}

BlogResult<BlogPost> WordPressClient::named(WpRest::RawPost raw)
{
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

BlogResult<BlogPost> WordPressClient::post(const QString& id)
{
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

BlogResult<QString> WordPressClient::tagId(const QString& name)
{
    const WpRest::Json found =
        call("GET", QStringLiteral("wp/v2/tags"), {{"search", name}, {"per_page", PerPage}});
    if (found.error.failed())
        return found.error;
    for (const BlogCategory& t : WpRest::readTerms(found.value))
        if (sameTermName(t.name, name))
            return t.id;
    const WpRest::Json made = call("POST", QStringLiteral("wp/v2/tags"), {}, WpRest::termBody(name));
    if (made.error.failed()) {
        // A tag whose name differs from ours only in ways the search missed.
        const QJsonValue existing = made.value.toObject().value(u"data").toObject().value(u"term_id");
        if (made.error.code == u"term_exists" && existing.isDouble())
            return QString::number(existing.toInteger());
        return made.error;
    }
    const std::vector<BlogCategory> one = WpRest::readTerms(QJsonArray{made.value});
    if (one.empty()) {
        BlogError e;
        e.kind = BlogError::BadResponse;
        return e;
    }
    return one.front().id;
}

BlogResult<BlogPost> WordPressClient::publish(const BlogPost& post)
{
    const BlogResult<std::vector<BlogCategory>> cats = categories();
    if (!cats.ok())
        return cats.error;
    QStringList categoryIds;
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
    QStringList tagIds;
    for (const QString& name : post.tags) {
        const BlogResult<QString> id = tagId(name);
        if (!id.ok())
            return id.error;
        tagIds.append(id.value);
    }
    QString route = QStringLiteral("wp/v2/posts");
    if (!post.id.isEmpty())
        route += u'/' + QString::fromLatin1(QUrl::toPercentEncoding(post.id));
    const WpRest::Json json = call("POST", route, {}, WpRest::postBody(post, categoryIds, tagIds));
    if (json.error.failed())
        return json.error;
    BlogResult<WpRest::RawPost> raw = WpRest::readPost(json.value);
    if (!raw.ok())
        return raw.error;
    raw.value.post.categories = post.categories;
    raw.value.post.tags = post.tags;
    return raw.value.post;
}

BlogResult<QString> WordPressClient::uploadMedia(const BlogMedia& media)
{
    const WpRest::Json json = call("POST", QStringLiteral("wp/v2/media"), {}, media.data,
                                   WpRest::mediaHeaders(media), Web::uploadTimeoutMs(media.data.size()));
    if (json.error.failed())
        return json.error;
    return WpRest::readMediaUrl(json.value);
}
