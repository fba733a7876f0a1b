#include "shell/framework/QtEditPane.h"
#include "core/base/TextCut.h"

#include "core/res/Accelerators.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextObjectInterface>
#include <QUrl>
#include <algorithm>

namespace {
// An empty format, given to inserted text so it takes no attributes from the character before the
// cursor.
QTextCharFormat plainFormat()
{
    return QTextCharFormat();
}

// Nothing but the object type: QTextCursor drops it from the format it passes on, so the
// text typed after a marker is left with no format of its own.
QTextCharFormat loneCrFormat()
{
    QTextCharFormat f;
    f.setObjectType(PaneWidget::LoneCrObject);
    return f;
}

// True when the fragment carries the lone-CR object format; callers still check each character,
// since a fragment may hold more than one.
bool isLoneCr(const QTextFragment& f)
{
    return f.charFormat().objectType() == PaneWidget::LoneCrObject;
}

// Layout handler for LoneCrObject characters: it sizes each one as the marker glyph in the
// document's default font and draws that glyph in the palette's disabled text colour.
class LoneCrDrawer final : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit LoneCrDrawer(PaneWidget& pane) : QObject(&pane), pane(pane) {}

    QSizeF intrinsicSize(QTextDocument* doc, int, const QTextFormat&) override
    {
        // The layout puts the object's height above the baseline.
        const QFontMetricsF m(doc->defaultFont());
        return {m.horizontalAdvance(QChar(PaneWidget::LoneCrMarker)), m.ascent()};
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int,
                    const QTextFormat&) override
    {
        painter->save();
        painter->setFont(doc->defaultFont());
        painter->setPen(pane.palette().color(QPalette::Disabled, QPalette::Text));
        // The object's height is the font's ascent, so rect.bottom() is the baseline the glyph
        // sits on.
        painter->drawText(QPointF(rect.left(), rect.bottom()), QString(QChar(PaneWidget::LoneCrMarker)));
        painter->restore();
    }

private:
    // Read at each draw, so palette changes show; the widget also owns this drawer as its QObject
    // parent.
    PaneWidget& pane;
};

// A block's start as a pane position: its document position plus one extra character for each
// preceding line break, since a block separator is one document character but CR LF is two. For
// the second block of "ab\r\ncd" this is 3 + 1 = 4.
qsizetype panePositionOfBlock(const QTextBlock& b)
{
    return qsizetype(b.position()) + b.blockNumber();
}
} // namespace

QtEditPane::QtEditPane(PaneWidget& w) : widget(w) {}

QString QtEditPane::documentCharacters(int from, int to) const
{
    QTextCursor c(widget.document());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    QString characters = c.selectedText();
    // A lone CR's marker is the object character a user may also type: tell them apart, so
    // that turning one into the other counts as the change it is.
    for (qsizetype i = characters.indexOf(QChar::ObjectReplacementCharacter); i >= 0;
         i = characters.indexOf(QChar::ObjectReplacementCharacter, i + 1)) {
        // With the cursor just after the object character, charFormat() reports that character's
        // own format.
        c.setPosition(from + int(i) + 1);
        if (c.charFormat().objectType() == PaneWidget::LoneCrObject)
            characters[i] = u'\r';
    }
    return characters;
}

// Returns true and updates `seen` when the reported range now holds different characters; returns
// false and leaves `seen` as it is when the range reads back unchanged. Example: an input-method
// update reporting position 5, removed 3, added 3 over unchanged text compares seen[5..8) with the
// same three characters and returns false.
bool QtEditPane::takeChange(int position, int removed, int added)
{
    // The last position is the document's closing block separator, which never changes.
    const int size = widget.document()->characterCount() - 1;
    const qsizetype oldEnd = std::min<qsizetype>(qsizetype(position) + removed, seen.size());
    const int newEnd = std::min(position + added, size);
    // A negative position, or one past either end, cannot be spliced, so the whole copy is taken
    // again.
    if (position < 0 || position > oldEnd || position > newEnd) {
        seen = documentCharacters(0, size);
        return true;
    }
    const QString now = documentCharacters(position, newEnd);
    // Equality only counts when the copy already has the document's length; if it does not, the
    // splice and the size check below repair it.
    if (seen.size() == size && QStringView(seen).sliced(position, oldEnd - position) == now)
        return false;
    seen.replace(position, oldEnd - position, now);
    if (seen.size() != size) // a range Qt reported too short: start again from the whole
        seen = documentCharacters(0, size);
    return true;
}

