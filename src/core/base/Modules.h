#pragma once

#include <QString>
#include <QtGlobal>

// The parts of the program that need large libraries (the network and the keyring, the
// morphological analyser) are modules loaded on first use, so that the editor's start does
// not load and relocate those libraries. A module stands beside the program in the build
// tree, and in the program's own library folder once installed.
namespace Modules {

// The function `symbol` of the module `name`, loaded once and kept; null with the reason in
// `problem` when the module or the function is missing.
QFunctionPointer resolve(const char* name, const char* symbol, QString* problem = nullptr);

} // namespace Modules
