/*
 * Helpers behind the blog types. A blog identity becomes one line of text and comes back from it,
 * and it gives an address for display. A draft's reported date is dropped when it only echoes its
 * last save. A title and body become a digest that ignores line-break style and trailing blanks.
 * Statuses map to and from their names through one shared table.
 */
#include "core/publish/BlogTypes.h"

#include <QCryptographicHash>
#include <QUrl>

namespace {
// The two parts as one line: each percent-encoded, so that neither can hold the separator.
const QChar Separator = u' ';
} // namespace

QString BlogIdentity::toText() const
{
    // An identity with no endpoint gives empty text. fromText reads that back as unknown, because
    // splitting empty text yields one part, not two.
    if (!known())
        return {};
    return QString::fromLatin1(QUrl::toPercentEncoding(endpoint)) + Separator +
           QString::fromLatin1(QUrl::toPercentEncoding(blogId));
}

BlogIdentity BlogIdentity::fromText(const QString& text)
{
    const QStringList parts = text.split(Separator);
    // The blog ID may be empty, so an identity with no blog ID survives the round trip.
    if (parts.size() != 2 || parts[0].isEmpty())
        return {};
    return {QUrl::fromPercentEncoding(parts[0].toLatin1()), QUrl::fromPercentEncoding(parts[1].toLatin1())};
}

QString BlogIdentity::shown() const
{
    const QUrl blog(blogId);
    // A blog ID that is an http or https address is shown. A bare XML-RPC blog ID such as a number
    // has no such scheme, so the endpoint is shown without user info or query.
    if (blog.isValid() && (blog.scheme() == u"http" || blog.scheme() == u"https"))
        return blog.toDisplayString(QUrl::RemoveUserInfo);
    return QUrl(endpoint).toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
}

QDateTime chosenDate(const BlogPost& post, const QDateTime& reported)
{
    // Compared in whole seconds. A draft whose reported date falls in the same second as its
    // modification time counts as undated. A published post keeps its date even then.
    if (post.isDraft() && reported.isValid() && post.modified.isValid() &&
        reported.toSecsSinceEpoch() == post.modified.toSecsSinceEpoch())
        return {};
    return reported;
}

QString postDigest(const QString& title, const QString& body)
{
    // Servers differ in the line breaks and the trailing blanks they keep; neither is an edit.
    QString text = title.trimmed() + u'\n' + body;
    // CRLF is replaced first, so it becomes one LF rather than two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

namespace {
constexpr std::pair<PostStatus, const char16_t*> StatusNames[] = {
    {PostStatus::Draft, u"draft"},         {PostStatus::Publish, u"publish"},
    {PostStatus::Private, u"private"},     {PostStatus::Pending, u"pending"},
    {PostStatus::Scheduled, u"scheduled"},
};
} // namespace

QString postStatusName(PostStatus status)
{
    for (const auto& [s, name] : StatusNames)
        if (s == status)
            return QString::fromUtf16(name);
    // All five enumerators are in the table, so this is reached only for a value outside them.
    return QStringLiteral("draft");
}

// Matching is exact and case-sensitive: "Draft" gives the fallback.
PostStatus postStatusOf(QStringView name, PostStatus fallback)
{
    for (const auto& [s, n] : StatusNames)
        if (name == QStringView(n))
            return s;
    return fallback;
}

BlogFeatures BlogFeatures::every()
{
    return {{PostStatus::Publish, PostStatus::Draft, PostStatus::Private, PostStatus::Pending},
            true,
            true,
            true,
            true,
            true,
            true};
}
