#pragma once

#include "core/publish/BlogTypes.h"
#include "core/publish/HatenaAtom.h"

#include <QByteArrayView>

// Hatena Fotolife, where a Hatena blog's pictures live: an upload is an Atom 0.3 entry
// whose content is the picture in base64, and the answer names the picture in the blog's
// own syntax and by its address.
namespace Fotolife {

inline constexpr QStringView Atom03Ns = u"http://purl.org/atom/ns#";
inline constexpr QStringView DcNs = u"http://purl.org/dc/elements/1.1/";

// Where uploads go.
QUrl postUrl();
// The folder the blog's own editor files its pictures in.
QString blogFolder();

// The upload entry: the picture's title, its type ("image/png") and bytes, and the folder
// (none when empty).
QByteArray uploadXml(const QString& title, const QByteArray& mimeType, const QByteArray& data,
                     const QString& folder);

struct Picture {
    QString syntax; // "f:id:user:20180917010536p:image", checked to have that form
    QUrl imageUrl;  // the picture itself
    QUrl pageUrl;   // its page on Fotolife
    QUrl editUrl;   // where its entry is read, renamed and deleted
    QString title;
};
// The answer to an upload. Needs the picture's address or its syntax.
BlogResult<Picture> readPicture(QByteArrayView xml, const QUrl& base);

// "f:id:user:20180917010536p:image": a picture's name in the blog's own syntax.
bool isSyntax(const QString& syntax);

// The text that shows the picture in an entry written in `mode`: the blog's picture
// syntax in brackets for Hatena syntax and Markdown, an <img> of its address for HTML.
// Where the mode is not known, or the answer gave no syntax, the <img>, which every mode
// shows.
QString markup(HatenaAtom::Syntax mode, const Picture& picture, const QString& alt);

} // namespace Fotolife
