#include "shell/dialogs/CProofreadDlg.h"

#include "core/proofread/Analyser.h"
#include "core/proofread/RuleSettings.h"
#include "core/res/CommandIds.h"
#include "core/res/ControlIds.h"
#include "core/res/Strings.h"
#include "core/settings/SettingsSession.h"
#include "shell/framework/CommandRouter.h"

#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace {
using Proofread::RuleChoice;
using Proofread::RuleInfo;

struct ThresholdControl {
    const char16_t* rule;
    int control;
};
constexpr ThresholdControl thresholdControls[] = {
    {u"long-sentence", ControlIds::ProofreadLongSentence},
    {u"too-many-commas", ControlIds::ProofreadCommas},
    {u"kanji-run", ControlIds::ProofreadKanjiRun},
};

constexpr int MaxThreshold = 9999;
} // namespace

CProofreadDlg::CProofreadDlg(const RuleChoice& choice, const QString& analyserProblem, QWidget* parent)
    : TemplateDialog(DialogTemplates::ProofreadSettings, parent), choice(choice),
      analyserProblem(analyserProblem)
{
    for (const ThresholdControl& t : thresholdControls)
        controlAs<QLineEdit>(t.control)->setValidator(new QIntValidator(1, MaxThreshold, this));
}

QListWidget* CProofreadDlg::ruleList() const
{
    return controlAs<QListWidget>(ControlIds::ProofreadRuleList);
}

QLineEdit* CProofreadDlg::thresholdEdit(QStringView ruleId) const
{
    for (const ThresholdControl& t : thresholdControls)
        if (ruleId == QStringView(t.rule))
            return controlAs<QLineEdit>(t.control);
    return nullptr;
}

void CProofreadDlg::initDialog()
{
    const bool analyser = analyserProblem.isEmpty();
    QListWidget* list = ruleList();
    list->clear();
    for (const RuleInfo& rule : Proofread::ruleTable()) {
        const QString id = QString::fromUtf16(rule.id);
        const bool usable = analyser || !rule.needsAnalyser();
        auto* item =
            new QListWidgetItem(resString(usable ? Str::ProofreadRuleItem : Str::ProofreadRuleUnavailable)
                                    .arg(resString(rule.nameString), id),
                                list);
        item->setData(Qt::UserRole, id);
        item->setFlags(usable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable
                              : Qt::ItemIsUserCheckable);
        item->setCheckState(choice.isOn(id) ? Qt::Checked : Qt::Unchecked);
        if (QLineEdit* edit = thresholdEdit(id)) {
            edit->setText(QString::number(choice.threshold(id)));
            edit->setEnabled(usable);
        }
    }
    auto* note = controlAs<QLabel>(ControlIds::ProofreadAnalyserNote);
    note->setText(analyser ? QString() : resString(Str::ProofreadNoAnalyser).arg(analyserProblem));
    note->setVisible(!analyser);
}

void CProofreadDlg::accept()
{
    QListWidget* list = ruleList();
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        // A rule the writer cannot use here keeps its choice for the runs that can.
        if (item->flags() & Qt::ItemIsEnabled)
            choice.set(item->data(Qt::UserRole).toString(), item->checkState() == Qt::Checked);
    }
    for (const ThresholdControl& t : thresholdControls) {
        const QLineEdit* edit = controlAs<QLineEdit>(t.control);
        bool ok = false;
        const int value = edit->text().toInt(&ok);
        // An emptied or out-of-range field keeps the value it had.
        if (edit->isEnabled() && ok && value >= 1 && value <= MaxThreshold)
            choice.setThreshold(t.rule, value);
    }
    TemplateDialog::accept();
}

ProofreadSettingsController::ProofreadSettingsController(ProfileStore& settings, QWidget* window)
    : store(settings), window(window)
{
    analyserProblem = [] {
        QString problem;
        return Proofread::openAnalyser(&problem) ? QString() : problem;
    };
}

void ProofreadSettingsController::registerCommands(CommandMap& map)
{
    map.on(Cmd::ProofreadSettings, [this] { EditSettings(); });
}

void ProofreadSettingsController::EditSettings()
{
    // Read as the file stands now: the save writes only the keys this dialog changed.
    SettingsSession session(store);
    const RuleChoice before = Proofread::loadRuleChoice(session);
    CProofreadDlg dialog(before, analyserProblem ? analyserProblem() : QString(), window);
    if (dialog.exec() != QDialog::Accepted || dialog.choice == before)
        return;
    Proofread::saveRuleChoice(session, dialog.choice);
    Q_EMIT ruleChoiceChanged();
}
