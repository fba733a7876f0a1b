/*
 * Declares every rule's line and fold functions, lists them once in a table built on first use,
 * and derives the default RuleChoice from that table. RuleChoice works on its own entries by ID
 * with linear scans, so an unknown ID reads as off with threshold 0, and the setters ignore it.
 * needingAnalyser() and readsWords() join the entries switched on back to their table rows through
 * findRule().
 */
#include "core/proofread/Rules.h"

#include "core/res/Strings.h"

namespace Proofread {

// Each rule's functions, beside its row.
namespace Rule {
void raNuki(LineCheck&);
void doubledParticle(LineCheck&);
void styleVotes(LineCheck&);
void mixedStyle(EntryCheck&);
void longSentence(LineCheck&);
void tooManyCommas(LineCheck&);
void halfwidthKana(LineCheck&);
void doubleNegative(LineCheck&);
void repeatedWord(LineCheck&);
void digitWidths(LineCheck&);
void mixedWidthDigits(EntryCheck&);
void exclamation(LineCheck&);
void sentenceStarts(LineCheck&);
void doubledConjunction(EntryCheck&);
void doubledGa(LineCheck&);
void kanjiRun(LineCheck&);
void decomposedKana(LineCheck&);
void invisibleSpace(LineCheck&);
void controlCharacter(LineCheck&);
void kangxiRadical(LineCheck&);
void misuse(LineCheck&);
void redundant(LineCheck&);
void unmatchedBracket(LineCheck&);
void strayLatin(LineCheck&);
void weakPhrase(LineCheck&);
void unencodable(LineCheck&);
void kotoGaDekiru(LineCheck&);
void spellingVariants(LineCheck&);
void spellingVariant(EntryCheck&);
void dictionary(LineCheck&);
} // namespace Rule

// The table is a function-local static, built once on the first call and shared afterwards. Rows
// without a threshold carry 0 for its label as well. Rows without a fold leave it at its nullptr
// default, while mixed-style, mixed-width-digits, doubled-conjunction and spelling-variant pair a
// line function with a fold.
const QList<RuleInfo>& ruleTable()
{
    using W = Words;
    // ID, name, on by default, threshold and its label, words, the line's check, the entry's fold.
    static const QList<RuleInfo> table = {
        {u"ra-nuki", Str::RuleNameRaNuki, true, 0, 0, W::Needed, Rule::raNuki},
        {u"doubled-particle", Str::RuleNameDoubledParticle, true, 0, 0, W::Needed, Rule::doubledParticle},
        {u"mixed-style", Str::RuleNameMixedStyle, true, 0, 0, W::Needed, Rule::styleVotes, Rule::mixedStyle},
        {u"long-sentence", Str::RuleNameLongSentence, true, 100, Str::ThresholdLongSentence, W::None,
         Rule::longSentence},
        {u"too-many-commas", Str::RuleNameTooManyCommas, true, 3, Str::ThresholdTooManyCommas, W::Needed,
         Rule::tooManyCommas},
        {u"halfwidth-kana", Str::RuleNameHalfwidthKana, true, 0, 0, W::None, Rule::halfwidthKana},
        {u"double-negative", Str::RuleNameDoubleNegative, true, 0, 0, W::Needed, Rule::doubleNegative},
        {u"repeated-word", Str::RuleNameRepeatedWord, true, 0, 0, W::Needed, Rule::repeatedWord},
        {u"mixed-width-digits", Str::RuleNameMixedWidthDigits, true, 0, 0, W::None, Rule::digitWidths,
         Rule::mixedWidthDigits},
        {u"exclamation", Str::RuleNameExclamation, false, 0, 0, W::None, Rule::exclamation},
        {u"doubled-conjunction", Str::RuleNameDoubledConjunction, true, 0, 0, W::None, Rule::sentenceStarts,
         Rule::doubledConjunction},
        {u"doubled-ga", Str::RuleNameDoubledGa, true, 0, 0, W::Needed, Rule::doubledGa},
        {u"kanji-run", Str::RuleNameKanjiRun, true, 10, Str::ThresholdKanjiRun, W::None, Rule::kanjiRun},
        {u"decomposed-kana", Str::RuleNameDecomposedKana, true, 0, 0, W::None, Rule::decomposedKana},
        {u"invisible-space", Str::RuleNameInvisibleSpace, true, 0, 0, W::None, Rule::invisibleSpace},
        {u"control-character", Str::RuleNameControlCharacter, true, 0, 0, W::None, Rule::controlCharacter},
        {u"kangxi-radical", Str::RuleNameKangxiRadical, true, 0, 0, W::None, Rule::kangxiRadical},
        {u"misuse", Str::RuleNameMisuse, true, 0, 0, W::None, Rule::misuse},
        {u"redundant", Str::RuleNameRedundant, true, 0, 0, W::None, Rule::redundant},
        {u"unmatched-bracket", Str::RuleNameUnmatchedBracket, true, 0, 0, W::None, Rule::unmatchedBracket},
        {u"stray-latin", Str::RuleNameStrayLatin, true, 0, 0, W::None, Rule::strayLatin},
        {u"weak-phrase", Str::RuleNameWeakPhrase, false, 0, 0, W::Needed, Rule::weakPhrase},
        {u"unencodable", Str::RuleNameUnencodable, true, 0, 0, W::None, Rule::unencodable},
        {u"koto-ga-dekiru", Str::RuleNameKotoGaDekiru, false, 0, 0, W::WhenThere, Rule::kotoGaDekiru},
        {u"spelling-variant", Str::RuleNameSpellingVariant, true, 0, 0, W::WhenThere, Rule::spellingVariants,
         Rule::spellingVariant},
        {u"dictionary", Str::RuleNameDictionary, true, 0, 0, W::WhenThere, Rule::dictionary},
    };
    // The reference stays valid for the rest of the program, since it points to the static table.
    return table;
}

// The scan returns the first row whose ID matches, or null for an ID not in the table.
const RuleInfo* findRule(QStringView id)
{
    for (const RuleInfo& rule : ruleTable())
        if (id == QStringView(rule.id))
            return &rule;
    return nullptr;
}

// Gives one entry per row in table order, copying the UTF-16 ID into a QString along with the
// row's default on flag and threshold.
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

// An unknown ID gives 0, the same value a rule without a threshold gives, so the two cases look
// alike to a caller.
int RuleChoice::threshold(QStringView id) const
{
    for (const Entry& entry : entries)
        if (entry.id == id)
            return entry.threshold;
    return 0;
}

// The loop does not stop at the first match, so every entry with that ID is updated; an unknown ID
// changes nothing.
void RuleChoice::set(QStringView id, bool on)
{
    for (Entry& entry : entries)
        if (entry.id == id)
            entry.on = on;
}

// The value is stored as given, with no check; loadRuleChoice raises values below 1 only when
// reading.
void RuleChoice::setThreshold(QStringView id, int value)
{
    for (Entry& entry : entries)
        if (entry.id == id)
            entry.threshold = value;
}

// An ID is listed only if it is on and its table row is Words::Needed; entries whose ID is not in
// the table are skipped. With the defaults, weak-phrase is left out because it starts off.
QStringList RuleChoice::needingAnalyser() const
{
    QStringList ids;
    for (const Entry& entry : entries)
        if (entry.on)
            if (const RuleInfo* rule = findRule(entry.id); rule && rule->needsAnalyser())
                ids.append(entry.id);
    return ids;
}

// Both WhenThere and Needed count here. With only dictionary on, this returns true while
// needingAnalyser() is empty.
bool RuleChoice::readsWords() const
{
    for (const Entry& entry : entries)
        if (entry.on)
            if (const RuleInfo* rule = findRule(entry.id); rule && rule->words != Words::None)
                return true;
    return false;
}

} // namespace Proofread
