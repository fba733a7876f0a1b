// The longest time the window's event loop goes without running while the program publishes
// a new post with a 5 MB picture to a private WordPress (bench/publish_stall.sh starts it):
// from the writer's OK in the publish dialog to the post's address in the status bar, the
// whole program as it runs, offscreen; for an untitled document, whose post is kept in
// memory, and for a saved one, whose post is written beside the settings. Prints the
// longest stall of each run and their median.
//   publish_stall RUNS
#include "core/publish/BlogAccounts.h"
#include "core/res/CommandIds.h"
#include "core/settings/ProfileStore.h"
#include "shell/frame/CMainFrame.h"
#include "shell/framework/QtEditPane.h"
#include "shell/publish/PublishController.h"
#include "shell/publish/PublishDlg.h"
#include "support/AppFixture.h"
#include "support/DialogAnswers.h"
#include "support/PublishAccess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {
// A real picture (WordPress reads what a file holds) of noise, which PNG cannot shrink: 5 MB.
void writePicture(const QString& path, quint32 seed)
{
    QImage image(1324, 1324, QImage::Format_RGB888);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y)
        random.fillRange(reinterpret_cast<quint32*>(image.scanLine(y)), image.bytesPerLine() / 4);
    if (!image.save(path, "PNG", 0))
        qFatal("cannot write %s", qPrintable(path));
}
} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    if (qEnvironmentVariable("WP_URL").isEmpty())
        qFatal("run through bench/publish_stall.sh: WP_URL is not set");

    for (const bool saved : {false, true}) {
        QList<double> longest;
        qint64 pictureBytes = 0;
        for (int run = 0; run < runs; ++run) {
            TestSupport::AppFixture fixture;
            StoredAccount account;
            {
                ProfileStore store(fixture.iniPath());
                account.name = QStringLiteral("計測");
                account.site = QUrl(qEnvironmentVariable("WP_URL"));
                account.user = qEnvironmentVariable("WP_USER");
                account = BlogAccounts::save(store, account);
            }
            // A new file each run: one the blog holds already would not go up again.
            const QString picture = fixture.inFolder(QStringLiteral("picture-%1-%2.png").arg(saved).arg(run));
            writePicture(picture, quint32(run + 1));
            pictureBytes = QFileInfo(picture).size();
            QStringList arguments;
            if (saved) {
                const QString document = fixture.inFolder(QStringLiteral("entry.txt"));
                QFile f(document);
                if (!f.open(QIODevice::WriteOnly) || f.write("x") != 1)
                    qFatal("cannot write %s", qPrintable(document));
                arguments << document;
            }
            if (!fixture.start(arguments))
                qFatal("the window did not come up");
            PublishController* publisher = TestSupport::publishController(fixture.frame());
            publisher->passwords().keepForRun(account.passwordKey(), qEnvironmentVariable("WP_APP_PASSWORD"));
            fixture.pane().setText(QStringLiteral("計測 %1\r\n<img src=\"%2\">").arg(run).arg(picture));

            // The event loop's heartbeat: a timer due every millisecond; the gap between two
            // of its runs is how long the loop did not run.
            QTimer beat;
            beat.setTimerType(Qt::PreciseTimer);
            QElapsedTimer clock;
            qint64 last = 0, most = 0;
            QObject::connect(&beat, &QTimer::timeout, [&] {
                const qint64 now = clock.nsecsElapsed();
                most = std::max(most, now - last);
                last = now;
            });
            QSignalSpy finished(publisher, &PublishController::publishFinished);
            TestSupport::answerNext<PublishDlg>([&](PublishDlg* d) {
                clock.start();
                last = 0;
                beat.start(1);
                d->accept();
            });
            fixture.frame()->router().dispatch(Cmd::Publish);
            if (finished.isEmpty() && !finished.wait(120000))
                qFatal("the publish did not end within 2 minutes");
            beat.stop();
            if (!finished.front().at(0).toBool())
                qFatal("the publish failed: %s", qPrintable(finished.front().at(1).toString()));
            longest.append(double(most) / 1e6);
            std::printf("%s document, run %d: longest stall %.2f ms\n", saved ? "saved" : "untitled", run + 1,
                        longest.back());
        }
        std::sort(longest.begin(), longest.end());
        const double median = longest.size() % 2
                                  ? longest[longest.size() / 2]
                                  : (longest[longest.size() / 2 - 1] + longest[longest.size() / 2]) / 2;
        std::printf("%-46s %10.2f ms  (median of %d runs, the worst %.2f ms; picture %.1f MB, goal 16 ms)\n",
                    saved ? "publish 5 MB picture, saved document: stall"
                          : "publish 5 MB picture, untitled: stall",
                    median, runs, longest.back(), double(pictureBytes) / (1024.0 * 1024.0));
    }
    return 0;
}
