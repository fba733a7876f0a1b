#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class ProfileStore;

// What ties a document to the post it was published as: kept beside the settings, in a
// file of its own, keyed by the document's absolute path. Documents themselves stay as
// they are.
struct PostLink {
    QString accountId;
    QString postId;
    QDateTime modified; // the post's modification time on the blog after our last publish
    QString title;      // the title last sent
    QString link;       // the post's address as the blog gave it
    // What was last sent besides, so that the next publish starts from it: an update
    // replaces the whole post.
    QStringList categories;
    QString tags;
    bool draft = true;

    bool linked() const { return !postId.isEmpty(); }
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
