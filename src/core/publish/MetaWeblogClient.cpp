/*
 * Publishes to MetaWeblog XML-RPC servers, using WordPress's own methods where the server has
 * them. discover finds the endpoint through the site page's EditURI link to an RSD document, or
 * else takes xmlrpc.php in the site folder. Every method goes through call, which posts one
 * XML-RPC request and hands the answer to readAnswer; readAnswer turns faults and web pages into
 * BlogError kinds. The blog ID comes from the RSD document or from login, and ensureBlogId runs
 * login while it is unknown. Posts are read through readPost or readListedPost, and publish maps
 * category names, sends newPost or editPost, and then reads the post back.
 */
#include "core/publish/MetaWeblogClient.h"

#include "core/publish/Web.h"

namespace {
BlogError failure(BlogError::Kind kind, const QString& detail = {})
{
    // Sets only the kind and detail. Status and code stay empty.
    BlogError e;
    e.kind = kind;
    e.detail = detail;
    return e;
}

QString idText(const QVariant& v)
{
    // A floating-point ID gives empty text, which the callers reject as a post without an ID.
    // Integer and string IDs become their text.
    return v.typeId() == QMetaType::Double ? QString() : v.toString();
}

// The "more" marker that splits an entry into the fields description and mt_text_more.
const QString More = QStringLiteral("<!--more-->");

// The first of `fields` that holds a time.
QDateTime firstTime(const QVariantMap& s, std::initializer_list<const char*> fields)
{
    // The order of `fields` matters: the first valid time wins. With none, the result is an
    // invalid QDateTime.
    for (const char* field : fields) {
        const QDateTime t = s.value(QLatin1String(field)).toDateTime();
        if (t.isValid())
            return t;
    }
    return {};
}

// WordPress lists a scheduled post as published, with its date to come.
PostStatus statusOf(const QVariant& name, const QDateTime& date)
{
    const QString s = name.toString();
    // "publish" with a date an hour ahead gives Scheduled. An invalid date never does.
    if (s == u"future" || (s == u"publish" && date.isValid() && date > QDateTime::currentDateTimeUtc()))
        return PostStatus::Scheduled;
    if (s == u"publish" || !name.isValid()) // a server that keeps no status publishes
        return PostStatus::Publish;
    if (s == u"private")
        return PostStatus::Private;
    if (s == u"pending")
        return PostStatus::Pending;
    // Any other name, such as "draft" or one unknown, is taken as Draft.
    return PostStatus::Draft;
}

QString mediaId(const QVariant& v)
{
    // A struct gives no ID, and "0" means no picture, so both become empty.
    const QString id = v.typeId() == QMetaType::QVariantMap ? QString() : v.toString();
    return id == u"0" ? QString() : id;
}
} // namespace

BlogError MetaWeblogClient::discover()
{
    HttpRequest page;
    page.url = m_account.site;
    // Sent with send, not call: the site's page gets no credentials.
    const HttpResponse site = send(page);
    if (site.error.failed())
        return site.error;
    // The EditURI link is resolved against the site's address.
    const QUrl rsd = Web::htmlLinkTarget(site.body, "EditURI", m_account.site);
    if (!rsd.isEmpty()) {
        HttpRequest request;
        request.url = rsd;
        const HttpResponse answer = send(request);
        if (answer.error.failed())
            return answer.error;
        const XmlRpc::RsdApi api = XmlRpc::readRsd(answer.body, rsd);
        if (!api.apiLink.isEmpty()) {
            m_endpoint = api.apiLink;
            m_blogId = api.blogId;
            // An RSD without a blog ID leaves login to learn it.
            m_blogIdKnown = !api.blogId.isEmpty();
            return {};
        }
    }
    // No usable RSD: a missing site page is an error. Any other answer, even an RSD without an API
    // link, falls back to xmlrpc.php.
    if (site.status == 404)
        return failure(BlogError::HostNotFound);
    m_endpoint = Web::siteFolder(m_account.site).resolved(QUrl(QStringLiteral("xmlrpc.php")));
    return {};
}

