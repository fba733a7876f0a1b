/*
 * Implements the edit view around one edit pane. It loads the format table from settings, wires
 * FileCommands and a Proofreader to the pane, and registers every view, format, file, find,
 * dialog, print and proofread command, each with a handler and usually a state callback. Text
 * changes set modified and, once startRecovery() has run, feed a DocumentRecovery whose
 * half-second timer runs only while a copy is pending. initialUpdate() then applies the stored
 * font, opens the startup document and publishes the table's transparency and user format names to
 * the frame. The destructor finishes recovery, then saves the table with the current face and size
 * and the encoding settings.
 */
#include "shell/view/CKumorialView.h"

#include "core/base/CodePage.h"
#include "core/base/Prompts.h"
#include "core/document/Encoding.h"
#include "core/document/FileCommands.h"
#include "core/format/Markup.h"
#include "core/res/Strings.h"
#include "core/settings/ProfileStore.h"
#include "shell/framework/Fonts.h"
#include "shell/framework/QtEditPane.h"
#include "shell/view/FrameLink.h"
#include "shell/view/Proofreader.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QFontDialog>
#include <QMimeData>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <limits>

CKumorialView::CKumorialView(ProfileStore& store, Prompts& p, QWidget* parentWidget)
    : profile(store), prompts(p), pane(new PaneWidget(parentWidget))
{
    table.load(settings);
    // Every text change marks the document modified before recovery hears of it.
    pane->pane().setChangeHandler([this] {
        modified = 1;
        recoveryDue();
    });
    // Kumorial.tmp lives beside Kumorial.ini.
    fileCommands = std::make_unique<FileCommands>(pane->pane(), prompts, modified,
                                                  QFileInfo(profile.path()).absolutePath());
    loadEncodingSettings();

    // The clipboard is read when Paste's state is first asked for, not here: reading it asks
    // the clipboard's owner, another program, and loads the image format plugins, before the
    // window could appear.
    if (QClipboard* clipboard = QApplication::clipboard())
        connect(clipboard, &QClipboard::dataChanged, this, [this] { clipboardHasText.reset(); });
    registerViewCommands();
    registerFormatCommands();
    registerFileCommands();
    registerFindCommands();
    registerDialogCommands();
    registerPrintCommands();
    proof = new Proofreader(*pane, profile, this);
    registerProofreadCommands();
    // An ignored place is kept with the unsaved text only, as the text is.
    connect(proof, &Proofreader::ignoredChanged, this, [this] {
        // An ignored place on an unmodified document does not start a recovery copy.
        if (modified == 1)
            recoveryDue();
    });
}

void CKumorialView::recoveryDue()
{
    // recovery is null until startRecovery(); before then a change only sets modified.
    if (recovery) {
        recovery->changed();
        // The timer is started only if it is idle and work is pending; its tick stops it once
        // nothing is pending.
        if (recovery->isPending() && !recoveryTimer->isActive())
            recoveryTimer->start();
    }
}

void CKumorialView::registerProofreadCommands()
{
    commandMap.on(
        Cmd::ProofreadSwitch, [this] { proof->setEnabled(!proof->isEnabled()); },
        [this](CommandState& s) { s.checked = proof->isEnabled() ? 1 : 0; });
    // Stepping is offered only while proofreading is on and has at least one finding.
    const auto canStep = [this](CommandState& s) {
        s.enabled = proof->isEnabled() && !proof->findings().isEmpty();
    };
    commandMap.on(
        Cmd::NextFinding, [this] { proof->next(); }, canStep);
    commandMap.on(
        Cmd::PreviousFinding, [this] { proof->previous(); }, canStep);
}

CKumorialView::~CKumorialView()
{
    // Recovery is finished before the settings are written.
    if (recovery)
        recovery->finish();
    table.save(settings, currentFace(), currentSize());
    saveEncodingSettings();
}

QString CKumorialView::currentFace() const
{
    // The pane may draw a stored face with an installed substitute; the face stays as stored.
    if (!fontChosen)
        return table.face.left(FormatTable::FaceMaxLength);
    return pane->font().family();
}

