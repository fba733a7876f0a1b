#pragma once

#include "core/proofread/Dictionary.h"
#include "core/proofread/Rules.h"
#include "shell/dialogs/DialogBuilder.h"

#include <QObject>
#include <functional>
#include <optional>

class CommandMap;
class ProfileStore;
class QLineEdit;
class QListWidget;
class QTableWidget;

// Chooses the proofreading rules and their thresholds, and edits the writer's dictionary of
// preferred spellings. Without the analyser the rules that read words are shown greyed out,
// and a note names what to install; their choice is kept.
class CProofreadDlg : public TemplateDialog {
    Q_OBJECT
public:
    // `analyserProblem` is empty when the analyser opens, else what is missing. A dictionary
    // that could not be read is shown as nothing and cannot be changed.
    CProofreadDlg(const Proofread::RuleChoice& choice, const QList<Proofread::DictionaryEntry>& entries,
                  bool dictionaryEditable, const QString& analyserProblem, QWidget* parent = nullptr);

    // The choice and the dictionary as shown; after OK, as the writer left them.
    Proofread::RuleChoice choice;
    QList<Proofread::DictionaryEntry> dictionary;

    QListWidget* ruleList() const;
    // The threshold edit of a rule that takes one, else nullptr.
    QLineEdit* thresholdEdit(QStringView ruleId) const;
    QTableWidget* dictionaryTable() const;
    // Reads a prh file into the table; a faulty file is told and changes nothing.
    void importFile(const QString& path);

    // Asks which file to import; tests put in their own.
    std::function<std::optional<QString>()> chooseFile;

    void accept() override;

protected:
    void initDialog() override;

private:
    void addRow(const Proofread::DictionaryEntry& entry);

    QString analyserProblem;
    bool dictionaryEditable;
    QList<std::pair<QString, QLineEdit*>> thresholds;
};

// The settings command and the import command: the dialog opens on the settings and the
// dictionary as they stand in their files, and OK writes back only what the writer changed
// there, so that another running copy's changes stay.
class ProofreadSettingsController : public QObject {
    Q_OBJECT
public:
    ProofreadSettingsController(ProfileStore& settings, QWidget* window);
    void registerCommands(CommandMap& map);
    void EditSettings();
    // Adds a prh file's entries to the dictionary beside the settings.
    void ImportDictionary();

    // What is missing for the analyser, empty when it opens. Tests put in their own.
    std::function<QString()> analyserProblem;
    // Asks which dictionary to import; tests put in their own.
    std::function<std::optional<QString>()> chooseFile;

Q_SIGNALS:
    // The rules or the dictionary in their files changed through this controller.
    void ruleChoiceChanged();

private:
    QString dictionaryPath() const;

    ProfileStore& store;
    QWidget* window;
};
