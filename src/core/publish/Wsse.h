#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// WS-Security UsernameToken as an HTTP header (X-WSSE), signed with a key that never goes
// over the wire: the digest is Base64(SHA-1(nonce + created + key)).
namespace Wsse {

QByteArray passwordDigest(const QByteArray& nonce, const QByteArray& created, const QString& key);

// The X-WSSE header's value for `user`, with the raw nonce bytes and the creation time as
// sent. Empty when the user name cannot stand in a quoted header field.
QByteArray header(const QString& user, const QString& key, const QByteArray& nonce,
                  const QByteArray& created);

// A header with a fresh random nonce and the current time: every request needs its own.
QByteArray freshHeader(const QString& user, const QString& key);

// "2014-12-01T03:39:38Z": UTC to the second, the form the digest is computed over.
QByteArray createdText(const QDateTime& time);

} // namespace Wsse