int CKumorialView::currentSize() const
{
    // What the pane draws may be limited; the stored value is not. A negative size draws
    // as its absolute value and is measured so.
    if (!fontChosen)
        return int(std::min<qint64>(std::abs(qint64(table.size)), std::numeric_limits<int>::max()));
    const QFont f = pane->font();
    // A pixel-sized font has no point size and reports a value that is not positive. It is
    // converted instead: 16 px at 96 dpi gives 16 × 72 / 96 = 12 points.
    if (f.pointSizeF() > 0)
        return qRound(f.pointSizeF());
    return qRound(f.pixelSize() * 72.0 / pane->logicalDpiY());
}

void CKumorialView::initialUpdate(FrameLink* frame, const QStringList& arguments)
{
    frameLink = frame;
    QFont font(installedFamily(table.face.left(FormatTable::FaceMaxLength)));
    // The sign of a stored size does not matter (the height is that of |size| points); 0
    // asks for the default height; huge sizes are kept drawable.
    const qint64 points = std::min<qint64>(std::abs(qint64(table.size)), 1000);
    if (points > 0)
        font.setPointSize(int(points));
    pane->setPaneFont(font);
    proof->setMarkup(Proofread::markupTexts(table));
    fileCommands->ChooseStartupDocument(arguments);
    // The encoding is known only after the startup document has been chosen, so the proofreader
    // gets it after that step.
    proof->setEncoding(fileCommands->encoding);
    publishTransparency();
    publishUserFormatNames();
}

void CKumorialView::publishUserFormatNames()
{
    // Without a frame link there is nowhere to publish, and nothing is sent.
    if (!frameLink)
        return;
    std::array<QString, 10> names;
    for (int i = 0; i < FormatTable::UserCount; ++i)
        names[i] = table.user[i].name;
    frameLink->setUserFormatNames(names);
}

void CKumorialView::publishTransparency()
{
    if (frameLink)
        frameLink->setTransparency(table.transparency);
}

void CKumorialView::startRecovery(RecoveryStore& store, const std::optional<RecoveryCopy>& restored,
                                  RecoverySchedule::Timing timing, const QStringList& arguments)
{
    // Recovery's elapsed-time clock counts from this call.
    recoveryClock.start();
    DocumentRecovery::Clock clock{[this] { return recoveryClock.elapsed(); },
                                  [this] { return prompts.localTime(); }};
    // The writer's thread only posts; the results are taken here, on the view's thread.
    const auto resultsReady = [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                recovery->collect();
                if (recovery->isPending() && !recoveryTimer->isActive())
                    recoveryTimer->start();
            },
            Qt::QueuedConnection);
    };
    recovery = std::make_unique<DocumentRecovery>(store, *fileCommands, pane->pane(), std::move(clock),
                                                  timing, resultsReady);
    // Recovery asks for the proofreader's ignored places each time it needs them, so a copy
    // carries the current ones.
    recovery->ignoredPlaces = [this] { return proof->ignoredPlaces(); };
    // The restored text goes in first, and then its ignored places are handed back to the
    // proofreader.
    if (restored) {
        recovery->restore(*restored, FileCommands::startupFile(arguments), prompts);
        proof->setIgnoredPlaces(restored->ignoredPlaces);
    }
    fileCommands->changesSettled = [this] { recovery->settled(); };
    // Not an edit of the text, but the copy must carry it as well.
    fileCommands->companionChanged = [this] {
        recovery->changed();
        if (recovery->isPending() && !recoveryTimer->isActive())
            recoveryTimer->start();
    };
    recoveryTimer = new QTimer(this);
    // It ticks every 500 ms while a copy is pending and stops itself when none is.
    recoveryTimer->setInterval(500);
    connect(recoveryTimer, &QTimer::timeout, this, [this] {
        recovery->tick();
        if (!recovery->isPending())
            recoveryTimer->stop();
    });
}

bool CKumorialView::QuerySaveChanges()
{
    return fileCommands->QuerySaveChanges();
}

void CKumorialView::insertCharacter(char16_t c)
{
    // The single character goes in through the same path as the word commands.
    InsertAfterSelection(pane->pane(), QString(QChar(c)));
}

