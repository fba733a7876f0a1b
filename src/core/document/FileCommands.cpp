/*
 * Runs the program's single document through New, Open, Save, Save As, reopen, dropped files and
 * start-up, keeping filePath, fileTitle, encoding and the shared modified flag in step with the
 * pane. Loading and writing go to TextCodec, and questions and dialogs go to Prompts. The commands
 * report the resulting encoding through encodingHandler, and those that make the pane match a file
 * or a fresh document call changesSettled. A numeric identity tells the companion which document
 * is which: replacing the document or Save As moves it on. ChooseStartupDocument must run first,
 * because it builds titleSuffix from the window title before any title is set.
 */
#include "core/document/FileCommands.h"

#include "core/document/Encoding.h"

#include "core/base/EditPane.h"
#include "core/base/Prompts.h"
#include "core/res/Strings.h"

#include <QFileInfo>

// `modified` is bound to the caller's int, so every assignment here changes the view's flag
// directly; pane and prompts are held by reference and must outlive this object.
FileCommands::FileCommands(EditPane& p, Prompts& pr, int& flag, QString folder)
    : modified(flag), pane(p), prompts(pr), templateFolder(std::move(folder))
{}

QString FileCommands::displayName(const QString& path)
{
    return QFileInfo(path).fileName();
}

QString FileCommands::documentPath(const QString& named)
{
    // An empty name stays empty, so callers can keep treating "" as untitled; any other name is
    // resolved against the working folder at this moment.
    return named.isEmpty() ? named : QFileInfo(named).absoluteFilePath();
}

QString FileCommands::proposedName(const QDateTime& time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    // Each field is zero-padded, so month 3 becomes "03" and the suffix is always twelve digits,
    // which makes the names sort by time.
    return resString(Str::ProposedNamePrefix) +
           QString::asprintf("_%04d%02d%02d%02d%02d", d.year(), d.month(), d.day(), t.hour(), t.minute());
}

void FileCommands::SetDocumentTitle(const QString& name)
{
    // titleSuffix stays empty until ChooseStartupDocument has read the window title, so a title
    // set before then ends in a bare blank.
    prompts.setWindowTitle(name + u' ' + titleSuffix);
}

void FileCommands::setEncodingHandler(std::function<void(const DocumentEncoding&)> handler)
{
    encodingHandler = std::move(handler);
    // The new handler hears the current encoding at once, so the status bar is right before any
    // command runs.
    encodingMayHaveChanged();
}

void FileCommands::encodingMayHaveChanged()
{
    if (encodingHandler)
        encodingHandler(encoding);
}

bool FileCommands::saveGuarded(const QString& path, DocumentEncoding& target, int& flag)
{
    const QString text = pane.text();
    const Encodings::UnrepresentableScan scan = Encodings::findUnrepresentable(text, target);
    if (!scan.isEmpty()) {
        switch (prompts.askCharacterLoss(scan, target.displayName())) {
        // `target` is the caller's own encoding, so choosing UTF-8 changes the document's encoding
        // even when the write below then fails.
        case Prompts::LossChoice::SaveAsUtf8:
            // A bare-LF file keeps its line breaks in its new encoding, as a chosen one does.
            target = {DocumentEncoding::Kind::Utf8, false, target.lineBreak};
            break;
        case Prompts::LossChoice::SaveWithQuestionMarks:
            break;
        case Prompts::LossChoice::Cancel: {
            // `position` is in pane units; an empty selection there puts the caret before the
            // first character that cannot be held, and nothing is written.
            const qsizetype at = scan.characters.constFirst().position;
            pane.setSelection(at, at);
            pane.scrollCaret();
            return false;
        }
        }
    }
    return codec.SaveTextFile(pane, prompts, path, flag, target) == TextCodec::SaveResult::Saved;
}

