#include "core/base/Modules.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace Modules {

QFunctionPointer resolve(const char* name, const char* symbol, QString* problem)
{
    const QString file = QStringLiteral("kumorial-%1.so").arg(QString::fromUtf8(name));
    const QDir programDir(QCoreApplication::applicationDirPath());
    QString path = programDir.filePath(file);
    if (!QFileInfo::exists(path))
        path = QDir::cleanPath(programDir.filePath(QStringLiteral(KUMORIAL_MODULE_DIR "/") + file));
    // QLibrary leaves a library loaded when it goes: a module stays for the rest of the run.
    QLibrary library(path);
    if (const QFunctionPointer function = library.resolve(symbol))
        return function;
    if (problem)
        *problem = library.errorString();
    return nullptr;
}

} // namespace Modules
