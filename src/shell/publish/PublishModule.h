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

using MakePublisher = PublishController* (*)(const PublisherParts& parts);

// The module's entry point, by this name.
extern "C" PublishController* kumorial_make_publisher(const PublisherParts& parts);
