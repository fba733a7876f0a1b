#include "core/publish/MetaWeblogClient.h"

#include "core/publish/Web.h"

namespace {
BlogError failure(BlogError::Kind kind, const QString& detail = {})
{
    BlogError e;
    e.kind = kind;
    e.detail = detail;
    return e;
}

QString idText(const QVariant& v)
{
    return v.typeId() == QMetaType::Double ? QString() : v.toString();
}

// The "more" marker that splits an entry into the fields description and mt_text_more.
const QString More = QStringLiteral("<!--more-->");
} // namespace

BlogError MetaWeblogClient::discover()
{
    HttpRequest page;
    page.url = m_account.site;
    const HttpResponse site = send(page);
    if (site.error.failed())
        return site.error;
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
            m_blogIdKnown = !api.blogId.isEmpty();
            return {};
        }
    }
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
        if (response.status == 404 || response.status == 405 || response.status == 501 || (page && success)) {
            e.kind = BlogError::ApiOff;
        } else if (response.status == 401 || response.status == 403) {
            e.kind = BlogError::LoginRefused;
            e.detail = Web::pageText(response.body);
        } else if (success) {
            e.kind = BlogError::BadResponse;
            e.detail = Web::pageText(response.body);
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
    if (m_blogIdKnown)
        for (const QVariant& b : list)
            if (b.toMap().value(QStringLiteral("blogid")).toString() == m_blogId)
                chosen = b.toMap();
    m_blogId = chosen.value(QStringLiteral("blogid")).toString();
    m_blogIdKnown = true;
    return BlogInfo{chosen.value(QStringLiteral("blogName")).toString(),
                    QUrl(chosen.value(QStringLiteral("url")).toString())};
}

BlogError MetaWeblogClient::ensureBlogId()
{
    if (m_blogIdKnown)
        return {};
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
    if (!more.isEmpty())
        post.body += More + more;
    for (const QVariant& c : s.value(QStringLiteral("categories")).toList())
        post.categories.append(c.toString());
    for (const QString& tag :
         s.value(QStringLiteral("mt_keywords")).toString().split(u',', Qt::SkipEmptyParts))
        if (!tag.trimmed().isEmpty())
            post.tags.append(tag.trimmed());
    const QVariant status = s.value(QStringLiteral("post_status"));
    post.draft = status.isValid() && status.toString() != u"publish";
    post.link = s.value(QStringLiteral("permaLink"), s.value(QStringLiteral("link"))).toString();
    for (const char* field : {"date_modified_gmt", "date_modified", "dateCreated"}) {
        const QDateTime t = s.value(QLatin1String(field)).toDateTime();
        if (t.isValid()) {
            post.modified = t;
            break;
        }
    }
    return post;
}

BlogResult<std::vector<BlogPost>> MetaWeblogClient::recentPosts(int count)
{
    if (const BlogError e = ensureBlogId(); e.failed())
        return e;
    const BlogResult<QVariant> answer =
        call(QStringLiteral("metaWeblog.getRecentPosts"),
             {m_blogId, m_account.user, m_account.password, qBound(1, count, 100)});
    if (!answer.ok())
        return answer.error;
    std::vector<BlogPost> posts;
    for (const QVariant& item : answer.value.toList()) {
        BlogResult<BlogPost> post = readPost(item);
        if (!post.ok())
            return post.error;
        posts.push_back(std::move(post.value));
    }
    return posts;
}

BlogResult<BlogPost> MetaWeblogClient::post(const QString& id)
{
    const BlogResult<QVariant> answer =
        call(QStringLiteral("metaWeblog.getPost"), {id, m_account.user, m_account.password});
    if (!answer.ok()) {
        BlogError e = answer.error;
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
    QVariantMap content;
    content.insert(QStringLiteral("title"), post.title);
    content.insert(QStringLiteral("description"), post.body);
    content.insert(QStringLiteral("categories"), QVariant(categories));
    content.insert(QStringLiteral("mt_keywords"), post.tags.join(QStringLiteral(", ")));
    content.insert(QStringLiteral("post_status"),
                   post.draft ? QStringLiteral("draft") : QStringLiteral("publish"));
    QString id = post.id;
    if (id.isEmpty()) {
        const BlogResult<QVariant> made =
            call(QStringLiteral("metaWeblog.newPost"),
                 {m_blogId, m_account.user, m_account.password, content, !post.draft});
        if (!made.ok())
            return made.error;
        id = idText(made.value);
        if (id.isEmpty())
            return failure(BlogError::BadResponse, QStringLiteral("no post ID"));
    } else {
        const BlogResult<QVariant> edited =
            call(QStringLiteral("metaWeblog.editPost"),
                 {id, m_account.user, m_account.password, content, !post.draft});
        if (!edited.ok()) {
            BlogError e = edited.error;
            if (e.kind == BlogError::Server && e.code == u"404")
                e.kind = BlogError::PostNotFound;
            return e;
        }
    }
    // The answer to a publish holds no address and no time; the post itself does.
    return this->post(id);
}

QVariantMap MetaWeblogClient::mediaStruct(const BlogMedia& media)
{
    return {{QStringLiteral("name"), media.fileName},
            {QStringLiteral("type"), QString::fromLatin1(media.mimeType)},
            {QStringLiteral("bits"), media.data},
            {QStringLiteral("overwrite"), false}};
}

BlogResult<QString> MetaWeblogClient::readMediaUrl(const QVariant& value)
{
    const QString url = value.toMap().value(QStringLiteral("url")).toString();
    if (url.isEmpty())
        return failure(BlogError::BadResponse, QStringLiteral("no media address"));
    return url;
}

BlogResult<QString> MetaWeblogClient::uploadMedia(const BlogMedia& media)
{
    if (const BlogError e = ensureBlogId(); e.failed())
        return e;
    const BlogResult<QVariant> made =
        call(QStringLiteral("metaWeblog.newMediaObject"),
             {m_blogId, m_account.user, m_account.password, mediaStruct(media)}, true);
    if (!made.ok())
        return made.error;
    return readMediaUrl(made.value);
}
