#pragma once

#include "core/proofread/Checker.h"
#include "core/settings/SettingsSession.h"
#include "shell/view/ProofreadWorker.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTextCursor>

class PaneWidget;
class ProfileStore;
class QMenu;

// Proofreading in the pane: checks the text as it is typed (on the worker's thread),
// underlines each finding, offers its suggestion, its ignoring and its rule's switch in
// the right-click menu, and steps from finding to finding.
class Proofreader : public QObject {
    Q_OBJECT
public:
    struct Place {
        // Selects the finding's text; the document moves it along with the edits around it.
        QTextCursor span;
        Proofread::Finding finding;
    };

    Proofreader(PaneWidget& pane, ProfileStore& profile, QObject* parent = nullptr);
    ~Proofreader() override;

    // Opens the analyser off the window's thread, then checks the text.
    void start();
    ProofreadWorker& worker() { return checker; }

    bool isEnabled() const { return enabled; }
    // Kept in the settings when the writer changes it.
    void setEnabled(bool on);
    const Proofread::RuleChoice& rules() const { return context.rules; }
    // Reads the rule choice and the dictionary again, as another part of the program may
    // have saved them.
    void reloadRules();
    void setMarkup(const QStringList& markup);
    void setEncoding(const DocumentEncoding& encoding);

    const QList<Place>& findings() const { return places; }
    // The findings shown are those of the text as it stands.
    bool isCurrent() const { return shown == revision; }
    // The finding at a document position, -1 when there is none. A finding that the
    // selection covers exactly wins, so the menu opened from the keyboard means it.
    int findingAt(int documentPosition) const;
    // Selects the finding in the pane.
    void goTo(int index);
    void next();
    void previous();
    void applySuggestion(int index);
    void ignore(int index);
    void disableRule(const QString& rule);

    // The ignored places, as the recovery copy keeps them.
    QStringList ignoredPlaces() const;
    void setIgnoredPlaces(const QStringList& places);

    // Checks the text now, on this thread, and shows the result: for tests and benchmarks.
    void checkNow();

Q_SIGNALS:
    void findingsChanged();
    // A finding was chosen: its index in findings().
    void findingChosen(int index);
    // The ignored places changed: the recovery copy is due.
    void ignoredChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void edited(int position, int removed, int added);
    void addMenuItems(QMenu* menu, int documentPosition);
    void schedule();
    QStringList lines() const;
    void take(const QList<Proofread::Finding>& found);
    QString placeKey(const Proofread::Finding& finding) const;
    void showUnderlines();
    void applyContext();

    PaneWidget& pane;
    SettingsSession settings;
    ProofreadWorker checker;
    Proofread::CheckContext context;
    bool enabled = true;
    bool started = false;
    bool scheduled = false;
    quint64 revision = 1;
    quint64 shown = 0; // the revision of the findings shown
    QList<Place> places;
    QList<Place> retired;
    QSet<QString> ignored;
    QStringList ignoredOrder;
};
