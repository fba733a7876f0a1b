#include "shell/view/CKumorialView.h"

#include "core/base/Modules.h"
#include "core/base/Prompts.h"
#include "shell/framework/ModuleEntries.h"
#include "shell/framework/QtEditPane.h"

// Defined where printing is linked into the program (the tests); otherwise the module is
// loaded.
#pragma weak kumorial_run_print_command

void CKumorialView::registerPrintCommands()
{
    for (const Cmd::Id id : {Cmd::FilePrint, Cmd::FilePrintDirect, Cmd::FilePrintPreview}) {
        commandMap.on(id, [this, id] {
            QString problem;
            const RunPrintCommand run = Modules::entry(Modules::Print, kumorial_run_print_command, &problem);
            if (!run) {
                prompts.messageBox(problem, Prompts::Buttons::Ok);
                return;
            }
            // The text is taken now: the dialogs are modal, and the pane's text cannot change under them.
            run(id, pane->pane().text(), pane->font(), pane->window());
        });
    }
}
