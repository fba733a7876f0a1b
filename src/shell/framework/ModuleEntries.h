#pragma once

#include "core/res/CommandIds.h"
#include "core/view/BlogSyntax.h"

#include <functional>

class CommandMap;
class EditPane;
class FileCommands;
class ProfileStore;
class QFont;
class QStatusBar;
class QString;
class QWidget;
struct FormatTable;

// What the program and its modules (core/base/Modules.h) hand each other: declared below
// both, so that no code of the program includes a module's own classes.

// The blog commands, as the window holds them.
class Publisher {
public:
    virtual ~Publisher() = default;
    // Asked before the window closes; false keeps it open.
    virtual bool mayClose() = 0;
};

// What the blog commands are made from.
struct PublisherParts {
    ProfileStore& settings;
    FileCommands& files;
    EditPane& pane;
    QStatusBar& bar;
    QWidget* window;
    const FormatTable* formats;
    // Where the blog commands are registered.
    CommandMap& commands;
    // Told how the blog being written for reads a post (the preview follows it).
    std::function<void(BlogSyntax)> syntaxKnown = {};
};

// The publishing module's entry point: the blog commands, owned by the caller.
using MakePublisher = Publisher* (*)(const PublisherParts& parts);
extern "C" Publisher* kumorial_make_publisher(const PublisherParts& parts);

// The printing module's entry point: the print, print-at-once and preview commands, each on
// the pane's text in the pane's font.
using RunPrintCommand = void (*)(Cmd::Id command, const QString& text, const QFont& font, QWidget* window);
extern "C" void kumorial_run_print_command(Cmd::Id command, const QString& text, const QFont& font,
                                           QWidget* window);
