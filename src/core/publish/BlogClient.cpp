#include "core/publish/BlogClient.h"

#include "core/publish/MetaWeblogClient.h"
#include "core/publish/Web.h"
#include "core/publish/WordPressClient.h"
#include "core/res/Strings.h"

BlogClient::BlogClient(BlogAccount account, HttpTransport& transport)
    : m_account(std::move(account)), m_transport(transport)
{}

BlogClient::~BlogClient() = default;

std::unique_ptr<BlogClient> BlogClient::make(const BlogAccount& account, HttpTransport& transport)
{
    switch (account.kind) {
    case BlogKind::WordPress:
        return std::make_unique<WordPressClient>(account, transport);
    case BlogKind::XmlRpc:
        return std::make_unique<MetaWeblogClient>(account, transport);
    }
    return nullptr;
}

HttpResponse BlogClient::send(const HttpRequest& request)
{
    if (request.carriesPassword && !Web::passwordMayGo(request.url, m_account.plainHttpConsent)) {
        HttpResponse refused;
        refused.error.kind = BlogError::PlainHttp;
        refused.error.detail = request.url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
        return refused;
    }
    return m_transport.send(request);
}

BlogError BlogClient::ensureEndpoint()
{
    return m_endpoint.isEmpty() ? discover() : BlogError{};
}

BlogResult<BlogIdentity> BlogClient::identify()
{
    if (const BlogError e = ensureEndpoint(); e.failed())
        return e;
    return BlogIdentity{m_endpoint.toString(QUrl::FullyEncoded), m_blogId};
}

BlogResult<std::vector<BlogPost>> BlogClient::recentPosts(int count)
{
    BlogResult<PostPage> page = listPosts(PostQuery{count, {}, {}});
    if (!page.ok())
        return page.error;
    return std::move(page.value.posts);
}

BlogError BlogClient::changeOutcome(BlogError error)
{
    switch (error.kind) {
    case BlogError::Timeout:
    case BlogError::Network:
    case BlogError::BadResponse:
    case BlogError::TooLarge:
        error.kind = BlogError::OutcomeUnknown;
        break;
    case BlogError::Server:
        // A server's own error page, not the API's answer: it may have failed after the change.
        if (error.httpStatus >= 500 && error.code.isEmpty())
            error.kind = BlogError::OutcomeUnknown;
        break;
    case BlogError::ApiOff:
        // A success whose body is no answer of the API's: the change was taken.
        if (error.httpStatus >= 200 && error.httpStatus <= 299)
            error.kind = BlogError::OutcomeUnknown;
        break;
    default:
        break;
    }
    return error;
}

QString blogErrorText(const BlogError& error)
{
    static constexpr int texts[] = {
        0,
        Str::PublishWrongPassword,
        Str::PublishLoginRefused,
        Str::PublishApiOff,
        Str::PublishHostNotFound,
        Str::PublishServerDown,
        Str::PublishPostNotFound,
        Str::PublishNoCategory,
        Str::PublishCertificate,
        Str::PublishTimeout,
        Str::PublishTooLarge,
        Str::PublishRedirect,
        Str::PublishPlainHttp,
        Str::PublishServerError,
        Str::PublishBadResponse,
        Str::PublishNetwork,
        Str::PublishOutcomeUnknown,
        Str::PublishCanceled,
    };
    static_assert(std::size(texts) == BlogError::Canceled + 1);
    if (!error.failed())
        return {};
    QString text = resString(texts[error.kind]);
    if (error.kind == BlogError::NoCategory)
        return text.arg(error.detail);
    if (error.httpStatus != 0)
        text += resString(Str::PublishHttpStatus).arg(error.httpStatus);
    if (!error.detail.isEmpty())
        text += u'\n' + resString(Str::PublishServerSaid).arg(error.detail);
    return text;
}

QList<QByteArray> HttpResponse::headerValues(QByteArrayView name) const
{
    QList<QByteArray> values;
    for (const auto& [key, value] : headers)
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            values.append(value);
    return values;
}

QByteArray HttpResponse::header(QByteArrayView name) const
{
    const QList<QByteArray> values = headerValues(name);
    return values.isEmpty() ? QByteArray() : values.front();
}
