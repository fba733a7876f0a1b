/*
 * Builds WordPress REST addresses and JSON bodies and reads JSON answers into the blog types; it
 * sends nothing itself. routeUrl works with an API root that is either a path or a rest_route
 * query. readJson is the gate every answer passes through: it skips PHP output printed before the
 * JSON and turns non-2xx answers into a BlogError through readError. The readers turn JSON into
 * posts, terms and media, carrying IDs as text. postBody, termBody and mediaHeaders go the other
 * way, sending numeric IDs back as JSON numbers.
 */
#include "core/publish/WpRest.h"

#include "core/publish/Web.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace WpRest {
namespace {
// Example: the string "12" and the number 12.0 both give "12", while 1.5, -3 or a missing field
// give an empty string. Callers treat an empty string as no ID.
QString idText(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // IDs beyond 2^53 do not survive a double; such an ID is taken as missing.
        if (d >= 0 && d <= 9007199254740992.0 && d == double(qint64(d)))
            return QString::number(qint64(d));
    }
    return {};
}

QString textOf(const QJsonValue& field)
{
    // With context=edit, a field such as title is an object holding both raw and rendered. raw is
    // preferred; a plain string field is read as it is.
    if (field.isObject()) {
        const QJsonObject o = field.toObject();
        return o.contains(u"raw") ? o.value(u"raw").toString() : o.value(u"rendered").toString();
    }
    return field.toString();
}

QStringList idList(const QJsonValue& v)
{
    // Items without a readable ID are dropped, so the list can be shorter than the array.
    QStringList ids;
    for (const QJsonValue& item : v.toArray()) {
        const QString id = idText(item);
        if (!id.isEmpty())
            ids.append(id);
    }
    return ids;
}

BlogError bad(const QString& why)
{
    BlogError e;
    e.kind = BlogError::BadResponse;
    e.detail = why;
    return e;
}

QDateTime utcTime(const QJsonValue& v)
{
    // The _gmt fields carry no zone, so a valid time is marked UTC instead of being taken as local
    // time. An unreadable time stays invalid.
    QDateTime t = QDateTime::fromString(v.toString(), Qt::ISODate);
    if (t.isValid())
        t.setTimeSpec(Qt::UTC);
    return t;
}

QJsonValue idValue(const QString& id)
{
    // Numeric text goes out as a JSON number ("12" becomes 12); anything else goes out as a
    // string.
    bool ok = false;
    const qint64 n = id.toLongLong(&ok);
    return ok ? QJsonValue(n) : QJsonValue(id);
}

// The JSON of a body, also when PHP printed notices or warnings before it: those end with a
// line break, so the JSON starts a line of its own.
QJsonDocument jsonAfterNotices(const QByteArray& body)
{
    QJsonParseError parse;
    QJsonDocument doc = QJsonDocument::fromJson(body, &parse);
    if (parse.error == QJsonParseError::NoError)
        return doc;
    // The whole body is tried first. After that, up to 16 line starts are tried, and only lines
    // that begin with { or [ after spaces, tabs or CR are parsed. Example: "Notice: x\n{...}"
    // parses on the first retry. If none parse, the result is a null document.
    constexpr int MaxTries = 16;
    qsizetype from = 0;
    for (int tries = 0; tries < MaxTries; ++tries) {
        const qsizetype line = body.indexOf('\n', from);
        if (line < 0)
            return {};
        qsizetype start = line + 1;
        while (start < body.size() && (body[start] == ' ' || body[start] == '\t' || body[start] == '\r'))
            ++start;
        from = start;
        if (start < body.size() && (body[start] == '{' || body[start] == '[')) {
            doc = QJsonDocument::fromJson(body.sliced(start), &parse);
            if (parse.error == QJsonParseError::NoError)
                return doc;
        }
    }
    return {};
}

QJsonArray idArray(const QStringList& ids)
{
    QJsonArray a;
    for (const QString& id : ids)
        a.append(idValue(id));
    return a;
}
} // namespace

QUrl routeUrl(const QUrl& apiRoot, const QString& route, const Query& query)
{
    QUrl url = apiRoot;
    QUrlQuery q(apiRoot);
    // Example: root "…/?rest_route=/" with route "wp/v2/posts" gives rest_route=/wp/v2/posts. A
    // path root "/wp-json/" gives the path "/wp-json/wp/v2/posts".
    if (q.hasQueryItem(QStringLiteral("rest_route"))) {
        QString base = q.queryItemValue(QStringLiteral("rest_route"), QUrl::FullyDecoded);
        if (!base.endsWith(u'/'))
            base += u'/';
        q.removeAllQueryItems(QStringLiteral("rest_route"));
        q.addQueryItem(QStringLiteral("rest_route"), base + route);
    } else {
        QString path = url.path();
        if (!path.endsWith(u'/'))
            path += u'/';
        url.setPath(path + route);
    }
    for (const auto& [key, value] : query)
        q.addQueryItem(key, QString(value).replace(u'+', QStringLiteral("%2B")));
    url.setQuery(q);
    return url;
}

