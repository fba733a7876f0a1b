#include "shell/view/CKumorialView.h"

#include "core/base/Modules.h"
#include "shell/framework/QtEditPane.h"
#include "shell/view/PrintModule.h"

// Defined where printing is linked into the program (the tests); otherwise the module is
// loaded.
#pragma weak kumorial_run_print_command

void CKumorialView::registerPrintCommands()
{
    for (const Cmd::Id id : {Cmd::FilePrint, Cmd::FilePrintDirect, Cmd::FilePrintPreview}) {
        commandMap.on(id, [this, id] {
            static RunPrintCommand run = kumorial_run_print_command;
            QString problem;
            if (!run)
                run = reinterpret_cast<RunPrintCommand>(
                    Modules::resolve("print", "kumorial_run_print_command", &problem));
            if (!run) {
                qWarning("kumorial: printing cannot be loaded: %s", qUtf8Printable(problem));
                return;
            }
            // The text is taken now: the dialogs are modal, and the pane's text cannot change under them.
            run(id, pane->pane().text(), pane->font(), pane->window());
        });
    }
}
