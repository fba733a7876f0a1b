/*
 * Keeps a one-line count display up to date as the text and selection change. Edits and selection
 * moves restart one single-shot timer of Delay, so a burst of keystrokes leads to a single update.
 * contentsChanged tells the line table which lines an edit replaced. update then takes the
 * whole-text counts from that table and counts any selection again on its own, and CountsPane
 * draws the result.
 */
#include "shell/view/LiveCounts.h"

#include "core/format/FormatTable.h"
#include "shell/framework/QtEditPane.h"

#include <QPainter>
#include <QTextBlock>

CountsPane::CountsPane(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void CountsPane::setText(const QString& text)
{
    if (text == shown)
        return;
    // Only a wider text asks the layout for a new size; a narrower one is drawn in the space
    // already given.
    const bool wider = fontMetrics().horizontalAdvance(text) > fontMetrics().horizontalAdvance(shown);
    shown = text;
    if (wider)
        updateGeometry();
    update();
}

QSize CountsPane::sizeHint() const
{
    // The 8 pixels match the 4-pixel inset on each side in paintEvent.
    const int w = fontMetrics().horizontalAdvance(shown) + 2 * frameWidth() + 8;
    return {w, fontMetrics().height() + 2 * frameWidth()};
}

void CountsPane::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    p.drawText(contentsRect().adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, shown);
}

LiveCounts::LiveCounts(PaneWidget& w, const FormatTable& t, CountsPane& l) : pane(w), table(t), label(l)
{
    timer.setSingleShot(true);
    timer.setInterval(Delay);
    connect(&timer, &QTimer::timeout, this, &LiveCounts::update);
    connect(&pane, &PaneWidget::contentsEdited, this, &LiveCounts::contentsChanged);
    connect(&pane, &QPlainTextEdit::cursorPositionChanged, this, &LiveCounts::selectionMoved);
    connect(&pane, &QPlainTextEdit::selectionChanged, this, &LiveCounts::selectionMoved);
    update();
}

void LiveCounts::selectionMoved()
{
    // A caret moving without a selection changes nothing that is shown.
    const bool has = pane.textCursor().hasSelection();
    // The timer also restarts when a selection has just gone away, so that its counts are cleared.
    if (has || hadSelection)
        timer.start();
    hadSelection = has;
}

void LiveCounts::contentsChanged(int position, int removed, int added)
{
    if (!removed && !added)
        return;
    timer.start();
    // The lines from the one holding `position` to the one holding the end of what was
    // added are new; the lines after them are the old ones moved.
    const QTextDocument* doc = pane.document();
    const QTextBlock first = doc->findBlock(position);
    // The end of the inserted text can lie past the last block, which gives an invalid block, so
    // the last block is used instead.
    QTextBlock last = doc->findBlock(position + added);
    if (!last.isValid())
        last = doc->lastBlock();
    const qsizetype lineCount = doc->blockCount();
    const qsizetype firstLine = first.isValid() ? first.blockNumber() : 0;
    const qsizetype now = last.blockNumber() - firstLine + 1;
    // Example: a document of 10 lines gets a line break typed in block 2. first is block 2 and
    // last is block 3, so now is 2; blockCount is 11, so before is 2 + 10 − 11 = 1, and one old
    // line becomes two new ones.
    const qsizetype before = now + lines.lineCount() - lineCount;
    // When the numbers do not fit the table, every line is replaced.
    if (!first.isValid() || now < 1 || before < 0 || firstLine + before > lines.lineCount()) {
        lines.replaceLines(0, lines.lineCount(), lineCount);
        return;
    }
    lines.replaceLines(firstLine, before, now);
}

QString LiveCounts::lineText(qsizetype line) const
{
    return QtEditPane::lineText(pane.document()->findBlockByNumber(int(line)));
}

void LiveCounts::update()
{
    timer.stop();
    const QStringList markers = formatMarkers(table);
    // The table is rebuilt when the format markers change or when its line count has drifted from
    // the document's.
    if (markers != lines.markers() || lines.lineCount() != pane.document()->blockCount()) {
        lines = LineCountTable(markers);
        lines.replaceLines(0, lines.lineCount(), pane.document()->blockCount());
    }
    QtEditPane& ep = pane.pane();
    // The table gets each line's text by block number, and the whole text only through the second
    // callback.
    wholeCounts = lines.counts([this](qsizetype n) { return lineText(n); }, [&ep] { return ep.text(); });
    // Only the selection is counted again, on its own.
    const EditPane::Selection s = ep.selection();
    selectionCounts.reset();
    if (!s.isEmpty())
        selectionCounts = countText(QStringView(ep.text()).sliced(s.start, s.end - s.start), lines.markers());
    label.setText(countsLabel(wholeCounts, selectionCounts));
}
