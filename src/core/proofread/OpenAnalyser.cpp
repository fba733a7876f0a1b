#include "core/base/Modules.h"
#include "core/proofread/AnalyserModule.h"

// Defined where the analyser is linked into the program (the tests); otherwise the module
// is loaded.
#pragma weak kumorial_open_analyser

namespace Proofread {

std::unique_ptr<Analyser> openAnalyser(QString* problem)
{
    const OpenAnalyser open = Modules::entry(Modules::Analyser, kumorial_open_analyser, problem);
    return open ? std::unique_ptr<Analyser>(open(problem)) : nullptr;
}

} // namespace Proofread