void CKumorialView::registerViewCommands()
{
    CommandMap& m = commandMap;
    QtEditPane& ep = pane->pane();

    // Select All is offered only when the document has text.
    m.on(
        Cmd::EditSelectAll, [this] { SelectAllText(); },
        [this](CommandState& s) { s.enabled = !pane->document()->isEmpty(); });
    m.on(Cmd::ChooseFont, [this] { ChooseEditorFont(); });
    m.on(
        Cmd::CopyAll, [this] { CopyAllText(); },
        [this](CommandState& s) { s.enabled = !pane->document()->isEmpty(); });
    m.on(
        Cmd::OpenBlogPage, [this] { OpenBlogPage(); },
        [this](CommandState& s) { s.enabled = !table.webPage.isEmpty(); });
    m.on(Cmd::NoAction1, [] {});
    m.on(Cmd::NoAction2, [] {});

    // The edit view's own commands.
    m.on(
        Cmd::EditUndo, [this] { pane->undo(); },
        [this](CommandState& s) { s.enabled = pane->document()->isUndoAvailable(); });
    m.on(
        Cmd::EditCut, [this] { pane->cut(); },
        [this](CommandState& s) { s.enabled = pane->textCursor().hasSelection(); });
    m.on(
        Cmd::EditCopy, [this] { pane->copy(); },
        [this](CommandState& s) { s.enabled = pane->textCursor().hasSelection(); });
    // The clipboard is read on the first state query and cached in clipboardHasText until
    // dataChanged resets it.
    m.on(
        Cmd::EditPaste, [this] { pane->paste(); },
        [this](CommandState& s) {
            if (!clipboardHasText) {
                const QClipboard* clipboard = QApplication::clipboard();
                const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
                clipboardHasText = data && data->hasText();
            }
            s.enabled = *clipboardHasText;
        });

    // One command per word slot. table.words[digit] is read when the command runs, so later edits
    // to the table take effect.
    for (int digit = 0; digit < FormatTable::WordCount; ++digit)
        m.on(Cmd::Words[digit], [this, digit, &ep] { InsertAfterSelection(ep, table.words[digit]); });
}

void CKumorialView::registerFormatCommands()
{
    QtEditPane& ep = pane->pane();
    // Base formats are numbered from 1, so n = 1 maps to BaseFormats[0]. Each command wraps the
    // selection in its begin and end texts and is enabled only when the table marks that format
    // active.
    for (int n = 1; n <= FormatTable::BaseCount; ++n)
        commandMap.on(
            Cmd::BaseFormats[n - 1],
            [this, n, &ep] {
                const FormatTable::Pair p = table.baseFormat(n);
                WrapSelection(ep, p.begin, p.end);
            },
            [this, n](CommandState& s) { s.enabled = table.isBaseActive(n); });
    // User format ids run on from UserFormatFirst, so n = 1 is UserFormatFirst itself.
    for (int n = 1; n <= FormatTable::UserCount; ++n)
        commandMap.on(
            Cmd::Id(Cmd::UserFormatFirst + n - 1),
            [this, n, &ep] {
                const FormatTable::UserFormat u = table.userFormat(n);
                WrapSelection(ep, u.begin, u.end);
            },
            [this, n](CommandState& s) { s.enabled = table.isUserActive(n); });
}

void CKumorialView::SelectAllText()
{
    pane->pane().setSelection(0, -1);
    pane->pane().scrollCaret();
}

void CKumorialView::ChooseEditorFont()
{
    bool ok = false;
    QFont chosen =
        QFontDialog::getFont(&ok, pane->font(), pane->window(), QString(), QFontDialog::DontUseNativeDialog);
    if (!ok)
        return;
    // The dialog offers no effects here.
    chosen.setUnderline(false);
    chosen.setStrikeOut(false);
    pane->setPaneFont(chosen);
    // From now on, currentFace() and currentSize() read the pane's font instead of the stored
    // values.
    fontChosen = true;
}

void CKumorialView::CopyAllText()
{
    const QString& text = pane->pane().text();
    QString message = resString(Str::CopiedAll);
    // For a Shift_JIS document the clipboard gets the code-page text, and the message adds how
    // many characters could not be represented.
    if (fileCommands->encoding.kind == DocumentEncoding::Kind::ShiftJis) {
        prompts.setClipboardText(CodePage::fromUnicode(text));
        const int lost = Encodings::findUnrepresentable(text, DocumentEncoding::shiftJis()).total;
        if (lost > 0)
            message += u'\n' + resString(Str::CopiedAllLost).arg(lost);
    } else {
        // Only a Shift_JIS document is bound to the code page; the others lose nothing.
        prompts.setClipboardUnicodeText(text);
    }
    prompts.messageBox(message, Prompts::Buttons::Ok, Prompts::Icon::Information);
}

void CKumorialView::OpenBlogPage()
{
    // The command is enabled only when table.webPage is not empty.
    prompts.openUrl(table.webPage);
}
