#pragma once

#include "core/proofread/Rules.h"
#include "shell/dialogs/DialogBuilder.h"

#include <QObject>
#include <functional>

class CommandMap;
class ProfileStore;
class QLineEdit;
class QListWidget;

// Chooses the proofreading rules and their thresholds. Without the analyser the rules that
// read words are shown greyed out, and a note names what to install; their choice is kept.
class CProofreadDlg : public TemplateDialog {
    Q_OBJECT
public:
    // `analyserProblem` is empty when the analyser opens, else what is missing.
    CProofreadDlg(const Proofread::RuleChoice& choice, const QString& analyserProblem,
                  QWidget* parent = nullptr);

    // The choice as shown; after OK, as the writer left it.
    Proofread::RuleChoice choice;

    QListWidget* ruleList() const;
    // The threshold edit of a rule that takes one, else nullptr.
    QLineEdit* thresholdEdit(QStringView ruleId) const;

    void accept() override;

protected:
    void initDialog() override;

private:
    QString analyserProblem;
};

// The settings command: opens the dialog on the settings as they stand in the file and
// writes back only what the writer changed there, so that another running copy's changes stay.
class ProofreadSettingsController : public QObject {
    Q_OBJECT
public:
    ProofreadSettingsController(ProfileStore& settings, QWidget* window);
    void registerCommands(CommandMap& map);
    void EditSettings();

    // What is missing for the analyser, empty when it opens. Tests put in their own.
    std::function<QString()> analyserProblem;

Q_SIGNALS:
    // The rule choice in the settings file changed through the dialog.
    void ruleChoiceChanged();

private:
    ProfileStore& store;
    QWidget* window;
};
