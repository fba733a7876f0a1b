/*
 * Base of the blog API clients. make builds the subclass for the account's kind, and Hatena
 * clients also get their authentication mode. send checks where the password may go before each
 * request reaches the transport. ensureEndpoint calls the subclass's discover only while
 * m_endpoint is empty. changeOutcome and unknownOutcome decide when a failed change must be
 * reported as possibly carried out, and blogErrorText turns each error kind into a resource
 * message.
 */
#include "core/publish/BlogClient.h"

#include "core/publish/HatenaClient.h"
#include "core/publish/MetaWeblogClient.h"
#include "core/publish/Web.h"
#include "core/publish/WordPressClient.h"
#include "core/res/Strings.h"

// The transport is held by reference, so it must outlive the client.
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
    case BlogKind::Hatena: {
        auto client = std::make_unique<HatenaClient>(account, transport);
        client->setAuth(account.basicAuth ? HatenaClient::Auth::Basic : HatenaClient::Auth::Wsse);
        return client;
    }
    }
    // Reached only for a kind outside the enum, and the caller then gets null.
    return nullptr;
}

HttpResponse BlogClient::send(const HttpRequest& request)
{
    // A request flagged as carrying the password never reaches the transport when the host is not
    // allowed. It fails as PlainHttp, and the address in the detail has its user info and query
    // removed.
    if (request.carriesPassword && !Web::passwordMayGo(request.url, m_account.plainHttpHosts)) {
        HttpResponse refused;
        refused.error.kind = BlogError::PlainHttp;
        refused.error.detail = request.url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
        return refused;
    }
    return m_transport.send(request);
}

BlogError BlogClient::ensureEndpoint()
{
    // discover's error is passed on. Once an endpoint is known, the default BlogError is the
    // success value.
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
    // A blog that pages by its own size may give more.
    if (int(page.value.posts.size()) > count)
        page.value.posts.resize(std::size_t(std::max(count, 0)));
    return std::move(page.value.posts);
}

BlogError BlogClient::changeOutcome(BlogError error)
{
    // These kinds mean the request may have reached the server, so the change could have happened.
    switch (error.kind) {
    case BlogError::Timeout:
    case BlogError::Network:
    case BlogError::BadResponse:
    case BlogError::TooLarge:
        return unknownOutcome(error);
    case BlogError::Server:
        // A server's own error page, not the API's answer: it may have failed after the change.
        return error.httpStatus >= 500 && error.code.isEmpty() ? unknownOutcome(error) : error;
    case BlogError::ApiOff:
        // A success whose body is no answer of the API's: the change was taken.
        return error.httpStatus >= 200 && error.httpStatus <= 299 ? unknownOutcome(error) : error;
    default:
        return error;
    }
}

QString blogErrorText(const BlogError& error)
{
    // Indexed by the error's kind, so the order must follow BlogError's enum; the static_assert
    // checks only the count.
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
        Str::PublishRedirectLoop,
        Str::PublishMoved,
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
    // These two kinds place the detail inside the message itself and skip the status and server
    // lines.
    if (error.kind == BlogError::NoCategory || error.kind == BlogError::Moved)
        return text.arg(error.detail);
    // Other kinds append the HTTP status and, on a new line, what the server said.
    if (error.httpStatus != 0)
        text += resString(Str::PublishHttpStatus).arg(error.httpStatus);
    if (!error.detail.isEmpty())
        text += u'\n' + resString(Str::PublishServerSaid).arg(error.detail);
    return text;
}

BlogError unknownOutcome(const BlogError& cause)
{
    // An error that is already unknown is returned unchanged, so wrapping it again does not nest
    // messages.
    if (cause.kind == BlogError::OutcomeUnknown)
        return cause;
    BlogError e;
    e.kind = BlogError::OutcomeUnknown;
    // The status stays on the outer error but is cleared from the cause before its text is built.
    e.httpStatus = cause.httpStatus;
    // What stood in for the answer, in one line: the cause's own message and its detail.
    BlogError plain = cause;
    plain.httpStatus = 0;
    const bool detailInText = cause.kind == BlogError::NoCategory || cause.kind == BlogError::Moved;
    if (!detailInText)
        plain.detail.clear();
    e.detail = blogErrorText(plain);
    // A Network cause with detail "connection reset" gives the network message followed by "
    // (connection reset)".
    if (!detailInText && !cause.detail.isEmpty())
        e.detail += QStringLiteral(" (") + cause.detail + u')';
    return e;
}

QList<QByteArray> HttpResponse::headerValues(QByteArrayView name) const
{
    QList<QByteArray> values;
    // Compares names case-insensitively and returns every match, in the order the headers were
    // stored.
    for (const auto& [key, value] : headers)
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            values.append(value);
    return values;
}

QByteArray HttpResponse::header(QByteArrayView name) const
{
    const QList<QByteArray> values = headerValues(name);
    // The first matching value, or an empty array when there is none.
    return values.isEmpty() ? QByteArray() : values.front();
}

QString blogErrorText(BlogKind kind, const BlogError& error)
{
    // Hatena errors get HatenaClient's own messages; every other kind uses the general text.
    return kind == BlogKind::Hatena ? HatenaClient::errorText(error) : blogErrorText(error);
}
