#include "shell/publish/PublishModule.h"

#include "shell/publish/PublishController.h"

extern "C" QObject* kumorial_make_publisher(const PublisherParts& parts, PublishController*& made)
{
    auto* controller =
        new PublishController(parts.settings, parts.files, parts.pane, parts.bar, parts.window);
    controller->formats = parts.formats;
    controller->registerCommands(parts.commands);
    made = controller;
    return controller;
}
