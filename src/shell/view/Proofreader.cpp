/*
 * Connects a pane to a ProofreadWorker. Each edit bumps a revision and schedules one queued check
 * of all lines, and a result is taken only while its revision is still the newest. Findings become
 * text cursors (places) that the document moves with later edits; the places feed the underlines,
 * the tooltip, the right-click items and next/previous. An ignored place is kept as a key made of
 * the rule, the columns and a hash of its line's text, at most MaxIgnored of them with the oldest
 * dropped first. The on/off state and the rule choice live in the profile's settings.
 */
#include "shell/view/Proofreader.h"

#include "core/proofread/Dictionary.h"
#include "core/proofread/RuleSettings.h"
#include "core/res/Strings.h"
#include "core/settings/ProfileStore.h"
#include "core/settings/SettingsKeys.h"
#include "shell/framework/QtEditPane.h"

#include <QCryptographicHash>
#include <QHelpEvent>
#include <QMenu>
#include <QTextBlock>
#include <QTimer>
#include <QToolTip>

namespace {
// Ignored places kept at most; the oldest go first. Each costs the recovery copy's header
// about fifty bytes.
constexpr qsizetype MaxIgnored = 1000;

// The UTF-16 offset of a code-point column.
qsizetype unitOf(QStringView text, int column)
{
    // Walks code points, counting a valid surrogate pair as two units; in "a😀b", column 2 gives
    // unit 3. A column past the end stops at text.size().
    qsizetype i = 0;
    for (int c = 0; c < column && i < text.size(); ++c)
        i += text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
    return i;
}

int columnOf(QStringView text, qsizetype unit)
{
    // The reverse walk: a unit inside a pair rounds up, so in "a😀b" unit 2 steps i from 0 to 1 to
    // 3 and gives column 2, the same as unit 3.
    int column = 0;
    for (qsizetype i = 0; i < unit && i < text.size(); ++column)
        i += text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
    return column;
}

QString proofreadSection()
{
    return Keys::section(Str::SectionProofread);
}
} // namespace

Proofreader::Proofreader(PaneWidget& p, ProfileStore& profile, QObject* parent)
    : QObject(parent), pane(p), settings(profile)
{
    // Defaults to 1 when the key is absent; any stored value other than 1 turns proofreading off.
    enabled = settings.readInt(proofreadSection(), Keys::ProofreadEnabled, 1) == 1;
    context.rules = Proofread::loadRuleChoice(settings);
    // Set before start(), so that opening the analyser reads this dictionary.
    checker.setDictionaryPath(Proofread::dictionaryPathBeside(profile.path()));
    checker.setContext(context);
    connect(&pane, &PaneWidget::contentsEdited, this, &Proofreader::edited);
    connect(&pane, &PaneWidget::contextMenuOpening, this, &Proofreader::addMenuItems);
    // On the viewport, because that is where the pane's tooltip events arrive.
    pane.viewport()->installEventFilter(this);
}

Proofreader::~Proofreader() = default;

void Proofreader::start()
{
    // Recorded even while disabled, so a later setEnabled(true) knows it may start the worker.
    started = true;
    if (!enabled)
        return;
    checker.start();
    schedule();
}

void Proofreader::setEnabled(bool on)
{
    if (on == enabled)
        return;
    enabled = on;
    settings.writeInt(proofreadSection(), Keys::ProofreadEnabled, on ? 1 : 0,
                      SettingsSession::IfMissing::Leave);
    // A result already under way for the previous state no longer matches and is dropped.
    ++revision;
    if (on) {
        if (started)
            checker.start();
        schedule();
        return;
    }
    // Turning off clears the places and underlines only; the ignored keys are kept and the worker
    // is not stopped.
    places.clear();
    showUnderlines();
    Q_EMIT findingsChanged();
}

void Proofreader::reloadRules()
{
    context.rules = Proofread::loadRuleChoice(settings);
    // Only marks the dictionary; the check that applyContext() schedules reads it again on the
    // worker's thread.
    checker.reloadDictionary();
    applyContext();
}

void Proofreader::setMarkup(const QStringList& markup)
{
    if (markup == context.markup)
        return;
    context.markup = markup;
    applyContext();
}

