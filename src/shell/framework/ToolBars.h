#pragma once

#include "core/res/CommandIds.h"

#include <QIcon>
#include <QList>
#include <QVector>
#include <functional>

class ActionSet;
class QToolBar;
class QWidget;

// Puts the application's style behind one that makes the icons of the bars' extension
// buttons only when they are shown. Before any window is made.
void deferStyleIcons();

// Makes the icons of the shell library available; idempotent.
void initIconResources();

// The icon of a command's toolbar button: the desktop theme's icon where one fits, else
// our own drawn icon from the resources. Made when first drawn.
QIcon commandIcon(Cmd::Id id);
// The program's own drawn icon of a command, whatever the theme offers.
QIcon ownCommandIcon(Cmd::Id id);

// A toolbar of the toolbar table: the commands' actions with their icons and separators,
// named "ToolBar<id>" so that its layout can be saved and restored.
QToolBar* buildToolBar(ActionSet& actions, int toolbarId, const QString& title, QWidget* parent);

// The program's icon for the window manager, drawn beforehand at the sizes it is given.
QIcon programIcon();

// Runs `then` once, just after `widget` is first painted.
void whenFirstPainted(QWidget* widget, std::function<void()> then);

// The commands of a toolbar, separators left out.
QVector<Cmd::Id> toolbarCommands(int toolbarId);
