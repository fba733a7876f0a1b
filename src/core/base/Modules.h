#pragma once

#include "core/res/Strings.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The parts of the program that need large libraries (the network and the keyring, print
// support, the morphological analyser) are modules loaded on first use, so that the
// editor's start does not load and relocate those libraries. A module stands beside the
// program in the build tree, and in the program's own library folder once installed.
//
// One loader serves them all. A module runs the program's own code, so it carries the stamp
// of the build that made it, and one from another build is refused before it is called.
// Whatever stops a module is told in words for the writer, with the Debian package that
// brings what is missing.
namespace Modules {

struct Module {
    // The file is kumorial-<name>.so.
    const char* name;
    // The function the program calls.
    const char* entry;
    // What the writer knows the module's part of the program as.
    int feature;
    // The Debian packages of the libraries it is built on, separated by blanks.
    const char* libraries;
};

inline constexpr Module Publish{"publish", "kumorial_make_publisher", Str::ModulePublishing,
                                "libqt6network6 libqt6keychain1"};
inline constexpr Module Print{"print", "kumorial_run_print_command", Str::ModulePrinting,
                              "libqt6printsupport6"};
inline constexpr Module Analyser{"mecab", "kumorial_open_analyser", Str::ModuleAnalyser, "libmecab2"};

// The Debian package that holds the modules.
inline constexpr char Package[] = "kumorial";
// The name under which a module exports its stamp.
inline constexpr char StampSymbol[] = "kumorial_module_stamp";

// This build's stamp.
QByteArray stamp();

// The folders a module is looked for in, in order: the program's own, then its library
// folder as installed.
QStringList folders();

// The entry point of `module`, found in `searched` (the first folder holding its file) and
// loaded once and kept; null with the writer's message in `problem` when it is missing,
// cannot load or comes from another build.
QFunctionPointer resolveIn(const Module& module, const QStringList& searched, QString* problem = nullptr);
inline QFunctionPointer resolve(const Module& module, QString* problem = nullptr)
{
    return resolveIn(module, folders(), problem);
}

// The entry point: `linked` where the program has the module's code linked in (the tests
// do), otherwise the module's, loaded.
template <typename Function> Function entry(const Module& module, Function linked, QString* problem = nullptr)
{
    if (linked)
        return linked;
    return reinterpret_cast<Function>(resolve(module, problem));
}

} // namespace Modules
