/*
 * Shows the proofreader's findings as a three-column list of line number, message and surrounding
 * text, and keeps it in step with the proofreader. A findingsChanged signal rebuilds every row
 * through refill, while findingChosen only moves the current row. A click or activation on a row
 * passes that row's index back to the proofreader's goTo, so the row order must match the order of
 * findings(). When the environment variable gives a path, each rebuild and each chosen row
 * rewrites that file with rowTexts().
 */
#include "shell/view/FindingsDock.h"

#include "core/res/Strings.h"
#include "shell/framework/QtEditPane.h"
#include "shell/view/Proofreader.h"

#include <QFile>
#include <QHeaderView>
#include <QSaveFile>
#include <QTextBlock>
#include <QTreeWidget>

namespace {
// Characters of text shown on either side of a finding.
constexpr int Around = 10;

// Takes the finding's line from Around characters before the start to Around after the end,
// clipped to the line, with whitespace simplified and an ellipsis on each cut side. Example: on a
// 40-character line, a span at 20..25 gives 10..35, with ellipses on both sides.
QString textAround(const QTextCursor& span)
{
    const QTextBlock block = span.document()->findBlock(span.selectionStart());
    const QString line = QtEditPane::lineText(block);
    const int start = span.selectionStart() - block.position();
    const int end = span.selectionEnd() - block.position();
    const int from = std::max(0, start - Around);
    const int to = std::min(int(line.size()), end + Around);
    QString text = line.mid(from, to - from).simplified();
    if (from > 0)
        text.prepend(u'…');
    if (to < line.size())
        text.append(u'…');
    return text;
}
} // namespace

FindingsDock::FindingsDock(Proofreader& p, QWidget* parent)
    : QDockWidget(resString(Str::FindingsTitle), parent), proofreader(p), rows(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("FindingsDock"));
    rows->setColumnCount(3);
    rows->setHeaderLabels(
        {resString(Str::FindingsLine), resString(Str::FindingsMessage), resString(Str::FindingsContext)});
    rows->setRootIsDecorated(false);
    rows->setUniformRowHeights(true);
    rows->setSelectionMode(QAbstractItemView::SingleSelection);
    rows->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setWidget(rows);
    dumpPath = qEnvironmentVariable("KUMORIAL_FINDINGS_DUMP");
    connect(&proofreader, &Proofreader::findingsChanged, this, &FindingsDock::refill);
    connect(&proofreader, &Proofreader::findingChosen, this, [this](int row) {
        // Blocking keeps the programmatic selection from emitting the list's own signals.
        const QSignalBlocker quiet(rows);
        rows->setCurrentItem(rows->topLevelItem(row));
        dump();
    });
    connect(rows, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { choose(rows->indexOfTopLevelItem(item)); });
    connect(rows, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { choose(rows->indexOfTopLevelItem(item)); });
    refill();
}

void FindingsDock::refill()
{
    const QSignalBlocker quiet(rows);
    rows->clear();
    QList<QTreeWidgetItem*> items;
    for (const Proofreader::Place& p : proofreader.findings()) {
        // Block numbers count from zero, so one is added to get the line number shown.
        const int line = p.span.document()->findBlock(p.span.selectionStart()).blockNumber() + 1;
        auto* item = new QTreeWidgetItem({QString::number(line), p.finding.message, textAround(p.span)});
        item->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(1, p.finding.message);
        items.append(item);
    }
    rows->addTopLevelItems(items);
    dump();
}

void FindingsDock::choose(int row)
{
    proofreader.goTo(row);
}

QStringList FindingsDock::rowTexts() const
{
    QStringList texts;
    for (int i = 0; i < rows->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = rows->topLevelItem(i);
        texts.append((item == rows->currentItem() ? u"> "_qs : u"  "_qs) + item->text(0) + u'\t' +
                     item->text(1) + u'\t' + item->text(2));
    }
    return texts;
}

void FindingsDock::dump() const
{
    if (dumpPath.isEmpty())
        return;
    // QSaveFile writes to a temporary file and commit replaces the target whole, so the file never
    // holds half a list; if open fails, the old file stays.
    QSaveFile file(dumpPath);
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (const QString& row : rowTexts())
        file.write(row.toUtf8() + '\n');
    file.commit();
}
