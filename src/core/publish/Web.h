#pragma once

#include "core/publish/BlogTypes.h"

#include <QByteArrayView>
#include <QString>
#include <QUrl>

// What both APIs share: finding the API from the site's page, the rules for where a
// password may go, and the line breaks of what is sent.
namespace Web {

// `reference` (from a page, a header or a document) resolved against `base`; empty unless
// it is an http or https address.
QUrl webAddress(const QUrl& base, QStringView reference);

// The address in a Link header's entry with relation `rel` (`<…>; rel="…"`), resolved
// against `base`; empty when there is none.
QUrl linkHeaderTarget(const QList<QByteArray>& linkHeaders, QByteArrayView rel, const QUrl& base);

// The href of the first <link> element of an HTML page whose rel is `rel` (any case),
// resolved against `base`; empty when there is none.
QUrl htmlLinkTarget(QByteArrayView html, QByteArrayView rel, const QUrl& base);

// The site's address with a path that ends in "/", so that relative names resolve inside it.
QUrl siteFolder(const QUrl& site);

// The site's address as the writer typed it. A bare host name ("example.com/blog") is
// tried over https first; a user name or password in the address is never kept.
struct TypedSite {
    QUrl url; // without user name and password; https:// when no scheme was typed
    bool bare = false;
    bool hadUserInfo = false;
};
TypedSite typedSite(const QString& text);

// 127.0.0.0/8, ::1 and "localhost".
bool isLoopback(const QUrl& url);
// A password goes over https, to a loopback address, or over plain http to a host the
// writer agreed to.
bool passwordMayGo(const QUrl& url, const QStringList& plainHttpHosts);
// The host is on the list, in any case.
bool hostListed(const QStringList& hosts, const QString& host);
// A redirect never goes from https to http; one that would take the password along stays
// on the same host and port.
bool redirectAllowed(const QUrl& from, const QUrl& to, bool carriesPassword);

QByteArray basicAuthorization(const QString& user, const QString& password);

// The deadline of a request whose body is `bodyBytes` long: the usual half minute, and as
// long again as the body takes at 32 KiB/s, a slow line's upload.
int uploadTimeoutMs(qint64 bodyBytes);

// An error page as a few lines of plain text: without tags, scripts and styles, with
// references decoded, blank and repeated lines dropped, each line cut to a readable length.
QString pageText(QByteArrayView body, int maxLines = 3);

// The document's CR LF line breaks as LF, and back. A CR on its own is kept.
QString toBlogText(const QString& documentText);
QString toDocumentText(const QString& blogText);

} // namespace Web
