#include "core/publish/PublishPlan.h"

#include "core/publish/Fotolife.h"
#include "core/publish/Web.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace PublishPlan {
namespace {
QString firstLine(const QString& text)
{
    return text.section(u'\n', 0, 0).remove(u'\r').trimmed();
}

// The text after the first line break.
QString withoutFirstLine(const QString& text)
{
    const qsizetype end = text.indexOf(u'\n');
    return end < 0 ? QString() : text.mid(end + 1);
}

// How far a server's clock may run behind ours for a post it made to count as made after
// we sent it.
constexpr qint64 ClockSlackSecs = 10 * 60;
} // namespace

PublishChoices startFrom(const QString& documentText, const PostLink& link)
{
    PublishChoices c;
    const QString first = firstLine(documentText);
    if (!link.linked() && link.title.isEmpty()) {
        c.title = first;
        c.dropFirstLine = !first.isEmpty();
        return c;
    }
    c.accountId = link.accountId;
    c.title = link.title;
    c.dropFirstLine = !first.isEmpty() && first == link.title;
    c.categories = link.categories;
    c.tags = link.tags.split(u',', Qt::SkipEmptyParts);
    for (QString& t : c.tags)
        t = t.trimmed();
    c.status = link.status;
    c.date = link.date;
    c.slug = link.slug;
    c.excerpt = link.excerpt;
    c.featuredPath = link.featuredPath;
    return c;
}

PostStatus effectiveStatus(PostStatus chosen, const QDateTime& date, const QDateTime& now)
{
    const bool toCome = date.isValid() && date > now;
    if (chosen == PostStatus::Publish && toCome)
        return PostStatus::Scheduled;
    if (chosen == PostStatus::Scheduled && !toCome)
        return PostStatus::Publish;
    return chosen;
}

BlogPost assemble(const QString& documentText, const PublishChoices& choices, const PostLink& updating,
                  const QDateTime& now)
{
    BlogPost post;
    if (!choices.asNew && updating.linked()) {
        post.id = updating.postId;
        post.editAddress = updating.editAddress;
    }
    post.title = choices.title.trimmed();
    post.body = Web::toBlogText(choices.dropFirstLine ? withoutFirstLine(documentText) : documentText);
    post.categories = choices.categories;
    post.tags = choices.tags;
    post.status = effectiveStatus(choices.status, choices.date, now);
    post.date = choices.date.isValid() ? choices.date.toUTC() : QDateTime();
    post.slug = choices.slug.trimmed();
    post.excerpt = choices.excerpt;
    post.sharePreview = choices.sharePreview;
    // The picture the post already shows, unless the writer chose another.
    if (!post.id.isEmpty() && !choices.featuredPath.isEmpty() &&
        choices.featuredPath == updating.featuredPath)
        post.featuredImage = updating.featuredMediaId;
    return post;
}

Uploads planUploads(const QString& body, const QString& begin, const QString& end, const QString& folder,
                    const QString& featuredPath, const ProfileStore& uploadRecord, const BlogIdentity& blog,
                    qint64 limit)
{
    Uploads plan;
    plan.references = PostImages::find(body, begin, end, folder);
    QStringList paths;
    for (const PostImages::Reference& r : plan.references)
        if (!paths.contains(r.path))
            paths.append(r.path);
    // A featured picture that is no file is one already on the blog, by its ID.
    if (!featuredPath.isEmpty() && QFileInfo(featuredPath).isAbsolute()) {
        plan.featuredPath = QDir::cleanPath(featuredPath);
        if (!paths.contains(plan.featuredPath))
            paths.append(plan.featuredPath);
    }
    const qint64 most = limit > 0 ? limit : DefaultMediaLimit;
    for (const QString& path : paths) {
        const PostImages::Upload file = PostImages::uploadOf(path);
        if (file.path.isEmpty()) {
            plan.refused = Uploads::Refusal::Unreadable;
            plan.refusedPath = path;
            return plan;
        }
        if (const BlogMediaItem known = PostImages::findUpload(uploadRecord, blog, file);
            !known.url.isEmpty()) {
            plan.known.insert(path, known);
            continue;
        }
        if (file.size > most) {
            plan.refused = Uploads::Refusal::TooLarge;
            plan.refusedPath = path;
            plan.refusedSize = file.size;
            return plan;
        }
        plan.pending.push_back({file, QFileInfo(path).fileName(), PostImages::mimeType(path)});
    }
    return plan;
}

