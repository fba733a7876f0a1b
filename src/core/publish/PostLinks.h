#pragma once

#include "core/publish/BlogTypes.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

class ProfileStore;

// A new post that went to the blog with no answer that settled it: it may stand there. It is
// kept until the next publish has looked for it among the blog's recent posts.
struct UnsettledPost {
    QString accountId;
    BlogIdentity blog;
    QString title;
    QDateTime started; // UTC, when the request went

    bool exists() const { return started.isValid(); }
};

// What ties a document to the post it was published as: kept beside the settings, in a
// file of its own, keyed by the document's absolute path. Documents themselves stay as
// they are.
struct PostLink {
    QString accountId; // the account it went with: the one a publish starts from
    // The blog it lives on. Unknown only for a link from before blogs were told apart.
    BlogIdentity blog;
    QString postId;
    QUrl editAddress;   // where the blog said edits of the post go, if it said
    QDateTime modified; // the post's modification time on the blog after our last publish
    QString title;      // the title last sent
    QString link;       // the post's address as the blog gave it
    // What was last sent besides, so that the next publish starts from it: an update
    // replaces the whole post.
    QStringList categories;
    QString tags;
    PostStatus status = PostStatus::Draft;
    QDateTime date; // UTC; invalid leaves it to the blog
    QString slug;
    QString excerpt;
    QString featuredPath;    // the featured picture on this computer, where it came from one
    QString featuredMediaId; // its media ID on the blog
    // Digests (postDigest) of the title and body as last sent and as the blog then gave them
    // back: a post on the blog that matches neither was edited there.
    QString sentDigest;
    QString returnedDigest;
    UnsettledPost unsettled;

    bool linked() const { return !postId.isEmpty(); }
    bool empty() const { return !linked() && !unsettled.exists(); }
    // The post's ID as the writer reads it: a blog whose IDs are addresses is named by the
    // address's last part.
    QString shownId() const;
};

namespace PostLinks {
// The name of the file in the settings folder.
QString fileName();

PostLink find(const ProfileStore& store, const QString& documentPath);
// Writes the one document's keys after reading the file afresh, so that two running
// copies keep each other's links.
void remember(ProfileStore& store, const QString& documentPath, const PostLink& link);
void forget(ProfileStore& store, const QString& documentPath);

// An untitled document's link as one line of text, for its recovery copy, and back; text
// that is not such a line gives no link.
QString toText(const PostLink& link);
PostLink fromText(const QString& text);
} // namespace PostLinks
