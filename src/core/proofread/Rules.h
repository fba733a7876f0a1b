#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace Proofread {

// One rule of the checker, listed once in ruleTable(), as the formats are in the format table.
struct RuleInfo {
    const char16_t* id;
    bool onByDefault;
    // 0 when the rule takes no threshold.
    int defaultThreshold;
    // Rules that read words need the morphological analyser; without it they are off.
    bool needsAnalyser;
    // The string-table ID of the rule's one-line name, for lists and the settings.
    int nameString;
    // Listed for its ID and settings before its check is written; never applied.
    bool planned = false;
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
    // The IDs switched on whose check is not written yet.
    QStringList planned() const;
    friend bool operator==(const RuleChoice&, const RuleChoice&) = default;
};

} // namespace Proofread