BlogResult<BlogMedia> readMedia(const PendingUpload& upload)
{
    QFile file(upload.file.path);
    BlogError error;
    error.kind = BlogError::Network;
    error.detail = upload.file.path;
    if (!file.open(QIODevice::ReadOnly))
        return error;
    BlogMedia media{upload.fileName, upload.mimeType, file.readAll()};
    // What is sent must be what was planned: the record names the file by its size and time.
    if (file.error() != QFileDevice::NoError || media.data.size() != upload.file.size ||
        PostImages::uploadOf(upload.file.path).modified != upload.file.modified)
        return error;
    return media;
}

BlogPost withMedia(BlogPost post, const Uploads& uploads, BlogSyntax mode)
{
    const bool ownSyntax = mode == BlogSyntax::Hatena || mode == BlogSyntax::Markdown;
    for (auto it = uploads.references.rbegin(); it != uploads.references.rend(); ++it) {
        const auto item = uploads.known.constFind(it->path);
        if (item == uploads.known.cend())
            continue;
        if (ownSyntax && Fotolife::isSyntax(item->id))
            post.body.replace(it->markupStart, it->markupLength,
                              Fotolife::markup(mode, {item->id, QUrl(item->url), {}, {}, {}}, {}));
        else
            post.body.replace(it->start, it->length, item->url);
    }
    if (!uploads.featuredPath.isEmpty())
        post.featuredImage = uploads.known.value(uploads.featuredPath).id;
    return post;
}

bool sameBlog(const PostLink& link, const BlogIdentity& blog)
{
    // A link from before blogs were told apart is taken as the account's; the title check
    // of changedOnBlog() still catches another blog's post of that ID.
    return !link.blog.known() || link.blog == blog;
}

bool changedOnBlog(const PostLink& link, const BlogPost& current)
{
    if (link.modified.isValid() && current.modified.isValid() && link.modified != current.modified)
        return true;
    if (link.sentDigest.isEmpty() && link.returnedDigest.isEmpty())
        return current.title != link.title;
    const QString now = postDigest(current.title, current.body);
    return now != link.sentDigest && now != link.returnedDigest;
}

std::vector<BlogPost> candidates(const UnsettledPost& unsettled, const std::vector<BlogPost>& recent)
{
    std::vector<BlogPost> found;
    if (!unsettled.exists())
        return found;
    const QDateTime since = unsettled.started.addSecs(-ClockSlackSecs);
    for (const BlogPost& p : recent) {
        const bool after =
            (p.modified.isValid() && p.modified >= since) || (p.date.isValid() && p.date >= since);
        if (after && p.title.trimmed() == unsettled.title.trimmed())
            found.push_back(p);
    }
    std::reverse(found.begin(), found.end());
    return found;
}

PostLink linkAfter(const PublishChoices& choices, const BlogPost& sent, const BlogPost& stored,
                   const BlogIdentity& blog)
{
    // What the blog made of it (its status: a post scheduled for a time now past is public),
    // with what the writer sent where the blog's answer may leave it out.
    PostLink link = linkTo(choices.accountId, blog, stored);
    if (link.editAddress.isEmpty())
        link.editAddress = sent.editAddress;
    link.title = sent.title;
    link.categories = sent.categories;
    link.tags = sent.tags.join(QStringLiteral(", "));
    // A date the writer chose, or the one the blog keeps (none for a draft never dated, which
    // a kept save time would pin to that day once made public).
    link.date = choices.date.isValid() ? choices.date.toUTC() : stored.date;
    if (link.slug.isEmpty())
        link.slug = sent.slug;
    link.excerpt = sent.excerpt;
    link.featuredPath = choices.featuredPath;
    link.featuredMediaId = sent.featuredImage;
    link.sentDigest = postDigest(sent.title, sent.body);
    return link;
}

PostLink linkTo(const QString& accountId, const BlogIdentity& blog, const BlogPost& post)
{
    PostLink link;
    link.accountId = accountId;
    link.blog = blog;
    link.postId = post.id;
    link.editAddress = post.editAddress;
    link.modified = post.modified;
    link.title = post.title;
    link.link = post.link;
    link.categories = post.categories;
    link.tags = post.tags.join(QStringLiteral(", "));
    link.status = post.status;
    link.date = post.date;
    link.slug = post.slug;
    link.excerpt = post.excerpt;
    link.featuredMediaId = post.featuredImage;
    // The featured picture is on the blog only: the dialog names it by its ID.
    link.featuredPath = post.featuredImage;
    link.returnedDigest = postDigest(post.title, post.body);
    return link;
}

} // namespace PublishPlan
