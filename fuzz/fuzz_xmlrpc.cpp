// Arbitrary bytes as an XML-RPC answer, an RSD document and a page with links: the readers
// stop on anything that is no methodResponse without a value or a fault; a value that was
// read, written as a call and read again, comes back the same; a post read from it has an
// ID; the addresses found are http or https.
#include "core/publish/MetaWeblogClient.h"
#include "core/publish/Web.h"
#include "core/publish/XmlRpc.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "xmlrpc: %s\n", what);
        std::abort();
    }
}

bool same(const QVariant& a, const QVariant& b)
{
    if (a.typeId() != b.typeId())
        return false;
    switch (a.typeId()) {
    case QMetaType::Double:
        return a.toDouble() == b.toDouble() || (std::isnan(a.toDouble()) && std::isnan(b.toDouble()));
    case QMetaType::QVariantList: {
        const QVariantList x = a.toList(), y = b.toList();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!same(x[i], y[i]))
                return false;
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap x = a.toMap(), y = b.toMap();
        if (x.keys() != y.keys())
            return false;
        for (auto it = x.begin(); it != x.end(); ++it)
            if (!same(it.value(), y.value(it.key())))
                return false;
        return true;
    }
    default:
        return a == b;
    }
}

bool webAddress(const QUrl& url)
{
    return url.isEmpty() || url.scheme() == u"http" || url.scheme() == u"https";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));
    const XmlRpc::Reply reply = XmlRpc::readReply(bytes);
    if (!reply.malformed.isEmpty())
        check(!reply.value.isValid() && !reply.fault, "a malformed reply with a value");
    if (reply.malformed.isEmpty() && !reply.fault) {
        // Dates out of the four-digit years are not written back as they came.
        const QDateTime t = reply.value.toDateTime();
        const bool writable = reply.value.typeId() != QMetaType::QDateTime || (t.date().year() >= 1000);
        QByteArray again = XmlRpc::call(QStringLiteral("m"), {reply.value});
        again.replace("<methodCall><methodName>m</methodName>", "<methodResponse>");
        again.replace("</methodCall>", "</methodResponse>");
        const XmlRpc::Reply back = XmlRpc::readReply(again);
        check(back.malformed.isEmpty(), "a value written as XML-RPC does not read");
        if (writable && reply.value.isValid())
            check(same(back.value, reply.value), "a value changes on its way through a call");

        const BlogResult<BlogPost> post = MetaWeblogClient::readPost(reply.value);
        check(!post.ok() || !post.value.id.isEmpty(), "a post without an ID");
    }
    HttpResponse response;
    response.status = size > 0 ? 100 + data[0] * 2 : 200;
    response.body = bytes.toByteArray();
    const BlogResult<QVariant> answer = MetaWeblogClient::readAnswer(response);
    check(answer.ok() ==
              (reply.malformed.isEmpty() && !reply.fault && response.status >= 200 && response.status <= 299),
          "an answer's verdict differs from its reply's");

    const QUrl base(QStringLiteral("http://example.com/blog/"));
    check(webAddress(XmlRpc::readRsd(bytes, base).apiLink), "an RSD address that is no web address");
    check(webAddress(Web::htmlLinkTarget(bytes, "EditURI", base)), "a page link that is no web address");
    return 0;
}
