#pragma once

#include "core/document/Recovery.h"
#include "core/format/FormatTable.h"
#include "core/search/FindReplace.h"
#include "core/settings/SettingsSession.h"
#include "shell/framework/CommandRouter.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>

class EditPane;
class FindDialog;
class FileCommands;
class FrameLink;
class PaneWidget;
class Proofreader;
class Prompts;
class ProfileStore;
class QTimer;
class QWidget;

// The editor view: the one edit pane, the format table and the view's commands.
class CKumorialView : public QObject {
    Q_OBJECT
public:
    CKumorialView(ProfileStore& profile, Prompts& prompts, QWidget* parentWidget);
    // Saves every setting of the format table.
    ~CKumorialView() override;

    PaneWidget* paneWidget() const { return pane; }
    Proofreader* proofreader() const { return proof; }
    const CommandMap& commands() const { return commandMap; }
    // The document: its name, the file commands and the template.
    FileCommands& files() { return *fileCommands; }
    FormatTable& formats() { return table; }

    // The initial update: pane font, start-up document, hand-over to the frame.
    void initialUpdate(FrameLink* frame, const QStringList& arguments);

    // From here on the text is kept in recovery copies; a copy restored at start-up
    // replaces the start-up document, and the user hears of a file `arguments` named.
    void startRecovery(RecoveryStore& store, const std::optional<RecoveryCopy>& restored,
                       RecoverySchedule::Timing timing, const QStringList& arguments = {});

    // Inserts one character after the selection (the symbol picker's message).
    void insertCharacter(char16_t c);

    // The save question before the text may go; true when the caller may go on.
    bool QuerySaveChanges();

    int modified = 0;

    void publishUserFormatNames();
    void publishTransparency();

    // The pane font's face and size as the settings keep them: the size read at start-up
    // until a font is chosen, then the chosen font's.
    QString currentFace() const;
    int currentSize() const;

private:
    void registerViewCommands();
    void registerFormatCommands();
    // Each feature registers its commands from its own file (view/View*.cpp).
    void registerFileCommands();
    void loadEncodingSettings();
    // Writes the setting only when this run changed it, so a first exit writes the seed's
    // keys alone.
    void saveEncodingSettings();
    void registerFindCommands();
    void openFindDialog(bool replace);
    EditPane& findPane() const;
    void registerDialogCommands();
    void registerPrintCommands();
    void registerProofreadCommands();
    void recoveryDue();

    void SelectAllText();
    void ChooseEditorFont();
    void CopyAllText();
    void OpenBlogPage();

    ProfileStore& profile;
    // What the view read at start: its exit writes only what this run changed.
    SettingsSession settings{profile};
    Prompts& prompts;
    FormatTable table;
    PaneWidget* pane;
    // A child of the view: gone with it, before the pane.
    Proofreader* proof = nullptr;
    CommandMap commandMap;
    FrameLink* frameLink = nullptr;
    std::unique_ptr<FileCommands> fileCommands;
    // Unknown until asked for, and again after each change of the clipboard.
    std::optional<bool> clipboardHasText;
    bool fontChosen = false;
    QString storedNewDocumentEncoding;
    FindReplace finder{findPane(), prompts};
    QPointer<FindDialog> findDialog;
    std::unique_ptr<DocumentRecovery> recovery;
    QTimer* recoveryTimer = nullptr;
    QElapsedTimer recoveryClock;
};