void Proofreader::setEncoding(const DocumentEncoding& encoding)
{
    if (encoding == context.encoding)
        return;
    context.encoding = encoding;
    applyContext();
}

void Proofreader::applyContext()
{
    checker.setContext(context);
    ++revision;
    const qsizetype before = places.size();
    // Findings of rules just turned off vanish at once; the others stay until the new result
    // replaces them.
    places.removeIf([this](const Place& p) { return !context.rules.isOn(p.finding.rule); });
    if (places.size() != before) {
        showUnderlines();
        Q_EMIT findingsChanged();
    }
    schedule();
}

void Proofreader::edited(int position, int /*removed*/, int added)
{
    ++revision;
    // The spans have moved with the text already; a finding whose own text, or the text
    // right beside it, changed is gone until the fresh result says otherwise.
    const int end = position + added;
    QList<Place> kept;
    kept.reserve(places.size());
    for (const Place& p : std::as_const(places)) {
        // A span that has collapsed (e <= s) or touches the edited range is retired: with position
        // 10 and 3 added, end is 13, so a span 5..10 or 13..15 goes and 14..20 stays.
        const int s = p.span.selectionStart(), e = p.span.selectionEnd();
        (e <= s || (s <= end && e >= position) ? retired : kept).append(p);
    }
    if (kept.size() != places.size()) {
        places = std::move(kept);
        showUnderlines();
        Q_EMIT findingsChanged();
        // The document is still inside its edit here, and a text cursor must not go away
        // before the edit ends.
        QTimer::singleShot(0, this, [this] { retired.clear(); });
    }
    schedule();
}

void Proofreader::schedule()
{
    // The scheduled flag folds every request made before the timer fires into a single check.
    if (!enabled || !started || scheduled)
        return;
    scheduled = true;
    // After the events already waiting: a burst of keys or a paste asks for one check.
    QTimer::singleShot(0, this, [this] {
        scheduled = false;
        if (!enabled)
            return;
        // The lines are read when the timer fires, so the check sees every edit that came before
        // it.
        checker.post(revision, lines(), [this](quint64 checked, ProofreadWorker::Findings found) {
            // done runs on the worker's thread; the queued call brings the findings back to this
            // object's thread before places are touched.
            QMetaObject::invokeMethod(
                this,
                [this, checked, found = std::move(found)] {
                    // Text typed after the check was asked for makes it stale.
                    if (checked == revision && enabled) {
                        shown = checked;
                        take(found);
                    }
                },
                Qt::QueuedConnection);
        });
    });
}

QStringList Proofreader::lines() const
{
    QStringList result;
    const QTextDocument* doc = pane.document();
    result.reserve(doc->blockCount());
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        result.append(QtEditPane::lineText(b));
    return result;
}

void Proofreader::checkNow()
{
    if (!enabled)
        return;
    // Marked as shown at once so isCurrent() holds afterwards; any queued result from post() now
    // fails its revision test.
    shown = ++revision;
    take(checker.checkNow(lines()));
}

QString Proofreader::placeKey(const Proofread::Finding& finding) const
{
    // The line's text stands for the line: an ignored place stays ignored while lines come
    // and go above it, and comes back once its own line is edited.
    const QString text = QtEditPane::lineText(pane.document()->findBlockByNumber(finding.line));
    // The key is the rule, the two columns and the first 16 hex digits of the line's SHA-256,
    // joined by colons, e.g. rule r from column 3 to 7 gives "r:3:7:" and the digits.
    const QByteArray hash =
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("%1:%2:%3:%4")
        .arg(finding.rule)
        .arg(finding.column)
        .arg(finding.endColumn)
        .arg(QString::fromLatin1(hash));
}

