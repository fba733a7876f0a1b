// Arbitrary bytes as a REST answer (its last bytes pick the status), as Link headers and
// as a post's title and body: errors are classified, never taken for success; a post read
// has an ID; a post written as JSON reads back field for field.
#include "core/publish/Web.h"
#include "core/publish/WpRest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>

namespace {
// Prints the failed property to stderr and aborts, so the fuzzer keeps the input.
void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "restjson: %s\n", what);
        std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    HttpResponse response;
    // FuzzedDataProvider takes integers from the end of the data, so the last bytes pick the
    // status and the remaining bytes form the body.
    response.status = input.ConsumeIntegralInRange(100, 599);
    const std::string rest = input.ConsumeRemainingBytesAsString();
    response.body = QByteArray(rest.data(), qsizetype(rest.size()));

    const WpRest::Json json = WpRest::readJson(response);
    const bool success = response.status >= 200 && response.status <= 299;
    // Any status outside 200 to 299 must end in a failure; a 2xx status may still fail.
    check(success || json.error.failed(), "an error status read as success");
    // A reported failure must name a kind other than None.
    check(!json.error.failed() || json.error.kind != BlogError::None, "a failure of no kind");
    if (!json.error.failed()) {
        // Its result is not checked; the call runs so that any crash on the parsed value surfaces.
        WpRest::readIndex(json.value);
        for (const BlogCategory& term : WpRest::readTerms(json.value))
            check(!term.id.isEmpty(), "a term without an ID");
        const BlogResult<WpRest::RawPost> post = WpRest::readPost(json.value);
        check(!post.ok() || !post.value.post.id.isEmpty(), "a post without an ID");
        const BlogResult<std::vector<WpRest::RawPost>> posts = WpRest::readPosts(json.value);
        if (posts.ok())
            for (const WpRest::RawPost& p : posts.value)
                check(!p.post.id.isEmpty(), "a listed post without an ID");
    }

    const QUrl base(QStringLiteral("http://example.com/"));
    const QUrl root = Web::linkHeaderTarget(response.body.split('\n'), "https://api.w.org/", base);
    check(root.isEmpty() || root.scheme() == u"http" || root.scheme() == u"https",
          "a root that is no web address");

    BlogPost post;
    // The body splits at its middle, e.g. 7 bytes give a 3-byte title and a 4-byte body.
    const qsizetype half = response.body.size() / 2;
    post.title = QString::fromUtf8(response.body.left(half));
    post.body = QString::fromUtf8(response.body.mid(half));
    // Even statuses give a draft and odd ones publish, so both statuses reach postBody.
    post.status = response.status % 2 == 0 ? PostStatus::Draft : PostStatus::Publish;
    // The JSON is parsed back, and the title and content must equal the already decoded strings
    // exactly.
    const QJsonObject sent = QJsonDocument::fromJson(WpRest::postBody(post, {}, {})).object();
    check(sent.value(u"title").toString() == post.title, "the title changes in JSON");
    check(sent.value(u"content").toString() == post.body, "the body changes in JSON");
    return 0;
}