bool FileCommands::QuerySaveChanges()
{
    // Only the value 1 means unsaved changes; any other value lets the text go without asking.
    if (modified != 1)
        return true;
    const QString name = fileTitle.isEmpty() ? resString(Str::Untitled) : fileTitle;
    switch (prompts.messageBox(name + u' ' + resString(Str::SaveQuestion), Prompts::Buttons::YesNoCancel)) {
    case Prompts::Answer::Yes:
        // Yes hands back the save's own outcome, so a cancelled Save As dialog, a cancelled loss
        // question or a failed write all keep the text.
        return SaveDocument();
    case Prompts::Answer::No:
        return true;
    default:
        return false;
    }
}

void FileCommands::settle()
{
    if (changesSettled)
        changesSettled();
}

void FileCommands::setCompanion(DocumentCompanion* c)
{
    documentCompanion = c;
    // A state that was restored before the companion existed is handed over once and then dropped
    // here.
    if (documentCompanion && !waitingState.isEmpty()) {
        documentCompanion->restoreUntitledState(waitingState);
        waitingState.clear();
    }
}

QString FileCommands::companionState() const
{
    return documentCompanion ? documentCompanion->untitledState() : waitingState;
}

void FileCommands::restoreCompanionState(const QString& text)
{
    if (documentCompanion)
        documentCompanion->restoreUntitledState(text);
    else
        waitingState = text;
}

void FileCommands::replaced()
{
    // Post-increment: the companion hears the identity that just ended while the document already
    // has the next one. A waiting untitled state belonged to the old document and goes with it.
    const quint64 gone = identity++;
    waitingState.clear();
    if (documentCompanion)
        documentCompanion->documentReplaced(gone);
}

void FileCommands::saved(const QString& path, bool asAnother)
{
    // A plain Save passes the same identity twice; Save As passes the old one and the next one,
    // for example 3 and 4.
    const quint64 before = identity;
    if (asAnother)
        ++identity;
    if (documentCompanion)
        documentCompanion->documentSaved(before, identity, path);
}

void FileCommands::NewDocument()
{
    if (!QuerySaveChanges())
        return;
    codec.forgetLoadLosses();
    ApplyTemplate();
    encoding = newDocumentEncoding;
    filePath.clear();
    fileTitle.clear();
    SetDocumentTitle(resString(Str::Untitled));
    // The template fill goes through the pane, whose edits set `modified`, so the flag is cleared
    // only after ApplyTemplate.
    modified = 0;
    settle();
    replaced();
    encodingMayHaveChanged();
}

bool FileCommands::openAsDocument(const QString& path)
{
    // A name the create prompt accepted does not exist yet: it becomes the document's name
    // although the load fails, so that Save creates it with the current text.
    const bool exists = QFileInfo::exists(path);
    const bool loaded = codec.LoadTextFile(pane, prompts, path, modified, encoding);
    // A name that does not exist yet is a new document, so it takes the encoding set for new
    // documents.
    if (!loaded && !exists)
        encoding = newDocumentEncoding;
    // An existing file that failed to load keeps the old name and identity; only a loaded file or
    // a not-yet-existing name replaces the document.
    if (loaded || !exists) {
        filePath = path;
        fileTitle = displayName(path);
        SetDocumentTitle(fileTitle);
        replaced();
    }
    if (loaded)
        settle();
    encodingMayHaveChanged();
    return loaded;
}

void FileCommands::OpenDocument()
{
    if (!QuerySaveChanges())
        return;
    const std::optional<QString> path = prompts.openFileName();
    if (!path)
        return;
    openAsDocument(documentPath(*path));
}

bool FileCommands::SaveDocument()
{
    // An untitled document always goes through Save As, whose dialog may be cancelled.
    if (filePath.isEmpty())
        return SaveDocumentAs();
    const bool written = saveGuarded(filePath, encoding, modified);
    SetDocumentTitle(fileTitle);
    if (written) {
        saved(filePath, false);
        settle();
    }
    encodingMayHaveChanged();
    return written;
}

