#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace Proofread {

class LineCheck;
class EntryCheck;

// How a rule reads words: not at all, when the analyser is there, or only with it (without
// the analyser such a rule is off).
enum class Words { None, WhenThere, Needed };

// One rule of the checker, listed once in ruleTable(), as the formats are in the format
// table. A rule looks at each line, and a rule that weighs the whole entry folds over what
// it kept of each line.
struct RuleInfo {
    const char16_t* id;
    // The string-table ID of the rule's one-line name, for lists and the settings.
    int nameString;
    bool onByDefault;
    // 0 when the rule takes no threshold; else its default and the string-table ID of its
    // label in the settings.
    int defaultThreshold;
    int thresholdString;
    Words words;
    void (*line)(LineCheck&);
    void (*fold)(EntryCheck&) = nullptr;

    bool needsAnalyser() const { return words == Words::Needed; }
};

const QList<RuleInfo>& ruleTable();
const RuleInfo* findRule(QStringView id);

// The rules a run applies, with their thresholds.
struct RuleChoice {
    struct Entry {
        QString id;
        bool on = false;
        int threshold = 0;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    QList<Entry> entries; // in table order, one per rule

    static RuleChoice defaults();
    bool isOn(QStringView id) const;
    int threshold(QStringView id) const;
    void set(QStringView id, bool on);
    void setThreshold(QStringView id, int value);
    // The IDs switched on that need the analyser.
    QStringList needingAnalyser() const;
    // Whether a rule switched on reads words, needing the analyser or not.
    bool readsWords() const;
    friend bool operator==(const RuleChoice&, const RuleChoice&) = default;
};

} // namespace Proofread