// Every reported change drops the cached text; listeners are told only when setText is not
// running.
void QtEditPane::documentChanged()
{
    cacheValid = false;
    if (!settingText)
        notifyChanged();
}

// Adds the block number to the document position; a position with no valid block is counted as
// lying in the last block.
qsizetype QtEditPane::toPanePosition(int documentPosition) const
{
    const QTextBlock b = widget.document()->findBlock(documentPosition);
    return qsizetype(documentPosition) +
           (b.isValid() ? b.blockNumber() : widget.document()->blockCount() - 1);
}

// The inverse of toPanePosition, found by a binary search over blocks. A pane position inside a CR
// LF lands at the end of the line before it: in "ab\r\ncd", pane position 3 finds block 0, its
// offset 3 is clamped to 2, and the result is document position 2.
int QtEditPane::toDocumentPosition(qsizetype p) const
{
    const QTextDocument* doc = widget.document();
    int lo = 0, hi = doc->blockCount() - 1;
    while (lo < hi) { // last block whose pane start is at or before p
        // Rounding up keeps mid above lo, so `lo = mid` always narrows the range and the loop
        // ends.
        const int mid = (lo + hi + 1) / 2;
        if (panePositionOfBlock(doc->findBlockByNumber(mid)) <= p)
            lo = mid;
        else
            hi = mid - 1;
    }
    const QTextBlock b = doc->findBlockByNumber(lo);
    const qsizetype offset = std::min<qsizetype>(p - panePositionOfBlock(b), b.length() - 1);
    return b.position() + int(std::max<qsizetype>(offset, 0));
}

// characterCount includes a closing separator that is not part of the text, hence the - 1; each of
// the blockCount - 1 line breaks adds one more pane character. For "ab\r\ncd" the result is 5 + 1
// = 6.
qsizetype QtEditPane::length() const
{
    const QTextDocument* doc = widget.document();
    return qsizetype(doc->characterCount() - 1) + (doc->blockCount() - 1);
}

EditPane::Selection QtEditPane::selection() const
{
    const QTextCursor c = widget.textCursor();
    return {toPanePosition(c.selectionStart()), toPanePosition(c.selectionEnd())};
}

// A negative end means the end of the text. Both ends are then clamped to [0, length()], and start
// becomes the anchor, so start > end selects backwards.
void QtEditPane::setSelection(qsizetype start, qsizetype end)
{
    const qsizetype n = length();
    if (end < 0)
        end = n;
    start = std::clamp<qsizetype>(start, 0, n);
    end = std::clamp<qsizetype>(end, 0, n);
    QTextCursor c(widget.document());
    c.setPosition(toDocumentPosition(start));
    c.setPosition(toDocumentPosition(end), QTextCursor::KeepAnchor);
    widget.setTextCursor(c);
}

void QtEditPane::scrollCaret()
{
    widget.ensureCursorVisible();
}

// A CR not followed by LF ends the plain run before it and goes in as one object character with
// the lone-CR format. All other text, CR LF pairs included, is inserted with the empty format. For
// "a\rb\r\nc" this inserts "a", a marker, then "b\r\nc".
void QtEditPane::insertPaneText(QTextCursor& cursor, QStringView text)
{
    // Line breaks are CR LF here; a CR without its LF becomes the marker.
    qsizetype start = 0;
    const QTextCharFormat plain = plainFormat();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' || (i + 1 < text.size() && text[i + 1] == u'\n'))
            continue;
        if (i > start)
            cursor.insertText(text.sliced(start, i - start).toString(), plain);
        cursor.insertText(QString(QChar::ObjectReplacementCharacter), loneCrFormat());
        start = i + 1;
    }
    if (start < text.size())
        cursor.insertText(text.sliced(start).toString(), plain);
}

// The room is TextLimit minus the text that stays, since the selection is removed first; fitToRoom
// trims the insertion to that room. The edit block makes the removal and the insertion one undo
// step.
void QtEditPane::replaceSelection(const QString& text)
{
    const QString normalised = withPaneLineBreaks(text);
    QTextCursor c = widget.textCursor();
    const qsizetype selected = toPanePosition(c.selectionEnd()) - toPanePosition(c.selectionStart());
    const QStringView fitted = fitToRoom(normalised, TextLimit - (length() - selected));
    c.beginEditBlock();
    c.removeSelectedText();
    insertPaneText(c, fitted);
    c.endEditBlock();
    widget.setTextCursor(c);
}