BlogResult<QVariant> MetaWeblogClient::readAnswer(const HttpResponse& response)
{
    if (response.error.failed())
        return response.error;
    const XmlRpc::Reply reply = XmlRpc::readReply(response.body);
    // A fault is read before the HTTP status, so a fault inside a 500 answer still gives its own
    // code.
    if (reply.fault) {
        BlogError e;
        e.code = QString::number(reply.faultCode);
        e.detail = reply.faultString;
        // The codes WordPress gives to a failed login and to XML-RPC switched off.
        e.kind = reply.faultCode == 403   ? BlogError::WrongPassword
                 : reply.faultCode == 405 ? BlogError::ApiOff
                                          : BlogError::Server;
        return e;
    }
    if (!reply.malformed.isEmpty() || response.status < 200 || response.status > 299) {
        BlogError e;
        e.httpStatus = response.status;
        // No XML-RPC reply: a page of the web server's. A 404 or 405 there, or a page that
        // answered a POST as if it were a GET, means nothing serves XML-RPC at the address;
        // a 401 or 403, a login that the site (or a layer before it) would not take.
        const bool page = response.body.contains("<html") || response.body.contains("<HTML") ||
                          response.body.contains("<!DOCTYPE");
        const bool success = response.status >= 200 && response.status <= 299;
        // 501 also means nothing at the address serves XML-RPC.
        if (response.status == 404 || response.status == 405 || response.status == 501 || (page && success)) {
            e.kind = BlogError::ApiOff;
        } else if (response.status == 401 || response.status == 403) {
            e.kind = BlogError::LoginRefused;
            e.detail = Web::pageText(response.body);
        } else if (success) {
            e.kind = BlogError::BadResponse;
            e.detail = Web::pageText(response.body);
            // Without page text, the parser's own complaint serves as detail.
            if (e.detail.isEmpty())
                e.detail = reply.malformed;
        } else {
            e.kind = BlogError::Server;
            e.detail = Web::pageText(response.body);
        }
        return e;
    }
    return reply.value;
}

BlogResult<QVariant> MetaWeblogClient::call(const QString& method, const QVariantList& params, bool upload)
{
    if (const BlogError e = ensureEndpoint(); e.failed())
        return e;
    HttpRequest request;
    request.method = "POST";
    request.url = m_endpoint;
    request.headers.append({QByteArray("Content-Type"), QByteArray("text/xml; charset=utf-8")});
    request.body = XmlRpc::call(method, params);
    request.carriesPassword = true;
    // Only methods that make something new are marked, and only those can end in an unknown
    // outcome below.
    request.once = XmlRpc::makesNew(method);
    if (upload)
        request.timeoutMs = Web::uploadTimeoutMs(request.body.size());
    const HttpResponse response = send(request);
    BlogResult<QVariant> answer = readAnswer(response);
    // Carried out, by the status, but with an answer that cannot be read: what was made is
    // unknown.
    if (request.once && !response.error.failed() && response.status >= 200 && response.status <= 299 &&
        (answer.error.kind == BlogError::BadResponse || answer.error.kind == BlogError::ApiOff))
        answer.error = unknownOutcome(answer.error);
    return answer;
}

BlogResult<BlogInfo> MetaWeblogClient::login()
{
    const BlogResult<QVariant> blogs =
        call(QStringLiteral("blogger.getUsersBlogs"), {QString(), m_account.user, m_account.password});
    if (!blogs.ok())
        return blogs.error;
    const QVariantList list = blogs.value.toList();
    if (list.isEmpty() || list.front().typeId() != QMetaType::QVariantMap)
        return failure(BlogError::BadResponse, QStringLiteral("no blog"));
    QVariantMap chosen = list.front().toMap();
    // The first blog is taken unless a known ID matches another, which then wins.
    if (m_blogIdKnown)
        for (const QVariant& b : list)
            if (b.toMap().value(QStringLiteral("blogid")).toString() == m_blogId)
                chosen = b.toMap();
    m_blogId = chosen.value(QStringLiteral("blogid")).toString();
    // Known from here on, even when the server gave an empty blogid, so ensureBlogId does not call
    // login again.
    m_blogIdKnown = true;
    return BlogInfo{chosen.value(QStringLiteral("blogName")).toString(),
                    QUrl(chosen.value(QStringLiteral("url")).toString())};
}

BlogResult<BlogIdentity> MetaWeblogClient::identify()
{
    if (const BlogError e = ensureBlogId(); e.failed())
        return e;
    // Identifies the blog by its endpoint address and blog ID together.
    return BlogIdentity{m_endpoint.toString(QUrl::FullyEncoded), m_blogId};
}