void Proofreader::take(const QList<Proofread::Finding>& found)
{
    QTextDocument* doc = pane.document();
    places.clear();
    places.reserve(found.size());
    QTextBlock block;
    QString text;
    for (const Proofread::Finding& f : found) {
        // Findings on the same line one after another reuse the block and its text instead of
        // looking them up again.
        if (!block.isValid() || block.blockNumber() != f.line) {
            block = doc->findBlockByNumber(f.line);
            // A finding whose line no longer exists is skipped.
            if (!block.isValid())
                continue;
            text = QtEditPane::lineText(block);
        }
        // When nothing is ignored, the line is never hashed.
        if (!ignored.isEmpty() && ignored.contains(placeKey(f)))
            continue;
        QTextCursor span(doc);
        // Finding columns count code points; the cursor needs UTF-16 offsets from the block's
        // start.
        span.setPosition(block.position() + int(unitOf(text, f.column)));
        span.setPosition(block.position() + int(unitOf(text, f.endColumn)), QTextCursor::KeepAnchor);
        places.append({span, f});
    }
    showUnderlines();
    Q_EMIT findingsChanged();
}

void Proofreader::showUnderlines()
{
    QList<QTextEdit::ExtraSelection> marks;
    marks.reserve(places.size());
    QTextCharFormat wavy;
    wavy.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    wavy.setUnderlineColor(Qt::red);
    for (const Place& p : std::as_const(places))
        marks.append({p.span, wavy});
    // Replaces every extra selection, so an empty list clears all underlines.
    pane.setExtraSelections(marks);
}

int Proofreader::findingAt(int position) const
{
    const QTextCursor selection = pane.textCursor();
    // Choice order is: a place the selection covers exactly, then the first place holding the
    // position before its end, then the first ending at it. With places 3..6 and 6..9 and position
    // 6, the second wins.
    int inside = -1, atEnd = -1;
    for (qsizetype i = 0; i < places.size(); ++i) {
        const int s = places[i].span.selectionStart(), e = places[i].span.selectionEnd();
        if (position < s || position > e)
            continue;
        if (selection.selectionStart() == s && selection.selectionEnd() == e)
            return int(i);
        if (position < e && inside < 0)
            inside = int(i);
        else if (position == e && atEnd < 0)
            atEnd = int(i);
    }
    return inside >= 0 ? inside : atEnd;
}

void Proofreader::goTo(int index)
{
    if (index < 0 || index >= places.size())
        return;
    const Place& p = places[index];
    QTextCursor c = pane.textCursor();
    c.setPosition(p.span.selectionStart());
    c.setPosition(p.span.selectionEnd(), QTextCursor::KeepAnchor);
    pane.setTextCursor(c);
    pane.ensureCursorVisible();
    Q_EMIT findingChosen(index);
}

void Proofreader::next()
{
    if (places.isEmpty())
        return;
    const QTextCursor c = pane.textCursor();
    // Exactly on a place, next moves to the one after it in list order, wrapping from last to
    // first. Otherwise it goes to the first place starting after the selection, or to index 0 if
    // there is none.
    int index = 0;
    for (qsizetype i = 0; i < places.size(); ++i) {
        const QTextCursor& s = places[i].span;
        if (s.selectionStart() == c.selectionStart() && s.selectionEnd() == c.selectionEnd()) {
            index = int((i + 1) % places.size());
            break;
        }
        if (s.selectionStart() > c.selectionStart()) {
            index = int(i);
            break;
        }
    }
    goTo(index);
}

void Proofreader::previous()
{
    if (places.isEmpty())
        return;
    const QTextCursor c = pane.textCursor();
    // The mirror of next(): on a place it steps back, so (i + size - 1) % size turns i = 0 of 4
    // places into 3; otherwise it goes to the last place starting before the selection.
    int index = int(places.size() - 1);
    for (qsizetype i = places.size() - 1; i >= 0; --i) {
        const QTextCursor& s = places[i].span;
        if (s.selectionStart() == c.selectionStart() && s.selectionEnd() == c.selectionEnd()) {
            index = int((i + places.size() - 1) % places.size());
            break;
        }
        if (s.selectionStart() < c.selectionStart()) {
            index = int(i);
            break;
        }
    }
    goTo(index);
}

void Proofreader::applySuggestion(int index)
{
    if (index < 0 || index >= places.size() || !places[index].finding.suggestion)
        return;
    // A copy, because the replacement fires edited(), which may rebuild places and leave a
    // reference dangling.
    const Place p = places[index];
    pane.setTextCursor(p.span);
    pane.pane().replaceSelection(*p.finding.suggestion);
}

