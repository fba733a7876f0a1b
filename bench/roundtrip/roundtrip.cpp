// A publish's round trip, as the writer waits for it: a new draft through the blog worker
// (the API's discovery, the categories, the post itself), against the same requests sent by
// curl to the same WordPress. Prints one row per API.
//   roundtrip_publish RUNS        (WP_URL, WP_USER and WP_APP_PASSWORD from wordpress.sh)
#include "core/publish/BlogClient.h"
#include "shell/publish/BlogWorker.h"
#include "shell/publish/NetworkTransport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {
// Passes every request on, keeping a copy.
class Recorder : public HttpTransport {
public:
    explicit Recorder(HttpTransport& inner) : inner(inner) {}
    HttpResponse send(const HttpRequest& request) override
    {
        sent.push_back(request);
        return inner.send(request);
    }
    HttpTransport& inner;
    std::vector<HttpRequest> sent;
};

BlogAccount account(BlogKind kind)
{
    BlogAccount a;
    a.kind = kind;
    a.site = QUrl(qEnvironmentVariable("WP_URL"));
    a.user = qEnvironmentVariable("WP_USER");
    a.password = qEnvironmentVariable("WP_APP_PASSWORD");
    return a;
}

BlogPost draft()
{
    BlogPost post;
    post.title = QStringLiteral("往復の計測");
    post.body = QStringLiteral("一行目\n二行目 <b>太字</b>");
    post.draft = true;
    return post;
}

QByteArray quoted(const QByteArray& value)
{
    QByteArray q = value;
    q.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + q + '"';
}

// A curl configuration that sends `requests` one after the other, as one curl run.
QByteArray curlConfig(const std::vector<HttpRequest>& requests, const QString& folder)
{
    QByteArray config;
    for (size_t i = 0; i < requests.size(); ++i) {
        const HttpRequest& r = requests[i];
        if (i > 0)
            config += "next\n";
        config += "url = " + quoted(r.url.toEncoded()) + "\n";
        config += "request = " + quoted(r.method) + "\n";
        config += "output = \"/dev/null\"\nsilent\nshow-error\nfail-with-body\n";
        for (const auto& [name, value] : r.headers)
            config += "header = " + quoted(name + ": " + value) + "\n";
        if (!r.body.isNull()) {
            const QString path = folder + QStringLiteral("/body%1").arg(i);
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(r.body) != r.body.size())
                qFatal("cannot write %s", qPrintable(path));
            config += "data-binary = " + quoted("@" + path.toUtf8()) + "\n";
            // The program sends the body at once; curl would first ask for a 100 Continue.
            config += "header = \"Expect:\"\n";
        }
    }
    return config;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? QByteArray(argv[1]).toInt() : 15;
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (qEnvironmentVariable("WP_URL").isEmpty() || curl.isEmpty() || runs < 1) {
        std::fprintf(stderr, "roundtrip_publish: needs WP_URL (from tests/support/wordpress.sh) and curl\n");
        return 2;
    }
    QTemporaryDir folder;
    std::printf("%-46s %10s %10s %7s\n", "publish round trip (new draft), median ms", "program", "curl",
                "ratio");
    for (const BlogKind kind : {BlogKind::WordPress, BlogKind::XmlRpc}) {
        // The requests of one publish, recorded while it runs once untimed.
        NetworkTransport network;
        Recorder recorder(network);
        const BlogResult<BlogPost> first = BlogClient::make(account(kind), recorder)->publish(draft());
        if (!first.ok()) {
            std::fprintf(stderr, "roundtrip_publish: %s\n", qPrintable(blogErrorText(first.error)));
            return 1;
        }
        const QString configPath = folder.filePath(QStringLiteral("curl-%1.conf").arg(int(kind)));
        QFile config(configPath);
        if (!config.open(QIODevice::WriteOnly) || config.write(curlConfig(recorder.sent, folder.path())) < 0)
            qFatal("cannot write %s", qPrintable(configPath));
        config.close();

        BlogWorker worker;
        const auto program = [&] {
            QEventLoop loop;
            bool ok = false;
            QElapsedTimer clock;
            clock.start();
            worker.run<BlogResult<BlogPost>>(
                account(kind), [](BlogClient& client) { return client.publish(draft()); },
                [&](BlogResult<BlogPost> r) {
                    ok = r.ok();
                    loop.quit();
                });
            loop.exec();
            if (!ok)
                qFatal("a publish failed");
            return clock.nsecsElapsed() / 1e6;
        };
        const auto byCurl = [&] {
            QElapsedTimer clock;
            clock.start();
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedChannels);
            p.start(curl, {QStringLiteral("--config"), configPath});
            if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
                qFatal("curl failed");
            return clock.nsecsElapsed() / 1e6;
        };
        byCurl(); // warm both alike
        std::vector<double> ours, theirs;
        // In turns, so that a burst of load on the machine falls on both alike.
        for (int i = 0; i < runs; ++i) {
            ours.push_back(program());
            theirs.push_back(byCurl());
        }
        const double a = median(ours), b = median(theirs);
        std::printf("%-46s %10.1f %10.1f %7.2f\n",
                    kind == BlogKind::WordPress
                        ? qPrintable(QStringLiteral("REST (%1 requests)").arg(recorder.sent.size()))
                        : qPrintable(QStringLiteral("XML-RPC (%1 requests)").arg(recorder.sent.size())),
                    a, b, a / b);
    }
    return 0;
}
