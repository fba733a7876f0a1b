#pragma once

#include "core/publish/BlogTypes.h"

#include <QByteArrayView>
#include <QJsonValue>
#include <QUrl>
#include <vector>

// WordPress's REST API: addresses, bodies and the reading of answers, on bytes.
namespace WpRest {

using Query = QList<QPair<QString, QString>>;

// The address of `route` ("wp/v2/posts") under the API root, which is either a folder
// ("…/wp-json/") or the site with a rest_route query ("…/?rest_route=/").
QUrl routeUrl(const QUrl& apiRoot, const QString& route, const Query& query = {});
// The root when the site's answer names none: the site with ?rest_route=/.
QUrl fallbackRoot(const QUrl& site);

// A POST to a collection ("wp/v2/posts") makes a new item, and must not go twice; one to an
// item ("wp/v2/posts/12") changes it.
bool makesNew(QByteArrayView method, const QString& route);

// The answer as JSON, or the error it carries (with the API's error object in `value`). PHP's
// notices printed before the JSON are passed over. A success that is no JSON could not be
// read; an error page that is no API error is shown as its text.
struct Json {
    QJsonValue value;
    BlogError error;
};
Json readJson(const HttpResponse& response);
// The error in an API error body ({"code", "message", "data": {"status"}}) with `status`; for
// another page, the page's text, and a refused login for a 401 or 403.
BlogError readError(int status, QByteArrayView body);

// The API index: the blog's name and address.
BlogResult<BlogInfo> readIndex(const QJsonValue& index);

// Terms (categories, tags): ID and name.
std::vector<BlogCategory> readTerms(const QJsonValue& list);

// A post read with context=edit: the raw title and content. Categories and tags come as
// their IDs, in `categoryIds` and `tagIds`; the caller names them.
struct RawPost {
    BlogPost post;
    QStringList categoryIds, tagIds;
};
BlogResult<RawPost> readPost(const QJsonValue& post);
BlogResult<std::vector<RawPost>> readPosts(const QJsonValue& list);

// The body of a create or update: every field of the post, so an update replaces it whole.
QByteArray postBody(const BlogPost& post, const QStringList& categoryIds, const QStringList& tagIds);
// The API's name of a status, and back ("future" is a scheduled post).
QString statusName(PostStatus status);
PostStatus statusOf(QStringView name);
QByteArray termBody(const QString& name);

// The headers of a media upload, whose body is the file itself: its type, and its name as
// Content-Disposition (ASCII-safe filename plus RFC 5987 filename* for the real one).
HttpHeaders mediaHeaders(const BlogMedia& media);
// The ID and address of an uploaded file in the answer to POST wp/v2/media.
BlogResult<BlogMediaItem> readMedia(const QJsonValue& media);

} // namespace WpRest