BlogFeatures MetaWeblogClient::features() const
{
    // Every feature is offered on any server, whatever it actually supports.
    return BlogFeatures::every();
}

BlogError MetaWeblogClient::ensureBlogId()
{
    if (m_blogIdKnown)
        return {};
    // Runs login only while the ID is unknown, and passes on its error.
    return login().error;
}

BlogResult<std::vector<BlogCategory>> MetaWeblogClient::categories()
{
    if (const BlogError e = ensureBlogId(); e.failed())
        return e;
    const BlogResult<QVariant> answer =
        call(QStringLiteral("metaWeblog.getCategories"), {m_blogId, m_account.user, m_account.password});
    if (!answer.ok())
        return answer.error;
    std::vector<BlogCategory> cats;
    for (const QVariant& item : answer.value.toList()) {
        const QVariantMap c = item.toMap();
        const QString name = c.value(QStringLiteral("categoryName")).toString();
        // Categories without a name are dropped.
        if (!name.isEmpty())
            cats.push_back({c.value(QStringLiteral("categoryId")).toString(), name});
    }
    return cats;
}

BlogResult<BlogPost> MetaWeblogClient::readPost(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return failure(BlogError::BadResponse, QStringLiteral("no post"));
    const QVariantMap s = value.toMap();
    BlogPost post;
    post.id = idText(s.value(QStringLiteral("postid")));
    if (post.id.isEmpty())
        return failure(BlogError::BadResponse, QStringLiteral("a post without an ID"));
    post.title = s.value(QStringLiteral("title")).toString();
    post.body = s.value(QStringLiteral("description")).toString();
    const QString more = s.value(QStringLiteral("mt_text_more")).toString();
    // The marker goes in only when there is more text, so a post without it reads back as its
    // description alone.
    if (!more.isEmpty())
        post.body += More + more;
    for (const QVariant& c : s.value(QStringLiteral("categories")).toList())
        post.categories.append(c.toString());
    // "a, b,,c " gives the tags ["a", "b", "c"].
    for (const QString& tag :
         s.value(QStringLiteral("mt_keywords")).toString().split(u',', Qt::SkipEmptyParts))
        if (!tag.trimmed().isEmpty())
            post.tags.append(tag.trimmed());
    // permaLink is preferred, and link is used only when permaLink is absent.
    post.link = s.value(QStringLiteral("permaLink"), s.value(QStringLiteral("link"))).toString();
    // dateCreated is the blog's local time marked as UTC; the _gmt field is the true one.
    const QDateTime date = firstTime(s, {"date_created_gmt", "dateCreated"});
    post.status = statusOf(s.value(QStringLiteral("post_status")), date);
    // Only a modification time: the creation time never changes, and would hide every edit.
    post.modified = firstTime(s, {"date_modified_gmt", "date_modified"});
    post.date = chosenDate(post, date);
    post.slug = s.value(QStringLiteral("wp_slug")).toString();
    post.excerpt = s.value(QStringLiteral("mt_excerpt")).toString();
    post.featuredImage = mediaId(s.value(QStringLiteral("wp_post_thumbnail")));
    return post;
}

BlogResult<BlogPost> MetaWeblogClient::readListedPost(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return failure(BlogError::BadResponse, QStringLiteral("no post"));
    const QVariantMap s = value.toMap();
    BlogPost post;
    // wp.getPosts names its fields differently from metaWeblog.getPost.
    post.id = idText(s.value(QStringLiteral("post_id")));
    if (post.id.isEmpty())
        return failure(BlogError::BadResponse, QStringLiteral("a post without an ID"));
    post.title = s.value(QStringLiteral("post_title")).toString();
    post.body = s.value(QStringLiteral("post_content")).toString();
    post.link = s.value(QStringLiteral("link")).toString();
    const QDateTime date = firstTime(s, {"post_date_gmt"});
    post.status = statusOf(s.value(QStringLiteral("post_status")), date);
    post.modified = firstTime(s, {"post_modified_gmt"});
    post.date = chosenDate(post, date);
    post.slug = s.value(QStringLiteral("post_name")).toString();
    post.excerpt = s.value(QStringLiteral("post_excerpt")).toString();
    const QVariant thumbnail = s.value(QStringLiteral("post_thumbnail"));
    if (thumbnail.typeId() == QMetaType::QVariantMap)
        post.featuredImage = mediaId(thumbnail.toMap().value(QStringLiteral("attachment_id")));
    return post;
}

