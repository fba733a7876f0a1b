/*
 * Finds, loads and checks the modules. folders() gives the places to look, and resolveIn takes the
 * first one that holds the module's file, loads it and compares the module's exported stamp with
 * this build's. Only after that does it resolve the entry point. Each failure goes through one
 * lambda that stores the writer's message in problem, when asked for, and returns null.
 */
#include "core/base/Modules.h"

#include "ModuleStamp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace Modules {

namespace {
QString fileName(const Module& module)
{
    // The module named mecab is looked for as kumorial-mecab.so.
    return QStringLiteral("kumorial-%1.so").arg(QString::fromUtf8(module.name));
}

QString packageList(const char* packages)
{
    // Blank-separated package names become one phrase joined with " と "; runs of blanks leave no
    // empty names behind.
    return QString::fromUtf8(packages).split(u' ', Qt::SkipEmptyParts).join(u" と "_qs);
}
} // namespace

QByteArray stamp()
{
    return QByteArrayLiteral(KUMORIAL_MODULE_STAMP);
}

QStringList folders()
{
    const QDir programDir(QCoreApplication::applicationDirPath());
    // cleanPath tidies the joined path, resolving any . and .. parts that KUMORIAL_MODULE_DIR
    // brings.
    return {programDir.path(), QDir::cleanPath(programDir.filePath(QStringLiteral(KUMORIAL_MODULE_DIR)))};
}

QFunctionPointer resolveIn(const Module& module, const QStringList& searched, QString* problem)
{
    const QString feature = resString(module.feature);
    const QString file = fileName(module);
    QString path;
    for (const QString& folder : searched) {
        // The first folder that has the file wins, so a module beside the program is taken before
        // an installed one.
        if (QFileInfo::exists(QDir(folder).filePath(file))) {
            path = QDir(folder).filePath(file);
            break;
        }
    }
    const auto fail = [problem](const QString& message) {
        if (problem)
            *problem = message;
        return nullptr;
    };
    if (path.isEmpty())
        return fail(resString(Str::ModuleNotFound).arg(feature, file, QString::fromUtf8(Package)));
    // QLibrary leaves a library loaded when it goes: a module stays for the rest of the run.
    QLibrary library(path);
    if (!library.load()) {
        // Our own code that the module calls and the program lacks: it was built for another.
        if (library.errorString().contains(u"undefined symbol"))
            return fail(resString(Str::ModuleMismatch).arg(feature, path));
        return fail(resString(Str::ModuleCannotLoad)
                        .arg(feature, library.errorString(), packageList(module.libraries)));
    }
    // A module without the stamp symbol, or with other stamp bytes, is refused before its entry is
    // even looked up.
    const auto* moduleStamp = reinterpret_cast<const char*>(library.resolve(StampSymbol));
    if (!moduleStamp || stamp() != moduleStamp)
        return fail(resString(Str::ModuleMismatch).arg(feature, path));
    if (const QFunctionPointer function = library.resolve(module.entry))
        return function;
    return fail(resString(Str::ModuleMismatch).arg(feature, path));
}

} // namespace Modules
