#include "core/base/Modules.h"
#include "core/proofread/AnalyserModule.h"

// Defined where the analyser is linked into the program (the tests); otherwise the module
// is loaded.
#pragma weak kumorial_open_analyser

namespace Proofread {

std::unique_ptr<Analyser> openAnalyser(QString* problem)
{
    OpenAnalyser open = kumorial_open_analyser;
    QString loadProblem;
    if (!open)
        open =
            reinterpret_cast<OpenAnalyser>(Modules::resolve("mecab", "kumorial_open_analyser", &loadProblem));
    if (!open) {
        // The module cannot load without the library it is built on.
        if (problem)
            *problem = QStringLiteral("libmecab2");
        return nullptr;
    }
    return std::unique_ptr<Analyser>(open(problem));
}

} // namespace Proofread