bool FileCommands::SaveDocumentAs()
{
    const std::optional<QString> path = prompts.saveFileName(proposedName(prompts.localTime()));
    if (!path)
        return false;
    // The new name stays also when the save fails.
    filePath = documentPath(*path);
    fileTitle = displayName(filePath);
    const bool written = saveGuarded(filePath, encoding, modified);
    SetDocumentTitle(fileTitle);
    if (written) {
        // `true` moves the identity on, because the saved file is now a different document from
        // the one it was saved from.
        saved(filePath, true);
        settle();
    }
    encodingMayHaveChanged();
    return written;
}

void FileCommands::ReopenWithEncoding(DocumentEncoding::Kind kind)
{
    // An untitled document has no file to read again; the save question comes before the pane is
    // overwritten.
    if (filePath.isEmpty() || !QuerySaveChanges())
        return;
    if (codec.LoadTextFile(pane, prompts, filePath, modified, encoding, kind))
        settle();
    encodingMayHaveChanged();
}

void FileCommands::SetSaveEncoding(const DocumentEncoding& chosen)
{
    DocumentEncoding next = chosen;
    // UTF-16 keeps the byte order the file had, and its lack of a byte-order mark.
    if (next.isUtf16() && encoding.isUtf16()) {
        next.kind = encoding.kind;
        next.bomless = encoding.bomless;
    }
    // Only the code page has one fixed form of line break; the others keep the file's.
    next.lineBreak = next.kind == DocumentEncoding::Kind::ShiftJis ? DocumentEncoding::LineBreak::CrLf
                                                                   : encoding.lineBreak;
    // A choice that, after these adjustments, equals the encoding already in force changes nothing
    // and leaves the document unmodified.
    if (next == encoding)
        return;
    encoding = next;
    modified = 1;
    encodingMayHaveChanged();
}

void FileCommands::OpenDroppedFile(const QStringList& paths)
{
    if (paths.isEmpty() || !QuerySaveChanges())
        return;
    openAsDocument(documentPath(paths.constFirst()));
}

QString FileCommands::commandLineText(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return {};
    // A first argument that begins with "-" marks an option line: the arguments are joined
    // unquoted, and GetCommandLineFiles then rejects the whole text.
    if (arguments.constFirst().startsWith(u'-'))
        return arguments.join(u' ');
    QString text;
    for (const QString& argument : arguments) {
        if (!text.isEmpty())
            text += u' ';
        // For example, the arguments a b.txt and c give "a b.txt" "c", each in quotes, so blanks
        // inside names survive the split on quotes later.
        text += u'"' + argument + u'"';
    }
    return text;
}

bool FileCommands::GetCommandLineFiles(const QString& commandLine, QStringList& list)
{
    list.clear();
    if (commandLine.isEmpty() || commandLine.startsWith(u'-'))
        return false;
    // Splitting on quotes yields the names and also the blanks between them; a piece is kept only
    // when FileCanBeRead accepts it, so true can come with an empty list.
    for (const QString& piece : commandLine.split(u'"', Qt::SkipEmptyParts))
        if (TextCodec::FileCanBeRead(piece))
            list.append(piece);
    return true;
}

QString FileCommands::startupFile(const QStringList& arguments)
{
    QStringList files;
    GetCommandLineFiles(commandLineText(arguments), files);
    return files.isEmpty() ? QString() : documentPath(files.constFirst());
}

void FileCommands::ChooseStartupDocument(const QStringList& arguments)
{
    // Read before NewDocument or the load sets the first title, which would otherwise replace the
    // window title this is built from.
    titleSuffix = QStringLiteral("- ") + prompts.windowTitle();
    const QString file = startupFile(arguments);
    if (file.isEmpty()) {
        NewDocument();
        return;
    }
    // A file that passed the check but fails to load still becomes the document, like a
    // name taken in the Open dialog: the pane is still empty, and nothing is written unless
    // the user saves.
    filePath = file;
    fileTitle = displayName(filePath);
    // The load's result is ignored: the changes are settled and the encoding reported either way,
    // and the identity stays as it is for this first document.
    codec.LoadTextFile(pane, prompts, filePath, modified, encoding);
    SetDocumentTitle(fileTitle);
    settle();
    encodingMayHaveChanged();
}