BlogResult<PostPage> MetaWeblogClient::listPosts(const PostQuery& query)
{
    if (const BlogError e = ensureBlogId(); e.failed())
        return e;
    // The count is bounded to 1 through 100. A `from` that is not a number counts as offset 0.
    const int count = qBound(1, query.count, 100);
    const int offset = qMax(0, query.from.toInt());
    QVariantMap filter{{QStringLiteral("number"), count}, {QStringLiteral("offset"), offset}};
    if (!query.search.isEmpty())
        filter.insert(QStringLiteral("s"), query.search);
    BlogResult<QVariant> answer =
        call(QStringLiteral("wp.getPosts"),
             {m_blogId, m_account.user, m_account.password, filter, QVariantList{QStringLiteral("post")}});
    PostPage page;
    std::vector<BlogPost> found;
    bool listed = answer.ok();
    // A MetaWeblog server without WordPress's own methods lists only the newest, as many as
    // asked for: the page is the end of a longer list.
    if (!answer.ok() && answer.error.code == u"-32601") {
        answer = call(QStringLiteral("metaWeblog.getRecentPosts"),
                      {m_blogId, m_account.user, m_account.password, offset + count});
        listed = false;
    }
    if (!answer.ok())
        return answer.error;
    const QVariantList items = answer.value.toList();
    for (qsizetype i = listed ? 0 : offset; i < items.size(); ++i) {
        BlogResult<BlogPost> post = listed ? readListedPost(items[i]) : readPost(items[i]);
        if (!post.ok())
            return post.error;
        // Titles are filtered here too, on both paths, so the fallback honours a search.
        if (query.search.isEmpty() || post.value.title.contains(query.search, Qt::CaseInsensitive))
            page.posts.push_back(std::move(post.value));
    }
    // A full page suggests more remain, so the next offset is offered. In the example above, 30
    // items give "30".
    if (items.size() >= (listed ? count : offset + count))
        page.next = QString::number(offset + count);
    return page;
}

BlogResult<BlogCategory> MetaWeblogClient::createCategory(const QString& name)
{
    if (const BlogError e = ensureBlogId(); e.failed())
        return e;
    const BlogResult<QVariant> made =
        call(QStringLiteral("wp.newCategory"),
             {m_blogId, m_account.user, m_account.password,
              QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("parent_id"), 0}}});
    if (!made.ok())
        return made.error;
    const QString id = made.value.toString();
    if (id.isEmpty())
        return failure(BlogError::BadResponse, QStringLiteral("no category ID"));
    return BlogCategory{id, name};
}

BlogResult<BlogPost> MetaWeblogClient::post(const QString& id, const QUrl&)
{
    const BlogResult<QVariant> answer =
        call(QStringLiteral("metaWeblog.getPost"), {id, m_account.user, m_account.password});
    if (!answer.ok()) {
        BlogError e = answer.error;
        // A fault with code 404 means the post does not exist.
        if (e.kind == BlogError::Server && e.code == u"404")
            e.kind = BlogError::PostNotFound;
        return e;
    }
    return readPost(answer.value);
}

