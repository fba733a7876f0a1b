#include "shell/app/CKumorialApp.h"

#include "core/proofread/CheckCommand.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <cstdio>
#include <cstring>

namespace {
// The command-line check: no window, and no display needed.
int runCheck(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QByteArray out;
    QByteArray err;
    const int exit = Proofread::runCheckCommand(
        QCoreApplication::arguments().mid(1),
        QDir(CKumorialApp::settingsFolder()).filePath(u"Kumorial.ini"_qs), out, err);
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fwrite(err.constData(), 1, size_t(err.size()), stderr);
    return exit;
}
} // namespace

int main(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--check") == 0)
            return runCheck(argc, argv);
    QApplication app(argc, argv);
    CKumorialApp kumorial;
    kumorial.startAnotherCopy = [] { QProcess::startDetached(QCoreApplication::applicationFilePath(), {}); };
    kumorial.InitInstance(QCoreApplication::arguments().mid(1));
    const int result = QApplication::exec();
    kumorial.ExitInstance();
    return result;
}
