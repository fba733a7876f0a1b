/*
 * Finds pictures a text shows from this computer, swaps their paths for uploaded addresses, and
 * records which file went up to which blog. find scans the text between an image format's begin
 * and end markers and turns each local src into an absolute, cleaned path, keeping both the src
 * span and the whole format's span. replaced then puts addresses over those src spans. uploadOf
 * takes a snapshot of a file (path, size, UTC modification time); rememberUpload stores it with
 * the media ID and address, and findUpload gives them back only while that snapshot still matches.
 */
#include "core/publish/PostImages.h"

#include "core/settings/ProfileStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace PostImages {
namespace {
// A drive letter ("C:") is a path, not a scheme.
bool hasScheme(const QString& src)
{
    const qsizetype colon = src.indexOf(u':');
    if (colon <= 1)
        return false;
    for (qsizetype i = 0; i < colon; ++i) {
        const QChar c = src.at(i);
        // Only ASCII letters, digits, '+', '-' and '.' may come before the colon, so "my
        // pic:1.png" (with a space) counts as a path.
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'+' && c != u'-' && c != u'.')
            return false;
    }
    return true;
}

QString localPath(const QString& src, const QString& folder)
{
    if (src.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(src);
        return url.isLocalFile() ? QDir::cleanPath(url.toLocalFile()) : QString();
    }
    // Empty text, any other scheme, and a scheme-relative "//host/..." address name no file here.
    if (src.isEmpty() || hasScheme(src) || src.startsWith(QLatin1String("//")))
        return {};
    // A relative src is taken from the document's folder and dots are folded: folder "/docs" and
    // "img/../a.png" give "/docs/a.png".
    return QDir::cleanPath(QDir(folder).absoluteFilePath(src));
}

const QString Section = QStringLiteral("Uploads");

QString key(const BlogIdentity& blog, const Upload& upload, const QString& field)
{
    // Keys come from the blog's text and the file's path, so each pair of blog and file has its
    // own set of keys, with the field name appended.
    const QByteArray digest =
        QCryptographicHash::hash((blog.toText() + u'\n' + upload.path).toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.toHex().left(32)) + field;
}
} // namespace

std::vector<Reference> find(const QString& text, const QString& begin, const QString& end,
                            const QString& folder)
{
    std::vector<Reference> found;
    // With an empty marker, indexOf would match at every position.
    if (begin.isEmpty() || end.isEmpty())
        return found;
    qsizetype at = 0;
    while ((at = text.indexOf(begin, at)) >= 0) {
        const qsizetype start = at + begin.size();
        const qsizetype stop = text.indexOf(end, start);
        // An opening with no closing marker after it ends the scan.
        if (stop < 0)
            break;
        const QString src = text.mid(start, stop - start);
        // A src across lines is no reference, only an unclosed format.
        if (!src.contains(u'\n') && !src.contains(u'\r')) {
            // A src that is no local file is skipped, but the scan still goes on past it. For
            // begin "![](" and end ")" on "![](a.png)": start 4, stop 9, src "a.png", markup 0 to
            // 10.
            const QString path = localPath(src.trimmed(), folder);
            if (!path.isEmpty())
                found.push_back({start, stop - start, path, at, stop + end.size() - at});
        }
        // The next search starts after this end marker, never inside this format.
        at = stop + end.size();
    }
    return found;
}

QString replaced(QString text, const std::vector<Reference>& references,
                 const QHash<QString, QString>& addresses)
{
    // Working from the last reference back keeps earlier offsets valid when an address differs in
    // length from its path. This relies on references being in ascending order, as find gives
    // them. A path with no address is left as it is.
    for (auto it = references.rbegin(); it != references.rend(); ++it)
        if (const auto a = addresses.constFind(it->path); a != addresses.cend())
            text.replace(it->start, it->length, *a);
    return text;
}

QByteArray mimeType(const QString& path)
{
    const QString p = path.toLower();
    if (p.endsWith(QLatin1String(".png")))
        return "image/png";
    if (p.endsWith(QLatin1String(".jpg")) || p.endsWith(QLatin1String(".jpeg")))
        return "image/jpeg";
    if (p.endsWith(QLatin1String(".gif")))
        return "image/gif";
    if (p.endsWith(QLatin1String(".webp")))
        return "image/webp";
    return "application/octet-stream";
}

QString fileName()
{
    return QStringLiteral("KumorialUploads.ini");
}

Upload uploadOf(const QString& path)
{
    const QFileInfo info(path);
    // A folder or a missing file gives an empty Upload, which findUpload answers with an empty
    // item.
    if (!info.isFile())
        return {};
    return {info.absoluteFilePath(), info.size(), info.lastModified().toUTC()};
}

BlogMediaItem findUpload(const ProfileStore& store, const BlogIdentity& blog, const Upload& upload)
{
    if (!blog.known() || upload.path.isEmpty())
        return {};
    const auto field = [&](const char* name) {
        return store.readString(Section, key(blog, upload, QLatin1String(name)), QString());
    };
    // The stored path is compared as well as the key's digest. Size and time are compared as the
    // same decimal and UTC ISO text that rememberUpload writes, so any change to the file misses.
    if (field("Path") != upload.path || field("Size") != QString::number(upload.size) ||
        field("Modified") != upload.modified.toUTC().toString(Qt::ISODateWithMs))
        return {};
    return {field("Id"), field("Address")};
}

void rememberUpload(ProfileStore& store, const BlogIdentity& blog, const Upload& upload,
                    const BlogMediaItem& item)
{
    if (!blog.known())
        return;
    ProfileStore::Batch batch(store);
    const auto put = [&](const char* name, const QString& value) {
        store.writeString(Section, key(blog, upload, QLatin1String(name)), value);
    };
    put("Path", upload.path);
    put("Size", QString::number(upload.size));
    put("Modified", upload.modified.toUTC().toString(Qt::ISODateWithMs));
    put("Address", item.url);
    put("Id", item.id);
}

} // namespace PostImages
