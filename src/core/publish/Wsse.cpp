/*
 * Builds X-WSSE UsernameToken header values for a user and key. freshHeader makes a 20-byte random
 * nonce and the current UTC time, then header() checks the user name and puts in the digest from
 * passwordDigest.
 */
#include "core/publish/Wsse.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace Wsse {

QByteArray passwordDigest(const QByteArray& nonce, const QByteArray& created, const QString& key)
{
    // The order is nonce bytes, then created text, then the UTF-8 key; changing it changes every
    // digest.
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    sha1.addData(nonce);
    sha1.addData(created);
    sha1.addData(key.toUtf8());
    return sha1.result().toBase64();
}

QByteArray header(const QString& user, const QString& key, const QByteArray& nonce, const QByteArray& created)
{
    // A quote, a backslash or a line break would end the field or the header.
    for (const QChar c : user)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e || c == u'"' || c == u'\\')
            return {};
    if (user.isEmpty())
        return {};
    // The digest uses the raw nonce, but the header carries it in Base64.
    return "UsernameToken Username=\"" + user.toLatin1() + "\", PasswordDigest=\"" +
           passwordDigest(nonce, created, key) + "\", Nonce=\"" + nonce.toBase64() + "\", Created=\"" +
           created + '"';
}

QByteArray freshHeader(const QString& user, const QString& key)
{
    // Five 32-bit words from the system generator make a 20-byte nonce.
    quint32 words[5];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray nonce(reinterpret_cast<const char*>(words), sizeof words);
    return header(user, key, nonce, createdText(QDateTime::currentDateTimeUtc()));
}

QByteArray createdText(const QDateTime& time)
{
    // Cut to the second and marked Z, so the same time always gives the same text for the digest.
    return time.toUTC().toString(u"yyyy-MM-dd'T'HH:mm:ss'Z'").toLatin1();
}

} // namespace Wsse
