#pragma once

#include "core/res/CommandIds.h"

class QFont;
class QString;
class QWidget;

// Printing is a module of its own, so that a start does not load Qt's print support: the
// print, print-at-once and preview commands, each on the pane's text in the pane's font.
using RunPrintCommand = void (*)(Cmd::Id command, const QString& text, const QFont& font, QWidget* window);
// The module's entry point, by this name.
extern "C" void kumorial_run_print_command(Cmd::Id command, const QString& text, const QFont& font,
                                           QWidget* window);
