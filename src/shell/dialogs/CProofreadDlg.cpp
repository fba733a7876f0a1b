/*
 * Implements the proofreading settings dialog and the controller that opens it or imports a
 * dictionary straight into the stored file. The controller reads the rule choice and the
 * dictionary file, hands copies to CProofreadDlg, and after OK writes back only what differs from
 * what it read, merging the dictionary with the file as it stands by then. The dialog fills its
 * rule list, threshold edits and table in initDialog, and its accept checks the table before
 * copying everything into its public fields. Both routes report problems through tell, and they
 * emit ruleChoiceChanged only when a file changed.
 */
#include "shell/dialogs/CProofreadDlg.h"

#include "core/proofread/Analyser.h"
#include "core/proofread/RuleSettings.h"
#include "core/res/CommandIds.h"
#include "core/res/ControlIds.h"
#include "core/res/Strings.h"
#include "core/settings/ProfileStore.h"
#include "core/settings/SettingsSession.h"
#include "shell/framework/CommandRouter.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>

namespace {
using Proofread::DictionaryEntry;
using Proofread::RuleChoice;
using Proofread::RuleInfo;

// Upper bound for a threshold, shared by the edit validator and the range check in accept; the
// lower bound is 1 in both places.
constexpr int MaxThreshold = 9999;
// Column indexes of the dictionary table, in the order addRow fills them.
enum Column { Wrong, Right, Note };

// Shows a message box under the application title in plain text, so a file's error message or path
// is never read as rich text.
void tell(QWidget* parent, const QString& text, QMessageBox::Icon icon = QMessageBox::Warning)
{
    QMessageBox box(icon, resString(Str::AppTitle), text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// Asks for one existing file with Qt's own file dialog, its filters split from one resource string
// at ";;"; returns nothing on cancel or when no file is selected.
std::optional<QString> askForDictionary(QWidget* parent)
{
    QFileDialog dialog(parent, resString(Str::DictionaryImportCaption));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(resString(Str::DictionaryFileFilter).split(u";;"_qs));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

// A cell's text with surrounding blanks removed; a cell that has no item reads as empty, so
// callers need no null check.
QString cellText(const QTableWidget* table, int row, int column)
{
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text().trimmed() : QString();
}
} // namespace

CProofreadDlg::CProofreadDlg(const RuleChoice& choice, const QList<DictionaryEntry>& entries, bool editable,
                             const QString& analyserProblem, QWidget* parent)
    : TemplateDialog(DialogTemplates::ProofreadSettings, parent), choice(choice), dictionary(entries),
      analyserProblem(analyserProblem), dictionaryEditable(editable)
{
    // The default picker; the import button calls whatever chooseFile holds at click time, so
    // tests can replace it after construction.
    chooseFile = [this] { return askForDictionary(this); };

    // A row for each rule that takes a threshold, in the table's order, where the template
    // keeps room for them.
    QWidget* room = control(ControlIds::ProofreadThresholds);
    // The threshold rows go into a new widget that takes the placeholder's geometry, and the
    // placeholder itself is hidden.
    auto* rows = new QWidget(this);
    rows->setGeometry(room->geometry());
    room->hide();
    auto* grid = new QGridLayout(rows);
    grid->setContentsMargins(0, 0, 0, 0);
    QWidget* previous = ruleList();
    for (const RuleInfo& rule : Proofread::ruleTable()) {
        // A rule without a positive default threshold gets no edit, so thresholdEdit returns
        // nullptr for it.
        if (rule.defaultThreshold <= 0)
            continue;
        auto* edit = new QLineEdit(rows);
        // The validator keeps typed values within 1..MaxThreshold, but the field can still be left
        // empty; accept handles that case.
        edit->setValidator(new QIntValidator(1, MaxThreshold, edit));
        edit->setMaximumWidth(baseUnits().width() * 10);
        auto* label = new QLabel(resString(rule.thresholdString), rows);
        label->setBuddy(edit);
        const int row = grid->rowCount();
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        // Tab moves from the rule list through the threshold edits in rule-table order.
        QWidget::setTabOrder(previous, edit);
        previous = edit;
        // Pairs each rule id with its edit, so initDialog and accept can find the edit by id.
        thresholds.append({QString::fromUtf16(rule.id), edit});
    }
    grid->setColumnStretch(0, 1);

    QTableWidget* table = dictionaryTable();
    table->setColumnWidth(Wrong, baseUnits().width() * 22);
    table->setColumnWidth(Right, baseUnits().width() * 22);
    // A dictionary that could not be read stays locked: the table and its three buttons are
    // disabled.
    table->setEnabled(dictionaryEditable);
    for (int id :
         {ControlIds::ProofreadAddEntry, ControlIds::ProofreadRemoveEntry, ControlIds::ProofreadImport})
        control(id)->setEnabled(dictionaryEditable);
    connect(controlAs<QPushButton>(ControlIds::ProofreadAddEntry), &QPushButton::clicked, this,
            [this, table] {
                // Appends an empty row and opens its Wrong cell for typing at once.
                addRow({});
                table->setCurrentCell(table->rowCount() - 1, Wrong);
                table->editItem(table->item(table->rowCount() - 1, Wrong));
            });
    connect(controlAs<QPushButton>(ControlIds::ProofreadRemoveEntry), &QPushButton::clicked, this, [table] {
        // Collects the rows of every selected range, or the current row when nothing is selected.
        QList<int> chosen;
        for (const QTableWidgetSelectionRange& range : table->selectedRanges())
            for (int row = range.topRow(); row <= range.bottomRow(); ++row)
                chosen.append(row);
        if (chosen.isEmpty() && table->currentRow() >= 0)
            chosen.append(table->currentRow());
        // Removing from the bottom up keeps the remaining indexes valid: with rows 1 and 3 chosen,
        // row 3 goes first and row 1 is still row 1.
        std::sort(chosen.begin(), chosen.end(), std::greater<>());
        for (int row : chosen)
            table->removeRow(row);
    });
    connect(controlAs<QPushButton>(ControlIds::ProofreadImport), &QPushButton::clicked, this, [this] {
        // With no picker, or when the picker is cancelled, nothing is imported.
        if (const std::optional<QString> path = chooseFile ? chooseFile() : std::nullopt)
            importFile(*path);
    });
}

QListWidget* CProofreadDlg::ruleList() const
{
    return controlAs<QListWidget>(ControlIds::ProofreadRuleList);
}

QLineEdit* CProofreadDlg::thresholdEdit(QStringView ruleId) const
{
    // Linear search over the one entry per rule that has a threshold.
    for (const auto& [id, edit] : thresholds)
        if (id == ruleId)
            return edit;
    return nullptr;
}

QTableWidget* CProofreadDlg::dictionaryTable() const
{
    return controlAs<QTableWidget>(ControlIds::ProofreadDictionary);
}

// Each new row gets an item in all three columns.
void CProofreadDlg::addRow(const DictionaryEntry& entry)
{
    QTableWidget* table = dictionaryTable();
    const int row = table->rowCount();
    table->insertRow(row);
    table->setItem(row, Wrong, new QTableWidgetItem(entry.wrong));
    table->setItem(row, Right, new QTableWidgetItem(entry.right));
    table->setItem(row, Note, new QTableWidgetItem(entry.note));
}

void CProofreadDlg::importFile(const QString& path)
{
    // A file that cannot be read is only reported; the table stays as it was.
    const Proofread::DictionaryFile file = Proofread::readDictionaryFile(path);
    if (file.error) {
        tell(this, file.error->message());
        return;
    }
    // The entries as the table shows them now, including unsaved edits, so the merge takes them
    // into account.
    QList<DictionaryEntry> shown;
    const QTableWidget* table = dictionaryTable();
    for (int row = 0; row < table->rowCount(); ++row)
        shown.append({cellText(table, row, Wrong), cellText(table, row, Right), cellText(table, row, Note)});
    int taken = 0;
    // withEntries reports in taken how many file entries were added; only the entries past the
    // shown count become new rows, and rows already in the table are left as they are.
    const QList<DictionaryEntry> all = Proofread::withEntries(shown, file.entries, &taken);
    for (qsizetype i = shown.size(); i < all.size(); ++i)
        addRow(all[i]);
    // The count is reported even when it is 0.
    tell(this, resString(Str::DictionaryImported).arg(taken).arg(QFileInfo(path).fileName()),
         QMessageBox::Information);
}

void CProofreadDlg::initDialog()
{
    // An empty problem text means the analyser opened.
    const bool analyser = analyserProblem.isEmpty();
    QListWidget* list = ruleList();
    list->clear();
    for (const RuleInfo& rule : Proofread::ruleTable()) {
        const QString id = QString::fromUtf16(rule.id);
        // A rule that needs the analyser is unusable without it; rules that do not need it stay
        // usable either way.
        const bool usable = analyser || !rule.needsAnalyser();
        auto* item =
            new QListWidgetItem(resString(usable ? Str::ProofreadRuleItem : Str::ProofreadRuleUnavailable)
                                    .arg(resString(rule.nameString), id),
                                list);
        item->setData(Qt::UserRole, id);
        // An unusable rule loses ItemIsEnabled and ItemIsSelectable: it is greyed out and cannot
        // be toggled, yet it still shows its stored check state, and accept skips it.
        item->setFlags(usable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable
                              : Qt::ItemIsUserCheckable);
        item->setCheckState(choice.isOn(id) ? Qt::Checked : Qt::Unchecked);
        if (QLineEdit* edit = thresholdEdit(id)) {
            // The edit shows the stored threshold and is disabled along with its rule, so accept
            // leaves that value untouched.
            edit->setText(QString::number(choice.threshold(id)));
            edit->setEnabled(usable);
        }
    }
    auto* note = controlAs<QLabel>(ControlIds::ProofreadAnalyserNote);
    note->setText(analyser ? QString() : resString(Str::ProofreadNoAnalyser).arg(analyserProblem));
    note->setVisible(!analyser);
    // Clearing first keeps a repeated initDialog from doubling the rows.
    dictionaryTable()->setRowCount(0);
    for (const DictionaryEntry& entry : std::as_const(dictionary))
        addRow(entry);
}

void CProofreadDlg::accept()
{
    // The dictionary first: a row the program cannot use keeps the dialog open on it.
    QList<DictionaryEntry> entries;
    QTableWidget* table = dictionaryTable();
    // A locked dictionary is not read at all, and the dictionary field keeps the entries passed
    // in.
    for (int row = 0; dictionaryEditable && row < table->rowCount(); ++row) {
        const DictionaryEntry entry{cellText(table, row, Wrong), cellText(table, row, Right),
                                    cellText(table, row, Note)};
        // A row with neither side filled in is dropped silently.
        if (entry.wrong.isEmpty() && entry.right.isEmpty())
            continue;
        QString problem = Proofread::entryProblem(entry);
        // A half-filled row can pass entryProblem and still be unusable: "teh" with an empty right
        // side gets DictionaryNeedsRight.
        if (problem.isEmpty() && (entry.wrong.isEmpty() || entry.right.isEmpty()))
            problem = resString(Str::DictionaryNeedsRight).arg(entry.wrong);
        if (!problem.isEmpty()) {
            // The cursor goes to the Right cell when only that side is missing, and to Wrong
            // otherwise; the dialog stays open, and neither field has changed yet, because nothing
            // is copied until the whole table has passed.
            table->setCurrentCell(row, entry.right.isEmpty() && !entry.wrong.isEmpty() ? Right : Wrong);
            tell(this, problem);
            return;
        }
        entries.append(entry);
    }
    if (dictionaryEditable)
        dictionary = entries;

    QListWidget* list = ruleList();
    // Each item's rule id comes from the UserRole data set in initDialog.
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        // A rule the writer cannot use here keeps its choice for the runs that can.
        if (item->flags() & Qt::ItemIsEnabled)
            choice.set(item->data(Qt::UserRole).toString(), item->checkState() == Qt::Checked);
    }
    for (const auto& [id, edit] : thresholds) {
        bool ok = false;
        const int value = edit->text().toInt(&ok);
        // An emptied or out-of-range field keeps the value it had.
        if (edit->isEnabled() && ok && value >= 1 && value <= MaxThreshold)
            choice.setThreshold(id, value);
    }
    // The base accept reads any bound text fields and closes the dialog with Accepted.
    TemplateDialog::accept();
}

ProofreadSettingsController::ProofreadSettingsController(ProfileStore& settings, QWidget* window)
    : store(settings), window(window)
{
    // Opens the analyser only to learn whether it can be opened; when it cannot, the problem text
    // is returned.
    analyserProblem = [] {
        QString problem;
        return Proofread::openAnalyser(&problem) ? QString() : problem;
    };
    // The picker's parent is the main window, since no dialog is open during a direct import.
    chooseFile = [this] { return askForDictionary(this->window); };
}

void ProofreadSettingsController::registerCommands(CommandMap& map)
{
    map.on(Cmd::ProofreadSettings, [this] { EditSettings(); });
    map.on(Cmd::ImportDictionary, [this] { ImportDictionary(); });
}

QString ProofreadSettingsController::dictionaryPath() const
{
    // The dictionary file sits beside this store's settings file.
    return Proofread::dictionaryPathBeside(store.path());
}

void ProofreadSettingsController::EditSettings()
{
    // Read as the files stand now: the save writes only what this dialog changed.
    SettingsSession session(store);
    // The session reads the settings as they stand now; before is what the dialog's result is
    // compared against.
    const RuleChoice before = Proofread::loadRuleChoice(session);
    const QString path = dictionaryPath();
    // A missing file reads as an empty dictionary, not as an error.
    const Proofread::DictionaryFile stored =
        QFileInfo::exists(path) ? Proofread::readDictionaryFile(path) : Proofread::DictionaryFile{};
    // A faulty stored file is reported, and the dialog then opens with the dictionary locked, so
    // the write below is skipped for it.
    if (stored.error)
        tell(window, resString(Str::DictionaryStoredFaulty).arg(stored.error->message()));
    CProofreadDlg dialog(before, stored.entries, !stored.error,
                         analyserProblem ? analyserProblem() : QString(), window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    bool changed = false;
    // Rules and thresholds are saved only when they differ from what was read.
    if (dialog.choice != before) {
        Proofread::saveRuleChoice(session, dialog.choice);
        changed = true;
    }
    if (!stored.error && dialog.dictionary != stored.entries) {
        // Another copy may have changed the file while the dialog was open.
        const Proofread::DictionaryFile now =
            QFileInfo::exists(path) ? Proofread::readDictionaryFile(path) : Proofread::DictionaryFile{};
        // mergedEntries gets the file as it stands now, the entries the dialog opened with, and
        // the dialog's result, so the write keeps changes made elsewhere in the meantime.
        if (now.error)
            tell(window, resString(Str::DictionaryStoredFaulty).arg(now.error->message()));
        else if (!Proofread::writeDictionaryFile(
                     path, Proofread::mergedEntries(now.entries, stored.entries, dialog.dictionary)))
            tell(window, resString(Str::DictionaryCannotSave).arg(QDir::toNativeSeparators(path)));
        else
            changed = true;
    }
    // One signal covers both a rule change and a dictionary change.
    if (changed)
        Q_EMIT ruleChoiceChanged();
}

void ProofreadSettingsController::ImportDictionary()
{
    // No picker, or a cancelled one, ends the import silently.
    const std::optional<QString> chosen = chooseFile ? chooseFile() : std::nullopt;
    if (!chosen)
        return;
    // The chosen file is checked before the stored one, so a faulty import file causes no write.
    const Proofread::DictionaryFile file = Proofread::readDictionaryFile(*chosen);
    if (file.error) {
        tell(window, file.error->message());
        return;
    }
    const QString path = dictionaryPath();
    const Proofread::DictionaryFile stored =
        QFileInfo::exists(path) ? Proofread::readDictionaryFile(path) : Proofread::DictionaryFile{};
    // A faulty stored dictionary is never overwritten by an import.
    if (stored.error) {
        tell(window, resString(Str::DictionaryStoredFaulty).arg(stored.error->message()));
        return;
    }
    int taken = 0;
    const QList<DictionaryEntry> all = Proofread::withEntries(stored.entries, file.entries, &taken);
    // When taken is 0 there is no write and no signal, but the count is still reported.
    if (taken > 0 && !Proofread::writeDictionaryFile(path, all)) {
        tell(window, resString(Str::DictionaryCannotSave).arg(QDir::toNativeSeparators(path)));
        return;
    }
    tell(window, resString(Str::DictionaryImported).arg(taken).arg(QFileInfo(*chosen).fileName()),
         QMessageBox::Information);
    if (taken > 0)
        Q_EMIT ruleChoiceChanged();
}
