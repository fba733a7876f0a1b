/*
 * Binds the file commands to the FileCommands object and keeps the new-document encoding in the
 * settings. Each encoding choice gets three ids at the same offset in three ranges: reopen, which
 * is enabled only when there is a file path, plus save encoding and new-document encoding, each
 * checked when the choice matches. loadEncodingSettings() fills storedNewDocumentEncoding, which
 * saveEncodingSettings() compares against, so loading has to come before saving. File drops are
 * queued: an image is inserted, any other drop opens the files.
 */
#include "core/document/Encoding.h"
#include "core/document/FileCommands.h"
#include "core/format/Markup.h"
#include "core/settings/ProfileStore.h"
#include "core/settings/SettingsKeys.h"
#include "shell/framework/QtEditPane.h"
#include "shell/view/CKumorialView.h"

void CKumorialView::registerFileCommands()
{
    FileCommands& f = *fileCommands;
    commandMap.on(Cmd::FileNew, [&f] { f.NewDocument(); });
    commandMap.on(Cmd::FileOpen, [&f] { f.OpenDocument(); });
    commandMap.on(Cmd::FileSave, [&f] { f.SaveDocument(); });
    commandMap.on(Cmd::FileSaveAs, [&f] { f.SaveDocumentAs(); });
    commandMap.on(Cmd::SaveAsTemplate, [&f] { f.SaveAsTemplate(); });
    for (int i = 0; i < Encodings::ChoiceCount; ++i) {
        // Captured by value in each lambda, since the loop's variable ends with the iteration.
        const DocumentEncoding choice = Encodings::choice(i);
        commandMap.on(
            Cmd::Id(Cmd::ReopenEncodingFirst + i), [&f, choice] { f.ReopenWithEncoding(choice.kind); },
            [&f](CommandState& s) { s.enabled = !f.filePath.isEmpty(); });
        commandMap.on(
            Cmd::Id(Cmd::SaveEncodingFirst + i), [&f, choice] { f.SetSaveEncoding(choice); },
            [&f, i](CommandState& s) { s.checked = Encodings::choiceIndex(f.encoding) == i ? 1 : 0; });
        commandMap.on(
            Cmd::Id(Cmd::NewEncodingFirst + i), [&f, choice] { f.newDocumentEncoding = choice; },
            [&f, i](CommandState& s) {
                s.checked = Encodings::choiceIndex(f.newDocumentEncoding) == i ? 1 : 0;
            });
    }
    // Queued: the save question must not open inside the drop itself.
    connect(
        pane, &PaneWidget::filesDropped, this,
        [this, &f](const QStringList& paths) {
            // Only the first path is tested; when it is an image, it alone is inserted and any
            // other dropped paths are not opened.
            if (!paths.isEmpty() && isImagePath(paths.constFirst())) {
                const FormatTable::Pair image = table.baseFormat(12);
                InsertImage(pane->pane(), image.begin, image.end,
                            FileCommands::documentPath(paths.constFirst()));
                return;
            }
            f.OpenDroppedFile(paths);
        },
        Qt::QueuedConnection);
}

void CKumorialView::loadEncodingSettings()
{
    storedNewDocumentEncoding =
        settings.readString(Keys::section(Str::SectionEncoding), Keys::NewDocumentEncoding, QString());
    // An unknown value falls back to Shift_JIS, as if the key were missing.
    const std::optional<DocumentEncoding> stored = DocumentEncoding::fromString(storedNewDocumentEncoding);
    fileCommands->newDocumentEncoding = stored.value_or(DocumentEncoding::shiftJis());
}

void CKumorialView::saveEncodingSettings()
{
    const DocumentEncoding current = fileCommands->newDocumentEncoding;
    const std::optional<DocumentEncoding> stored = DocumentEncoding::fromString(storedNewDocumentEncoding);
    // The text read stands for the choice it gave, unknown or missing ones included.
    const QString value = current == stored.value_or(DocumentEncoding::shiftJis()) ? storedNewDocumentEncoding
                                                                                   : current.toString();
    settings.writeString(Keys::section(Str::SectionEncoding), Keys::NewDocumentEncoding, value,
                         SettingsSession::IfMissing::Leave);
}
