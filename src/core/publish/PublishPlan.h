#pragma once

#include "core/publish/BlogTypes.h"
#include "core/publish/PostImages.h"
#include "core/publish/PostLinks.h"
#include "core/view/BlogSyntax.h"

#include <QHash>
#include <optional>
#include <vector>

class ProfileStore;

// What the writer chose for a publish.
struct PublishChoices {
    QString accountId;
    QString title;
    bool dropFirstLine = false; // the document's first line is the title, not the text
    QStringList categories;
    QStringList tags;
    PostStatus status = PostStatus::Draft;
    // Invalid leaves it to the blog (now, for a post made public); a time to come schedules
    // a public post.
    QDateTime date;
    QString slug;
    QString excerpt;
    QString featuredPath;      // a picture on this computer, or the one already on the blog
    bool asNew = false;        // a new post although the document has one
    bool sharePreview = false; // a draft's share address is asked for
};

// A publish from the document to the blog, as pure steps: what the dialog starts from, the
// post to send, the pictures to send first, and the document's tie to its post afterwards.
namespace PublishPlan {

// The choices a publish starts from: the last ones sent for a document published before,
// else the first line as the title.
PublishChoices startFrom(const QString& documentText, const PostLink& link);

// The status a post made with these choices gets: a public post with a date to come is
// scheduled, and a scheduled one whose date has come is public.
PostStatus effectiveStatus(PostStatus chosen, const QDateTime& date, const QDateTime& now);

// The post to send, with LF line breaks; an update carries the post's ID and address.
// Pictures are still named by their paths here.
BlogPost assemble(const QString& documentText, const PublishChoices& choices, const PostLink& updating,
                  const QDateTime& now);

// A picture to send before the post.
struct PendingUpload {
    PostImages::Upload file;
    QString fileName; // as the blog keeps it
    QByteArray mimeType;
};

// The pictures a post names (and its featured picture), which of them the blog already
// holds, and which must go up; or the first one that cannot go, and why.
struct Uploads {
    std::vector<PostImages::Reference> references;
    QHash<QString, BlogMediaItem> known; // by path
    std::vector<PendingUpload> pending;
    QString featuredPath;
    enum class Refusal { None, Unreadable, TooLarge };
    Refusal refused = Refusal::None;
    QString refusedPath;
    qint64 refusedSize = 0;
};
// The most a picture may have when the blog states no limit.
inline constexpr qint64 DefaultMediaLimit = 20 * 1024 * 1024;
// `begin` and `end` are the image format as inserted; relative paths are taken from
// `folder`. Only file sizes are read here, never a file's bytes.
Uploads planUploads(const QString& body, const QString& begin, const QString& end, const QString& folder,
                    const QString& featuredPath, const ProfileStore& uploadRecord, const BlogIdentity& blog,
                    qint64 limit);
// The file's bytes, read where waiting does no harm; an error when it is gone, or changed
// since it was planned.
BlogResult<BlogMedia> readMedia(const PendingUpload& upload);
// The post with its pictures named by their addresses on the blog and its featured
// picture's ID, once every planned one is known. A blog whose mode has a picture syntax of
// its own (Hatena's, whose media IDs are that syntax) gets it in place of the whole tag.
BlogPost withMedia(BlogPost post, const Uploads& uploads, BlogSyntax mode = BlogSyntax::Unknown);

// Whether the post on the blog was edited there since our last publish: its title and
// text match neither what we sent nor what the blog gave back, or its time moved on.
bool changedOnBlog(const PostLink& link, const BlogPost& current);
// Whether the link's post may be updated through the account's blog as it now is.
bool sameBlog(const PostLink& link, const BlogIdentity& blog);

// The blog's posts that may be an unsettled new post: the same title, and made or changed
// after it went (with room for a server's clock that runs behind). The oldest first.
std::vector<BlogPost> candidates(const UnsettledPost& unsettled, const std::vector<BlogPost>& recent);

// The tie to the post after a publish: what was chosen and sent, and what the blog gave back.
PostLink linkAfter(const PublishChoices& choices, const BlogPost& sent, const BlogPost& stored,
                   const BlogIdentity& blog);
// The tie to a post opened from the blog.
PostLink linkTo(const QString& accountId, const BlogIdentity& blog, const BlogPost& post);

} // namespace PublishPlan