QUrl fallbackRoot(const QUrl& site)
{
    QUrl url = site;
    // The fragment is dropped, an empty path becomes "/", and any query the site address had is
    // replaced whole by rest_route=/.
    url.setFragment(QString());
    if (url.path().isEmpty())
        url.setPath(QStringLiteral("/"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("rest_route"), QStringLiteral("/"));
    url.setQuery(q);
    return url;
}

bool makesNew(QByteArrayView method, const QString& route)
{
    // Only the slashes are counted. "wp/v2/posts" and "wp/v2/media" have two; "wp/v2/tags/5" has
    // three; a POST to any two-slash route counts.
    return method == "POST" && route.count(u'/') == 2;
}

BlogError readError(int status, QByteArrayView body)
{
    BlogError e;
    e.httpStatus = status;
    const QJsonObject o = jsonAfterNotices(body.toByteArray()).object();
    // A body is taken as an API error only when its JSON object has a "code" member, so an empty
    // or non-JSON body takes this branch too.
    if (!o.contains(u"code")) {
        // No API error: a web server's, a proxy's or a security layer's page. A 404 there
        // means no API at that address; a 401 or 403, a login the site would not take.
        e.kind = status == 404 || status == 410   ? BlogError::ApiOff
                 : status == 401 || status == 403 ? BlogError::LoginRefused
                                                  : BlogError::Server;
        e.detail = Web::pageText(body);
        return e;
    }
    e.code = o.value(u"code").toString();
    e.detail = o.value(u"message").toString();
    // The password codes win over the status. incorrect_password is WrongPassword whatever the
    // status, while any other code with a 401 is LoginRefused.
    if (e.code == u"incorrect_password" || e.code == u"invalid_username" || e.code == u"invalid_email")
        e.kind = BlogError::WrongPassword;
    else if (status == 401)
        e.kind = BlogError::LoginRefused;
    else if (e.code == u"rest_no_route")
        e.kind = BlogError::ApiOff;
    else if (e.code == u"rest_post_invalid_id")
        e.kind = BlogError::PostNotFound;
    else
        e.kind = BlogError::Server;
    return e;
}

Json readJson(const HttpResponse& response)
{
    Json result;
    if (response.error.failed()) {
        result.error = response.error;
        return result;
    }
    if (response.status < 200 || response.status > 299) {
        result.error = readError(response.status, response.body);
        // The API's error object is kept in value only when readError found a code; callers such
        // as termId read extra data from it.
        if (!result.error.code.isEmpty())
            result.value = jsonAfterNotices(response.body).object();
        return result;
    }
    const QJsonDocument doc = jsonAfterNotices(response.body);
    // A 2xx answer that holds no JSON even after skipping notices is BadResponse, with the page's
    // text as detail.
    if (doc.isNull()) {
        result.error.kind = BlogError::BadResponse;
        result.error.httpStatus = response.status;
        result.error.detail = Web::pageText(response.body);
        return result;
    }
    result.value = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    return result;
}

BlogResult<BlogInfo> readIndex(const QJsonValue& index)
{
    const QJsonObject o = index.toObject();
    // Every REST index lists its namespaces; WordPress's own is needed.
    if (!o.value(u"namespaces").toArray().contains(QJsonValue(QStringLiteral("wp/v2")))) {
        BlogError e;
        e.kind = BlogError::ApiOff;
        return e;
    }
    BlogInfo info;
    info.name = o.value(u"name").toString();
    // "home" is preferred; "url" is read only when "home" is missing or not a string.
    info.url = QUrl(o.value(u"home").toString(o.value(u"url").toString()));
    return info;
}

std::vector<BlogCategory> readTerms(const QJsonValue& list)
{
    std::vector<BlogCategory> terms;
    for (const QJsonValue& item : list.toArray()) {
        const QJsonObject o = item.toObject();
        const QString id = idText(o.value(u"id"));
        // Terms without a readable ID are skipped; a value that is not an array yields no terms.
        if (!id.isEmpty())
            terms.push_back({id, o.value(u"name").toString()});
    }
    return terms;
}

BlogResult<RawPost> readPost(const QJsonValue& value)
{
    const QJsonObject o = value.toObject();
    RawPost raw;
    raw.post.id = idText(o.value(u"id"));
    // A post without a readable ID is rejected as a bad response, since nothing could address it
    // later.
    if (raw.post.id.isEmpty())
        return bad(QStringLiteral("a post without an ID"));
    raw.post.title = textOf(o.value(u"title"));
    raw.post.body = textOf(o.value(u"content"));
    raw.post.status = statusOf(o.value(u"status").toString());
    raw.post.link = o.value(u"link").toString();
    raw.post.modified = utcTime(o.value(u"modified_gmt"));
    raw.post.date = chosenDate(raw.post, utcTime(o.value(u"date_gmt")));
    raw.post.slug = o.value(u"slug").toString();
    raw.post.excerpt = textOf(o.value(u"excerpt"));
    // A featured_media of 0 means none and leaves featuredImage unset.
    if (const QString media = idText(o.value(u"featured_media")); media != u"0")
        raw.post.featuredImage = media;
    raw.categoryIds = idList(o.value(u"categories"));
    raw.tagIds = idList(o.value(u"tags"));
    return raw;
}

BlogResult<std::vector<RawPost>> readPosts(const QJsonValue& list)
{
    if (!list.isArray())
        return bad(QStringLiteral("no list of posts"));
    std::vector<RawPost> posts;
    for (const QJsonValue& item : list.toArray()) {
        BlogResult<RawPost> post = readPost(item);
        // One unreadable post fails the whole list rather than dropping that post.
        if (!post.ok())
            return post.error;
        posts.push_back(std::move(post.value));
    }
    return posts;
}

QByteArray postBody(const BlogPost& post, const QStringList& categoryIds, const QStringList& tagIds)
{
    QJsonObject o;
    o.insert(u"title", post.title);
    o.insert(u"content", post.body);
    // A post made public with a date to come is scheduled; one that is scheduled needs its date.
    const bool scheduled =
        post.status == PostStatus::Scheduled || (post.status == PostStatus::Publish && post.date.isValid() &&
                                                 post.date > QDateTime::currentDateTimeUtc());
    o.insert(u"status", statusName(scheduled ? PostStatus::Scheduled : post.status));
    if (post.date.isValid())
        o.insert(u"date_gmt", post.date.toUTC().toString(u"yyyy-MM-dd'T'HH:mm:ss"));
    // An empty slug is left out of the body rather than sent as empty text.
    if (!post.slug.isEmpty())
        o.insert(u"slug", post.slug);
    o.insert(u"excerpt", post.excerpt);
    // An empty featured image is sent as 0, so an update clears any image the post had.
    o.insert(u"featured_media", post.featuredImage.isEmpty() ? QJsonValue(0) : idValue(post.featuredImage));
    o.insert(u"categories", idArray(categoryIds));
    o.insert(u"tags", idArray(tagIds));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QString statusName(PostStatus status)
{
    return status == PostStatus::Scheduled ? QStringLiteral("future") : postStatusName(status);
}

PostStatus statusOf(QStringView name)
{
    // Anything else the blog may hold (auto-draft, a plugin's own) is shown to nobody.
    return name == u"future" ? PostStatus::Scheduled : postStatusOf(name, PostStatus::Draft);
}

QByteArray termBody(const QString& name)
{
    QJsonObject o;
    o.insert(u"name", name);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

HttpHeaders mediaHeaders(const BlogMedia& media)
{
    // The plain filename must stay a quoted-string of printable ASCII; anything else goes
    // only in filename*, which WordPress prefers when given.
    QByteArray plain;
    // Example: "café.jpg" gives the plain name "caf_.jpg". That differs from the Latin-1 form of
    // the real name, so a percent-encoded UTF-8 filename* is added. A name of printable ASCII
    // without a quote or backslash gets no filename*.
    for (const QChar c : media.fileName)
        plain +=
            (c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u'"' && c != u'\\') ? char(c.unicode()) : '_';
    QByteArray disposition = "attachment; filename=\"" + plain + '"';
    if (plain != media.fileName.toLatin1())
        disposition += "; filename*=UTF-8''" + QUrl::toPercentEncoding(media.fileName);
    return {{QByteArray("Content-Type"), media.mimeType}, {QByteArray("Content-Disposition"), disposition}};
}

BlogResult<BlogMediaItem> readMedia(const QJsonValue& media)
{
    const QJsonObject o = media.toObject();
    // An ID that cannot be read becomes empty without failing; only a missing source_url fails.
    BlogMediaItem item{idText(o.value(u"id")), o.value(u"source_url").toString()};
    // Without its ID a file can still be shown, though not made a post's featured picture.
    if (item.url.isEmpty())
        return bad(QStringLiteral("no media address"));
    return item;
}

} // namespace WpRest
