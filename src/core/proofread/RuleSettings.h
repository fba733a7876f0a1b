#pragma once

#include "core/proofread/Rules.h"

class SettingsSession;

namespace Proofread {

// The rule choice in a section of its own: "<id>" is 1 or 0, "<id>Threshold" a number.
// Keys a file lacks stay out of it until the writer changes them.
RuleChoice loadRuleChoice(SettingsSession& settings);
void saveRuleChoice(SettingsSession& settings, const RuleChoice& choice);

} // namespace Proofread