// Built on demand from the blocks, joined with CR LF, with each lone-CR marker turned back into
// CR. It stays cached until the next document change or setText.
const QString& QtEditPane::text() const
{
    if (cacheValid)
        return cache;
    cache.clear();
    cache.reserve(length());
    for (QTextBlock b = widget.document()->begin(); b.isValid(); b = b.next()) {
        if (b != widget.document()->begin())
            cache += u"\r\n";
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!isLoneCr(f)) {
                cache += f.text();
                continue;
            }
            // Only object characters inside a lone-CR fragment become CR; any other character is
            // kept as it is.
            for (const QChar ch : f.text())
                cache += ch == QChar::ObjectReplacementCharacter ? QChar(u'\r') : ch;
        }
    }
    cacheValid = true;
    return cache;
}

// Applies the same conversion as text() to a single block, without the trailing break.
QString QtEditPane::lineText(const QTextBlock& block)
{
    QString line;
    line.reserve(block.length());
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (!isLoneCr(f)) {
            line += f.text();
            continue;
        }
        for (const QChar ch : f.text())
            line += ch == QChar::ObjectReplacementCharacter ? QChar(u'\r') : ch;
    }
    return line;
}

// Document positions are converted first, because the pane text grows by one character per line
// break; the slice then has CR LF breaks and lone CRs restored.
QString QtEditPane::textOf(int documentStart, int documentEnd) const
{
    const qsizetype a = toPanePosition(documentStart), b = toPanePosition(documentEnd);
    return text().sliced(a, b - a);
}

// Undo is off while the new text is built, so loading it is not an undoable step. settingText
// keeps documentChanged from calling notifyChanged for the changes made here. The caret ends at
// the start.
void QtEditPane::setText(const QString& t)
{
    settingText = true;
    QTextDocument* doc = widget.document();
    doc->setUndoRedoEnabled(false);
    doc->clear();
    QTextCursor c(doc);
    c.beginEditBlock();
    insertPaneText(c, withPaneLineBreaks(t));
    c.endEditBlock();
    doc->setUndoRedoEnabled(true);
    widget.setTextCursor(QTextCursor(doc));
    settingText = false;
    cacheValid = false;
}

// Groups nest: only the outermost begin opens an edit block, on a cursor of its own, and only the
// matching outermost end closes it. Every edit in between undoes as one step. Calls must be
// balanced.
void QtEditPane::beginUndoGroup()
{
    if (groupDepth++ == 0) {
        groupCursor = QTextCursor(widget.document());
        groupCursor.beginEditBlock();
    }
}

void QtEditPane::endUndoGroup()
{
    if (--groupDepth == 0)
        groupCursor.endEditBlock();
}

PaneWidget::PaneWidget(QWidget* parent) : QPlainTextEdit(parent), editPane(*this)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setAcceptDrops(true);
    QPalette p = palette();
    // The inactive highlight colours copy the active ones, so the selection stays visible when
    // focus leaves.
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText,
               p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
    // Only changes that takeChange confirms reach documentChanged and contentsEdited, so
    // input-method updates that alter nothing are not reported.
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        if (!editPane.takeChange(position, removed, added))
            return;
        editPane.documentChanged();
        Q_EMIT contentsEdited(position, removed, added);
    });
    // The drawer's QObject parent is this widget, which owns it.
    document()->documentLayout()->registerHandler(LoneCrObject, new LoneCrDrawer(*this));
}

void PaneWidget::setPaneFont(const QFont& font)
{
    setFont(font);
    document()->setDefaultFont(font);
    // Tab stops every 32 dialog units: eight average characters.
    setTabStopDistance(fontMetrics().averageCharWidth() * 8);
}

bool PaneWidget::event(QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        // The program's own keys go to its commands, not to the widget's built-in handling.
        const auto* k = static_cast<QKeyEvent*>(e);
        // Only Shift, Ctrl and Alt take part in the match; on a match, ignoring the override and
        // returning false leaves the key to the application's shortcut.
        const auto mods = k->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        for (const Accelerator& a : acceleratorTable())
            if (a.key == k->key() && a.modifiers == mods) {
                e->ignore();
                return false;
            }
    }
    return QPlainTextEdit::event(e);
}