BlogResult<BlogPost> MetaWeblogClient::publish(const BlogPost& post)
{
    if (const BlogError e = ensureBlogId(); e.failed())
        return e;
    // The blog's categories are fetched on every publish. Names match case-insensitively, the
    // blog's own spelling is sent, and an unknown name fails before anything is sent.
    const BlogResult<std::vector<BlogCategory>> cats = categories();
    if (!cats.ok())
        return cats.error;
    QStringList categories;
    for (const QString& name : post.categories) {
        const auto it = std::find_if(cats.value.begin(), cats.value.end(), [&](const BlogCategory& c) {
            return c.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (it == cats.value.end())
            return failure(BlogError::NoCategory, name);
        categories.append(it->name);
    }
    QVariantMap content = contentStruct(post, categories);
    const bool publishing = !post.isDraft();
    // WordPress refuses an update that sets the featured picture the post already has.
    if (!post.id.isEmpty() && !post.featuredImage.isEmpty()) {
        const BlogResult<BlogPost> current = this->post(post.id);
        // When the current post cannot be read, the picture field is left in.
        if (current.ok() && current.value.featuredImage == post.featuredImage)
            content.remove(QStringLiteral("wp_post_thumbnail"));
    }
    QString id = post.id;
    if (id.isEmpty()) {
        const BlogResult<QVariant> made =
            call(QStringLiteral("metaWeblog.newPost"),
                 {m_blogId, m_account.user, m_account.password, content, publishing});
        if (!made.ok())
            return changeOutcome(made.error);
        id = idText(made.value);
        // The server accepted the post but gave no usable ID, so the post cannot be found again.
        if (id.isEmpty())
            return failure(BlogError::OutcomeUnknown, QStringLiteral("no post ID"));
    } else {
        const BlogResult<QVariant> edited =
            call(QStringLiteral("metaWeblog.editPost"),
                 {id, m_account.user, m_account.password, content, publishing});
        if (!edited.ok()) {
            BlogError e = edited.error;
            if (e.kind == BlogError::Server && e.code == u"404")
                e.kind = BlogError::PostNotFound;
            return e;
        }
    }
    // The answer to a publish holds no address and no time; the post itself does. Should
    // it not come, the post still stands, and its ID is known.
    BlogResult<BlogPost> stored = this->post(id);
    if (!stored.ok()) {
        // Falls back to the post as given, with the new ID and no modification time.
        stored.value = post;
        stored.value.id = id;
        stored.value.modified = {};
    }
    return stored;
}

QVariantMap MetaWeblogClient::contentStruct(const BlogPost& post, const QStringList& categories)
{
    QVariantMap content;
    content.insert(QStringLiteral("title"), post.title);
    content.insert(QStringLiteral("description"), post.body);
    content.insert(QStringLiteral("categories"), QVariant(categories));
    content.insert(QStringLiteral("mt_keywords"), post.tags.join(QStringLiteral(", ")));
    // A scheduled post is a published one with a date to come; the blog holds it back.
    const PostStatus status = post.status == PostStatus::Scheduled ? PostStatus::Publish : post.status;
    content.insert(QStringLiteral("post_status"), postStatusName(status));
    if (post.date.isValid())
        content.insert(QStringLiteral("date_created_gmt"), post.date.toUTC());
    if (!post.slug.isEmpty())
        content.insert(QStringLiteral("wp_slug"), post.slug);
    // Always sent, so an empty excerpt clears the blog's.
    content.insert(QStringLiteral("mt_excerpt"), post.excerpt);
    // An empty one takes an update's picture away; a new post without one names none, since
    // WordPress refuses an empty ID there only after making the post.
    if (!post.featuredImage.isEmpty() || !post.id.isEmpty())
        content.insert(QStringLiteral("wp_post_thumbnail"), post.featuredImage);
    return content;
}

QVariantMap MetaWeblogClient::mediaStruct(const BlogMedia& media)
{
    return {{QStringLiteral("name"), media.fileName},
            {QStringLiteral("type"), QString::fromLatin1(media.mimeType)},
            {QStringLiteral("bits"), media.data},
            {QStringLiteral("overwrite"), false}};
}

BlogResult<BlogMediaItem> MetaWeblogClient::readMedia(const QVariant& value)
{
    const QVariantMap m = value.toMap();
    // WordPress names the file by its attachment ID; other servers give an address alone.
    BlogMediaItem item{m.value(QStringLiteral("id"), m.value(QStringLiteral("attachment_id"))).toString(),
                       m.value(QStringLiteral("url")).toString()};
    if (item.url.isEmpty())
        return failure(BlogError::BadResponse, QStringLiteral("no media address"));
    return item;
}

BlogResult<BlogMediaItem> MetaWeblogClient::uploadMedia(const BlogMedia& media)
{
    if (const BlogError e = ensureBlogId(); e.failed())
        return e;
    const BlogResult<QVariant> made =
        call(QStringLiteral("metaWeblog.newMediaObject"),
             {m_blogId, m_account.user, m_account.password, mediaStruct(media)}, true);
    if (!made.ok())
        return changeOutcome(made.error);
    const BlogResult<BlogMediaItem> item = readMedia(made.value);
    // Both a failed call and an unreadable answer go through changeOutcome, since the file may
    // already be stored.
    return item.ok() ? item : BlogResult<BlogMediaItem>(changeOutcome(item.error));
}
