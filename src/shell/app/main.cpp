#include "shell/app/CKumorialApp.h"

#include "core/proofread/Analyser.h"
#include "core/proofread/CheckCommand.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <cstdio>
#include <cstring>

namespace {
// The analyser as the check sees it, while the analyser itself stays open to the end.
class KeptAnalyser final : public Proofread::Analyser {
public:
    explicit KeptAnalyser(const Analyser& analyser) : analyser(analyser) {}
    QList<Proofread::Token> analyse(QStringView text) const override { return analyser.analyse(text); }

private:
    const Analyser& analyser;
};

// The command-line check: no window, and no display needed. The process ends once the
// findings are out, so the analyser's word tables are left to the exit instead of being
// freed one by one first.
int runCheck(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    static Proofread::Analyser* kept = nullptr;
    const auto open = []() -> std::unique_ptr<Proofread::Analyser> {
        kept = Proofread::openAnalyser().release();
        return kept ? std::make_unique<KeptAnalyser>(*kept) : nullptr;
    };
    QByteArray out;
    QByteArray err;
    const int exit = Proofread::runCheckCommand(
        QCoreApplication::arguments().mid(1),
        QDir(CKumorialApp::settingsFolder()).filePath(u"Kumorial.ini"_qs), out, err, open);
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
