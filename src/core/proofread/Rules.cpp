#include "core/proofread/Rules.h"

#include "core/res/Strings.h"

namespace Proofread {

const QList<RuleInfo>& ruleTable()
{
    // ID, on by default, threshold, needs the analyser, name.
    static const QList<RuleInfo> table = {
        {u"ra-nuki", true, 0, true, Str::RuleNameRaNuki},
        {u"doubled-particle", true, 0, true, Str::RuleNameDoubledParticle},
        {u"mixed-style", true, 0, true, Str::RuleNameMixedStyle},
        {u"long-sentence", true, 100, false, Str::RuleNameLongSentence},
        {u"too-many-commas", true, 3, true, Str::RuleNameTooManyCommas},
        {u"halfwidth-kana", true, 0, false, Str::RuleNameHalfwidthKana},
        {u"double-negative", true, 0, true, Str::RuleNameDoubleNegative},
        {u"repeated-word", true, 0, true, Str::RuleNameRepeatedWord},
        {u"mixed-width-digits", true, 0, false, Str::RuleNameMixedWidthDigits},
        {u"exclamation", false, 0, false, Str::RuleNameExclamation},
        {u"doubled-conjunction", true, 0, false, Str::RuleNameDoubledConjunction},
        {u"doubled-ga", true, 0, true, Str::RuleNameDoubledGa},
        {u"kanji-run", true, 10, false, Str::RuleNameKanjiRun},
        {u"decomposed-kana", true, 0, false, Str::RuleNameDecomposedKana},
        {u"invisible-space", true, 0, false, Str::RuleNameInvisibleSpace},
        {u"control-character", true, 0, false, Str::RuleNameControlCharacter},
        {u"kangxi-radical", true, 0, false, Str::RuleNameKangxiRadical},
        {u"misuse", true, 0, false, Str::RuleNameMisuse},
        {u"redundant", true, 0, false, Str::RuleNameRedundant},
        {u"unmatched-bracket", true, 0, false, Str::RuleNameUnmatchedBracket},
        {u"stray-latin", true, 0, false, Str::RuleNameStrayLatin},
        {u"weak-phrase", false, 0, true, Str::RuleNameWeakPhrase},
        {u"unencodable", true, 0, false, Str::RuleNameUnencodable},
    };
    return table;
}

const RuleInfo* findRule(QStringView id)
{
    for (const RuleInfo& rule : ruleTable())
        if (id == QStringView(rule.id))
            return &rule;
    return nullptr;
}

RuleChoice RuleChoice::defaults()
{
    RuleChoice choice;
    for (const RuleInfo& rule : ruleTable())
        choice.entries.append({QString::fromUtf16(rule.id), rule.onByDefault, rule.defaultThreshold});
    return choice;
}

bool RuleChoice::isOn(QStringView id) const
{
    for (const Entry& entry : entries)
        if (entry.id == id)
            return entry.on;
    return false;
}

int RuleChoice::threshold(QStringView id) const
{
    for (const Entry& entry : entries)
        if (entry.id == id)
            return entry.threshold;
    return 0;
}

void RuleChoice::set(QStringView id, bool on)
{
    for (Entry& entry : entries)
        if (entry.id == id)
            entry.on = on;
}

void RuleChoice::setThreshold(QStringView id, int value)
{
    for (Entry& entry : entries)
        if (entry.id == id)
            entry.threshold = value;
}

QStringList RuleChoice::needingAnalyser() const
{
    QStringList ids;
    for (const Entry& entry : entries)
        if (entry.on)
            if (const RuleInfo* rule = findRule(entry.id); rule && rule->needsAnalyser)
                ids.append(entry.id);
    return ids;
}

QStringList RuleChoice::planned() const
{
    QStringList ids;
    for (const Entry& entry : entries)
        if (entry.on)
            if (const RuleInfo* rule = findRule(entry.id); rule && rule->planned)
                ids.append(entry.id);
    return ids;
}

} // namespace Proofread
