#include "shell/app/CKumorialApp.h"

#include <QApplication>
#include <QProcess>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    CKumorialApp kumorial;
    kumorial.startAnotherCopy = [] { QProcess::startDetached(QCoreApplication::applicationFilePath(), {}); };
    kumorial.InitInstance(QCoreApplication::arguments().mid(1));
    const int result = QApplication::exec();
    kumorial.ExitInstance();
    return result;
}
