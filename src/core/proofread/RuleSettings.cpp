/*
 * Loads and saves the rule choice in the proofread section, starting from RuleChoice::defaults()
 * so any rule the file lacks keeps its table values.
 */
#include "core/proofread/RuleSettings.h"

#include "core/res/Strings.h"
#include "core/settings/SettingsSession.h"

namespace Proofread {
namespace {
// The threshold key for "long-sentence" is "long-sentenceThreshold".
QString thresholdKey(const QString& id)
{
    return id + QStringLiteral("Threshold");
}
} // namespace

RuleChoice loadRuleChoice(SettingsSession& settings)
{
    const QString section = resString(Str::SectionProofread);
    RuleChoice choice = RuleChoice::defaults();
    for (RuleChoice::Entry& entry : choice.entries) {
        // Only a stored 1 turns a rule on; any other number turns it off.
        entry.on = settings.readInt(section, entry.id, entry.on ? 1 : 0) == 1;
        // Only rules with a default threshold read one, and a stored 0 or a negative number is
        // raised to 1.
        if (entry.threshold > 0)
            entry.threshold = std::max(1, settings.readInt(section, thresholdKey(entry.id), entry.threshold));
    }
    return choice;
}

void saveRuleChoice(SettingsSession& settings, const RuleChoice& choice)
{
    const QString section = resString(Str::SectionProofread);
    for (const RuleChoice::Entry& entry : choice.entries) {
        // Leave is passed for both keys, so per the header a key the file lacks stays out until
        // the writer changes it.
        settings.writeInt(section, entry.id, entry.on ? 1 : 0, SettingsSession::IfMissing::Leave);
        if (entry.threshold > 0)
            settings.writeInt(section, thresholdKey(entry.id), entry.threshold,
                              SettingsSession::IfMissing::Leave);
    }
}

} // namespace Proofread
