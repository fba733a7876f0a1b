/*
 * Builds the publish controller from the parts it is given, passes on the format table and the
 * syntaxKnown value, and registers its commands.
 */
#include "shell/framework/ModuleEntries.h"
#include "shell/publish/PublishController.h"

extern "C" Publisher* kumorial_make_publisher(const PublisherParts& parts)
{
    auto* controller =
        new PublishController(parts.settings, parts.files, parts.pane, parts.bar, parts.window);
    controller->formats = parts.formats;
    controller->syntaxKnown = parts.syntaxKnown;
    controller->registerCommands(parts.commands);
    return controller;
}
