// The yardsticks: a bare main window with an empty plain-text editor (or one holding the file
// named on the command line); built with JAPANESE_MENUS, the same window with what any
// Japanese window shows at once, the program's menu titles and its "ready" text in a status
// bar. That one draws Japanese text with a Japanese font, as the program must, and nothing
// else of the program.
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QPlainTextEdit>

#ifdef JAPANESE_MENUS
#include "core/res/Menus.h"
#include "core/res/Strings.h"

#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#endif

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    auto* edit = new QPlainTextEdit;
    window.setCentralWidget(edit);
#ifdef JAPANESE_MENUS
    for (const MenuNode& top : mainMenu())
        window.menuBar()->addMenu(QString::fromUtf16(top.text));
    window.statusBar()->addWidget(new QLabel(resString(Str::Ready)), 1);
#endif
    if (argc > 1) {
        QFile file(QString::fromLocal8Bit(argv[1]));
        if (file.open(QIODevice::ReadOnly))
            edit->setPlainText(QString::fromUtf8(file.readAll()));
    }
    window.resize(639, 319);
    window.show();
    return QApplication::exec();
}
