#pragma once

#include "core/publish/BlogTypes.h"

#include <QDateTime>
#include <QHash>
#include <vector>

class ProfileStore;

// Pictures the text shows from this computer: in the image format, a `src` that is a path
// or a file: address. They go to the blog's media library, and what is sent names them
// by their address there; the document keeps its paths.
namespace PostImages {

struct Reference {
    qsizetype start = 0; // of the src text
    qsizetype length = 0;
    QString path; // absolute, cleaned
    // The whole format, from its beginning to its end: what a blog with a picture syntax of
    // its own takes in place of the tag.
    qsizetype markupStart = 0;
    qsizetype markupLength = 0;
};
// `begin` and `end` are the image format as inserted; a relative path is taken from `folder`.
std::vector<Reference> find(const QString& text, const QString& begin, const QString& end,
                            const QString& folder);
// The text with each reference whose path `addresses` holds replaced by that address.
QString replaced(QString text, const std::vector<Reference>& references,
                 const QHash<QString, QString>& addresses);
QByteArray mimeType(const QString& path);

// Which file (path, size and modification time) went to which address on which blog: kept
// in a file of its own in the settings folder, re-read before each write. A blog is its API
// address and identity, not an account, whose site may change.
struct Upload {
    QString path;
    qint64 size = 0;
    QDateTime modified;
};
QString fileName();
// The file as it now is on this computer; no path for one that is no file.
Upload uploadOf(const QString& path);
// The file as it went up to that blog, if it did and has not changed since; an empty item
// otherwise.
BlogMediaItem findUpload(const ProfileStore& store, const BlogIdentity& blog, const Upload& upload);
void rememberUpload(ProfileStore& store, const BlogIdentity& blog, const Upload& upload,
                    const BlogMediaItem& item);

} // namespace PostImages
