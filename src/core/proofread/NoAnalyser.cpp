#include "core/proofread/Analyser.h"

namespace Proofread {

// A build without the analyser's library: the rules that need it stay off.
std::unique_ptr<Analyser> openAnalyser(QString* problem)
{
    if (problem)
        *problem = QStringLiteral("libmecab2");
    return nullptr;
}

} // namespace Proofread