void Proofreader::ignore(int index)
{
    if (index < 0 || index >= places.size())
        return;
    const Place p = places.takeAt(index);
    // Keyed by the place as the text stands now, which may be ahead of the finding's result.
    const QTextBlock block = pane.document()->findBlock(p.span.selectionStart());
    const QString text = QtEditPane::lineText(block);
    Proofread::Finding now = p.finding;
    now.line = block.blockNumber();
    now.column = columnOf(text, p.span.selectionStart() - block.position());
    now.endColumn = columnOf(text, p.span.selectionEnd() - block.position());
    const QString key = placeKey(now);
    // A key already ignored is not added twice, but the place is still removed from view.
    if (!ignored.contains(key)) {
        ignored.insert(key);
        ignoredOrder.append(key);
        // The key that makes 1001 removes the oldest from both the set and the order.
        if (ignoredOrder.size() > MaxIgnored)
            ignored.remove(ignoredOrder.takeFirst());
    }
    showUnderlines();
    Q_EMIT findingsChanged();
    Q_EMIT ignoredChanged();
}

void Proofreader::disableRule(const QString& rule)
{
    if (!context.rules.isOn(rule))
        return;
    context.rules.set(rule, false);
    Proofread::saveRuleChoice(settings, context.rules);
    applyContext();
}

QStringList Proofreader::ignoredPlaces() const
{
    return ignoredOrder;
}

void Proofreader::setIgnoredPlaces(const QStringList& keys)
{
    // Only the last MaxIgnored keys are kept: of 1200 keys, those from index 200 on.
    ignoredOrder = keys.mid(std::max<qsizetype>(0, keys.size() - MaxIgnored));
    ignored = QSet<QString>(ignoredOrder.begin(), ignoredOrder.end());
    // take() filters by the ignored keys, so a fresh check applies the new set.
    ++revision;
    schedule();
}

void Proofreader::addMenuItems(QMenu* menu, int position)
{
    if (!enabled)
        return;
    const int index = findingAt(position);
    if (index < 0)
        return;
    const Place& p = places[index];
    // The menu may outlive this result: its items find their finding again when chosen.
    const auto find = [this, start = p.span.selectionStart(), end = p.span.selectionEnd(),
                       rule = p.finding.rule] {
        for (qsizetype i = 0; i < places.size(); ++i)
            if (places[i].span.selectionStart() == start && places[i].span.selectionEnd() == end &&
                places[i].finding.rule == rule)
                return int(i);
        return -1;
    };
    // For an empty menu first is null; insertAction then appends the items and no separator is
    // added.
    QAction* first = menu->actions().value(0);
    QList<QAction*> items;
    if (const std::optional<QString>& suggestion = p.finding.suggestion) {
        // An empty suggestion means removal, so the item names the selected text instead.
        const QString text = suggestion->isEmpty() ? resString(Str::FindingRemove).arg(p.span.selectedText())
                                                   : resString(Str::FindingReplace).arg(*suggestion);
        auto* a = new QAction(text, menu);
        connect(a, &QAction::triggered, this, [this, find] { applySuggestion(find()); });
        items.append(a);
    }
    auto* skip = new QAction(resString(Str::FindingIgnore), menu);
    connect(skip, &QAction::triggered, this, [this, find] { ignore(find()); });
    items.append(skip);
    auto* off = new QAction(resString(Str::FindingDisableRule), menu);
    connect(off, &QAction::triggered, this, [this, rule = p.finding.rule] { disableRule(rule); });
    items.append(off);
    for (QAction* a : items)
        menu->insertAction(first, a);
    if (first)
        menu->insertSeparator(first);
}

bool Proofreader::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip && watched == pane.viewport() && enabled) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int index = findingAt(pane.cursorForPosition(help->pos()).position());
        if (index >= 0)
            QToolTip::showText(help->globalPos(), places[index].finding.message, pane.viewport());
        else
            QToolTip::hideText();
        // Consumed even when no finding is there, so the viewport's own tooltip handling never
        // runs.
        return true;
    }
    return QObject::eventFilter(watched, event);
}
