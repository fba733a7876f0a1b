#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace Proofread {

class Analyser;
using AnalyserOpener = std::function<std::unique_ptr<Analyser>()>;

// `kumorial --check [--format=text|json] [--rules=LIST] [--dictionary=FILE]... FILE...`:
// checks the files, writes the findings to `out` (UTF-8) and anything wrong to `err`, and
// returns 0 when there is no finding, 1 when there are findings, 2 on an error. The rules
// come from --rules, or else from the settings file at `settingsPath`, or else from their
// defaults; the dictionaries named stand in for the one beside the settings file. The
// analyser is opened only when a chosen rule reads words, by `open` when given.
int runCheckCommand(const QStringList& arguments, const QString& settingsPath, QByteArray& out,
                    QByteArray& err, const AnalyserOpener& open = {});

} // namespace Proofread
