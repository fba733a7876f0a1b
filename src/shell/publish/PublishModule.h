#pragma once

class CommandMap;
class EditPane;
class FileCommands;
class ProfileStore;
class PublishController;
class QStatusBar;
class QWidget;
struct FormatTable;

// What the blog commands are made from. They live in a module of their own, which brings the
// network and the keyring libraries with it, loaded when a blog command is first used.
struct PublisherParts {
    ProfileStore& settings;
    FileCommands& files;
    EditPane& pane;
    QStatusBar& bar;
    QWidget* window;
    const FormatTable* formats;
    // Where the blog commands are registered.
    CommandMap& commands;
};

// Gives the controller as the object that owns it and, in `made`, as itself: the program
// holds it as a QObject, because the controller's type information lives in the module.
class QObject;
using MakePublisher = QObject* (*)(const PublisherParts& parts, PublishController*& made);

// The module's entry point, by this name.
extern "C" QObject* kumorial_make_publisher(const PublisherParts& parts, PublishController*& made);
