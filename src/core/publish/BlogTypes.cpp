#include "core/publish/BlogTypes.h"

#include <QCryptographicHash>
#include <QUrl>

namespace {
// The two parts as one line: each percent-encoded, so that neither can hold the separator.
const QChar Separator = u' ';
} // namespace

QString BlogIdentity::toText() const
{
    if (!known())
        return {};
    return QString::fromLatin1(QUrl::toPercentEncoding(endpoint)) + Separator +
           QString::fromLatin1(QUrl::toPercentEncoding(blogId));
}

BlogIdentity BlogIdentity::fromText(const QString& text)
{
    const QStringList parts = text.split(Separator);
    if (parts.size() != 2 || parts[0].isEmpty())
        return {};
    return {QUrl::fromPercentEncoding(parts[0].toLatin1()), QUrl::fromPercentEncoding(parts[1].toLatin1())};
}

QString BlogIdentity::shown() const
{
    const QUrl blog(blogId);
    if (blog.isValid() && (blog.scheme() == u"http" || blog.scheme() == u"https"))
        return blog.toDisplayString(QUrl::RemoveUserInfo);
    return QUrl(endpoint).toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
}

QString postDigest(const QString& title, const QString& body)
{
    // Servers differ in the line breaks and the trailing blanks they keep; neither is an edit.
    QString text = title.trimmed() + u'\n' + body;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}
