// The second yardstick: the bare window of bare_window.cpp with what any Japanese window
// shows at once, the program's menu titles and its "ready" text in a status bar. It draws
// Japanese text with a Japanese font, as the program must, and nothing else of the program.
#include "core/res/Menus.h"
#include "core/res/Strings.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    auto* edit = new QPlainTextEdit;
    window.setCentralWidget(edit);
    for (const MenuNode& top : mainMenu())
        window.menuBar()->addMenu(QString::fromUtf16(top.text));
    window.statusBar()->addWidget(new QLabel(resString(Str::Ready)), 1);
    if (argc > 1) {
        QFile file(QString::fromLocal8Bit(argv[1]));
        if (file.open(QIODevice::ReadOnly))
            edit->setPlainText(QString::fromUtf8(file.readAll()));
    }
    window.resize(639, 319);
    window.show();
    return QApplication::exec();
}