void PaneWidget::contextMenuEvent(QContextMenuEvent* e)
{
    // The menu deletes itself on close and opens without blocking; listeners receive it, together
    // with the clicked document position, before it appears.
    QMenu* menu = createStandardContextMenu(e->pos());
    Q_EMIT contextMenuOpening(menu, cursorForPosition(e->pos()).position());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

// The room left after `added` pane characters replace the selection; a negative value means the
// text limit would be passed. With 10 characters, 3 selected and 2 added, it is TextLimit - 7 - 2.
qsizetype PaneWidget::roomFor(qsizetype added) const
{
    const QTextCursor c = textCursor();
    const qsizetype selected =
        editPane.toPanePosition(c.selectionEnd()) - editPane.toPanePosition(c.selectionStart());
    return EditPane::TextLimit - (editPane.length() - selected) - added;
}

void PaneWidget::keyPressEvent(QKeyEvent* e)
{
    const QString t = e->text();
    // Only keys without Ctrl or Alt that yield a printable character, tab, CR or LF count as
    // insertions.
    const bool inserts = !t.isEmpty() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
                         (t[0].isPrint() || t[0] == u'\t' || t[0] == u'\r' || t[0] == u'\n');
    // Enter costs 2 because it becomes CR LF.
    if (inserts && roomFor(t[0] == u'\r' || t[0] == u'\n' ? 2 : t.size()) < 0) {
        // A key that would pass the limit beeps, and the event is consumed so the base class does
        // not insert it.
        QApplication::beep();
        e->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

void PaneWidget::inputMethodEvent(QInputMethodEvent* e)
{
    // A commit that does not fit is cut down to the room left instead of refused; the preedit
    // string and attributes are kept.
    if (!e->commitString().isEmpty() && roomFor(e->commitString().size()) < 0) {
        QInputMethodEvent trimmed(e->preeditString(), e->attributes());
        trimmed.setCommitString(fitToRoom(e->commitString(), roomFor(0)).toString());
        QPlainTextEdit::inputMethodEvent(&trimmed);
        return;
    }
    QPlainTextEdit::inputMethodEvent(e);
}

bool PaneWidget::canInsertFromMimeData(const QMimeData* source) const
{
    return source->hasText();
}

// Pasted and dropped text goes through replaceSelection, so lone CRs become markers and the text
// limit applies.
void PaneWidget::insertFromMimeData(const QMimeData* source)
{
    if (source->hasText())
        editPane.replaceSelection(source->text());
    ensureCursorVisible();
}

// Copied text is the pane text, so line breaks come out as CR LF and markers as CR; the caller
// takes ownership of the returned QMimeData.
QMimeData* PaneWidget::createMimeDataFromSelection() const
{
    const QTextCursor c = textCursor();
    auto* data = new QMimeData;
    data->setText(editPane.textOf(c.selectionStart(), c.selectionEnd()));
    return data;
}

namespace {
// Collects the local paths among the URLs; null data or data without URLs gives an empty list.
QStringList localFiles(const QMimeData* data)
{
    QStringList paths;
    if (data && data->hasUrls())
        for (const QUrl& u : data->urls())
            if (u.isLocalFile())
                paths.append(u.toLocalFile());
    return paths;
}
} // namespace

// Drags carrying local files are accepted; any other drag, dragged text included, goes to the base
// class.
void PaneWidget::dragEnterEvent(QDragEnterEvent* e)
{
    if (!localFiles(e->mimeData()).isEmpty()) {
        e->acceptProposedAction();
        return;
    }
    QPlainTextEdit::dragEnterEvent(e);
}

void PaneWidget::dragMoveEvent(QDragMoveEvent* e)
{
    if (!localFiles(e->mimeData()).isEmpty()) {
        e->acceptProposedAction();
        return;
    }
    QPlainTextEdit::dragMoveEvent(e);
}

// Dropped local files are reported through filesDropped and are not inserted.
void PaneWidget::dropEvent(QDropEvent* e)
{
    const QStringList files = localFiles(e->mimeData());
    if (!files.isEmpty()) {
        e->acceptProposedAction();
        Q_EMIT filesDropped(files);
        return;
    }
    QPlainTextEdit::dropEvent(e);
}

#include "QtEditPane.moc"
