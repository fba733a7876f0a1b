/*
 * Builds and runs the main window: the constructor reads the stored edges and the always-on-top
 * flag, places the window, routes the frame and application command maps, and builds the menus,
 * the three toolbars and the status bar. createView then adds the view, its proofreader hooks, the
 * forwarding publish commands, the live counts and any preview left visible. The blog publisher is
 * made lazily from a module entry, and the reason for a failed load is kept in publishProblem.
 * closeEvent captures the window's placement and the preview's layout while the window still
 * shows, and the destructor writes them out, the preview keys before the view is destroyed and the
 * frame keys after.
 */
#include "shell/frame/CMainFrame.h"

#include "core/base/Modules.h"
#include "core/document/FileCommands.h"
#include "core/frame/Placement.h"
#include "core/res/Strings.h"
#include "core/res/Toolbars.h"
#include "core/settings/ProfileStore.h"
#include "core/settings/SettingsKeys.h"
#include "shell/dialogs/CProofreadDlg.h"
#include "shell/framework/ActionSet.h"
#include "shell/framework/BarState.h"
#include "shell/framework/LockIndicators.h"
#include "shell/framework/ModuleEntries.h"
#include "shell/framework/PlainText.h"
#include "shell/framework/QtEditPane.h"
#include "shell/framework/QtPrompts.h"
#include "shell/framework/ToolBars.h"
#include "shell/view/CKumorialView.h"
#include "shell/view/FindingsDock.h"
#include "shell/view/LiveCounts.h"
#include "shell/view/PreviewDock.h"
#include "shell/view/Proofreader.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>

// Defined where the blog code is linked into the program (the tests); otherwise the module
// is loaded.
#pragma weak kumorial_make_publisher

namespace {
// True when the session bus address is set in the environment, or when the runtime directory holds
// a "bus" entry; an unset or empty runtime directory counts as no bus.
bool sessionBusKnown()
{
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}
} // namespace

// The stored keys are read before placeWindow so that the window uses them; each read falls back
// to the member's initial value, so with no key alwaysOnTop stays 1.
CMainFrame::CMainFrame(ProfileStore& store, const CommandMap* applicationCommands)
    : profile(store), promptsObject(std::make_unique<QtPrompts>(this))
{
    const QString section = Keys::section(Str::SectionSettings);
    windowEdges.left = settings.readInt(section, Keys::Left, windowEdges.left);
    windowEdges.top = settings.readInt(section, Keys::Top, windowEdges.top);
    windowEdges.right = settings.readInt(section, Keys::Right, windowEdges.right);
    windowEdges.bottom = settings.readInt(section, Keys::Bottom, windowEdges.bottom);
    alwaysOnTop = settings.readInt(section, Keys::MostTopWindow, alwaysOnTop);

    setWindowTitle(resString(Str::AppTitle));
    initIconResources();
    placeWindow();
    // Only the exact value 1 sets the hint; any other stored number leaves an ordinary window, and
    // that number is written back unchanged at exit.
    if (alwaysOnTop == 1)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);

    // The view target is added only in createView, so view commands have no target before it runs.
    commandRouter.setTarget(CommandRouter::Frame, &frameCommands);
    commandRouter.setTarget(CommandRouter::Application, applicationCommands);
    registerFrameCommands();

    // A desktop's global menu bar is found over the session bus. Without a known bus, the
    // search would first try to start one, which takes longer than the rest of start-up.
    if (!sessionBusKnown())
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    // The action set is parented to the frame, which deletes it; it must exist before createBars
    // and createStatusBar, which both use it.
    actionsObject = new ActionSet(commandRouter, this);
    actionsObject->buildMenuBar(menuBar());
    actionsObject->bindAccelerators();

    createBars();
    createStatusBar();
    // Runs after createBars, so all three toolbars exist to take the stored layout.
    BarState::load(*this, toolBars(), profile, resString(Str::SectionToolBar));
    // Handing the icon to the window manager would only delay the window's first appearance.
    whenFirstPainted(this, [this] {
        setWindowIcon(programIcon());
        // The dictionary opens once the window is up, off this thread.
        if (viewObject)
            viewObject->proofreader()->start();
    });
}

// The order matters: the publisher and the live counts hold references into the view, so both go
// before it, and the frame keys are written last.
CMainFrame::~CMainFrame()
{
    // The filter exists only when some lock state was known; otherwise locks is null and nothing
    // was installed.
    if (locks)
        qApp->removeEventFilter(this);
    // Runs while previewDock still exists, because capturePreview reads its geometry when no
    // accepted close captured it.
    writePreviewKeys();
    liveCounts.reset();
    delete previewDock;
    delete findingsDock;
    publishController.reset();
    viewObject.reset();
    writeFrameKeys();
}

Prompts& CMainFrame::prompts() const
{
    return *promptsObject;
}

void CMainFrame::createView(const QStringList& arguments)
{
    viewObject = std::make_unique<CKumorialView>(profile, *promptsObject, this);
    viewObject->files().setEncodingHandler([this](const DocumentEncoding& e) {
        encodingPane->setText(e.displayName());
        lineBreakPane->setText(e.lineBreakName());
        viewObject->proofreader()->setEncoding(e);
    });
    connect(viewObject->proofreader(), &Proofreader::findingsChanged, this, [this] {
        ensureFindingsList();
        showFindingsCount();
    });
    commandRouter.setTarget(CommandRouter::View, &viewObject->commands());
    setCentralWidget(viewObject->paneWidget());
    viewObject->initialUpdate(this, arguments);
    // A restored untitled copy tied to a blog post: the blog code takes the tie now, so that
    // a save or a new document moves or drops it as it does for any other.
    if (viewObject->files().hasWaitingCompanionState() && !publisher())
        messagePane->setText(publishProblem);
    // Each publish command is registered on the frame map with a forwarding handler, because
    // publishCommands stays empty until the module fills it. A first Publish with the module
    // missing gets null from publisher(), shows publishProblem in a box, and the next click tries
    // the load again.
    for (const Cmd::Id id : PublishCommands)
        frameCommands.on(
            id,
            [this, id] {
                if (!publisher()) {
                    prompts().messageBox(publishProblem, Prompts::Buttons::Ok);
                    return;
                }
                if (const CommandMap::Entry* entry = publishCommands.find(id); entry && entry->handler)
                    entry->handler();
            },
            [this, id](CommandState& state) {
                // The updater never triggers the load: until the publisher exists, the state is
                // left as the router gave it.
                if (!publishController)
                    return;
                if (const CommandMap::Entry* entry = publishCommands.find(id); entry && entry->updater)
                    entry->updater(state);
            });
    proofreadSettingsObject = std::make_unique<ProofreadSettingsController>(profile, this);
    proofreadSettingsObject->registerCommands(frameCommands);
    connect(proofreadSettingsObject.get(), &ProofreadSettingsController::ruleChoiceChanged,
            viewObject->proofreader(), &Proofreader::reloadRules);
    // Needs countsLabel from createStatusBar and the view's pane, so it follows both.
    liveCounts = std::make_unique<LiveCounts>(*viewObject->paneWidget(), viewObject->formats(), *countsLabel);
    // Comes after the view exists, because ensurePreview reads the view's pane, files and formats.
    restorePreview();
    viewObject->paneWidget()->setFocus();
}

// Returns the existing controller, or null before createView; otherwise asks Modules::entry, which
// fills publishProblem when the entry cannot be had.
Publisher* CMainFrame::publisher()
{
    if (publishController || !viewObject)
        return publishController.get();
    const MakePublisher make = Modules::entry(Modules::Publish, kumorial_make_publisher, &publishProblem);
    if (!make)
        return nullptr;
    // A successful load clears the reason left by an earlier failure.
    publishProblem.clear();
    // The controller registers its handlers into publishCommands, which the frame owns. The syntax
    // callback stores the syntax, so a preview made later also gets it when ensurePreview calls
    // setSyntax.
    publishController.reset(
        make({profile, viewObject->files(), viewObject->paneWidget()->pane(), *statusBar(), this,
              &viewObject->formats(), publishCommands, [this](BlogSyntax syntax) {
                  blogSyntax = syntax;
                  if (previewDock)
                      previewDock->setSyntax(syntax);
              }}));
    return publishController.get();
}

void CMainFrame::placeWindow()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen, placement falls back to a 640 by 480 area at the origin.
    const QRect v = screen ? screen->virtualGeometry() : QRect(0, 0, 640, 480);
    const Placement::Frame f =
        Placement::placeOnScreen(windowEdges, {v.x(), v.y(), v.x() + v.width(), v.y() + v.height()});
    // The stored rectangle includes the window frame; its size is known only once the
    // window manager has framed the window, so the client size is corrected then.
    move(f.x, f.y);
    resize(f.width, f.height);
    // The outer size is remembered here. fitFrameSize subtracts the margins once they are known:
    // stored 800 by 600 with margins 4, 30, 4, 4 gives a client resize to 792 by 566.
    wantedFrameSize = QSize(f.width, f.height);
}

void CMainFrame::fitFrameSize()
{
    // A maximized, full-screen or minimized window's frame says nothing about its normal size.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    const QMargins m(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                     frame.bottom() - client.bottom());
    // Negative margins mean the frame and client geometry are not yet consistent, so the margins
    // are not trusted.
    if (m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0)
        return;
    frameMargins = m;
    // Null margins mean the window is not framed yet, so the wanted size is kept for a later move
    // or resize event.
    if (wantedFrameSize.isValid() && !m.isNull()) {
        const QSize wanted = wantedFrameSize;
        // Cleared before the resize, because resize() leads back into resizeEvent and
        // fitFrameSize; keeping it would shrink the window again.
        wantedFrameSize = QSize();
        resize(wanted.width() - m.left() - m.right(), wanted.height() - m.top() - m.bottom());
    }
}

void CMainFrame::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    fitFrameSize();
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    fitFrameSize();
}

void CMainFrame::createBars()
{
    // One row per toolbar: the member it fills, its bar id and its title string.
    const struct {
        QToolBar** bar;
        int id;
        int title;
    } bars[] = {{&mainToolBar, Bar::MainId, Str::MainToolBarTitle},
                {&formatToolBar, Bar::FormatId, Str::FormatToolBarTitle},
                {&userToolBar, Bar::UserId, Str::UserToolBarTitle}};
    QVector<Cmd::Id> watched;
    bool first = true;
    for (const auto& b : bars) {
        *b.bar = buildToolBar(*actionsObject, b.id, resString(b.title), this);
        // A break before every bar after the first puts each bar on its own row in the top area.
        if (!first)
            addToolBarBreak(Qt::TopToolBarArea);
        addToolBar(Qt::TopToolBarArea, *b.bar);
        watched += toolbarCommands(b.id);
        first = false;
    }
    // The commands of all three bars are handed over in a single call.
    actionsObject->watchOnIdle(watched);
}

void CMainFrame::createStatusBar()
{
    statusBar()->setObjectName(QStringLiteral("StatusBar59393"));
    messagePane = new QLabel(resString(Str::Ready));
    messagePane->setObjectName(QStringLiteral("MessagePane"));
    messagePane->setTextFormat(Qt::PlainText);
    // A long prompt takes what room is left rather than pushing the other panes aside.
    messagePane->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Stretch 1 lets the message pane take the space the permanent panes on the right leave.
    statusBar()->addWidget(messagePane, 1);
    connect(actionsObject, &ActionSet::promptRequested, this, [this](const QString& text) {
        messagePane->setText(text.isEmpty() ? resString(Str::Ready) : text);
    });
    // Permanent widgets line up in the order added: counts, findings, encoding, line breaks, then
    // the four lock panes.
    countsLabel = new CountsPane;
    statusBar()->addPermanentWidget(countsLabel);
    findingsCount = new QLabel;
    findingsCount->setObjectName(QStringLiteral("FindingsPane"));
    statusBar()->addPermanentWidget(findingsCount);
    const auto documentPane = [this](const QString& name, int tip) {
        auto* pane = new QLabel;
        pane->setObjectName(name);
        pane->setAlignment(Qt::AlignCenter);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        pane->setToolTip(resString(tip));
        statusBar()->addPermanentWidget(pane);
        return pane;
    };
    encodingPane = documentPane(QStringLiteral("EncodingPane"), Str::EncodingPaneTip);
    lineBreakPane = documentPane(QStringLiteral("LineBreakPane"), Str::LineBreakPaneTip);
    // Index i pairs this text with lockPanes[i] and with entry i of LockIndicators::query, so all
    // three orders must match.
    const int texts[] = {Str::IndicatorKana, Str::IndicatorCaps, Str::IndicatorNum, Str::IndicatorScroll};
    for (int i = 0; i < 4; ++i) {
        auto* pane = new QLabel(resString(texts[i]));
        pane->setAlignment(Qt::AlignCenter);
        pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // Sized to the label text plus 8 pixels, so a pane keeps its width when updateLockPanes
        // blanks it.
        pane->setMinimumWidth(pane->sizeHint().width() + 8);
        // Dimmed until a state is known; if no lock is ever known, the panes stay dimmed with
        // their labels.
        pane->setEnabled(false);
        statusBar()->addPermanentWidget(pane);
        lockPanes[i] = pane;
    }
    locks = std::make_unique<LockIndicators>();
    const auto states = locks->query();
    // When every lock reports Unknown, the indicators are dropped and no application filter is
    // installed.
    if (std::all_of(states.begin(), states.end(), [](auto s) { return s == LockIndicators::Unknown; })) {
        locks.reset();
        return;
    }
    // An application-wide filter catches key releases in any window of the program.
    qApp->installEventFilter(this);
    updateLockPanes();
}

void CMainFrame::updateLockPanes()
{
    const int texts[] = {Str::IndicatorKana, Str::IndicatorCaps, Str::IndicatorNum, Str::IndicatorScroll};
    const auto states = locks->query();
    for (int i = 0; i < 4; ++i) {
        // Off shows a blank pane; a lock the keyboard map does not report stays dimmed.
        lockPanes[i]->setEnabled(states[i] != LockIndicators::Unknown);
        // Caps On shows its label enabled; Off leaves an enabled blank pane; Unknown keeps the
        // label but dims it.
        lockPanes[i]->setText(states[i] == LockIndicators::Off ? QString() : resString(texts[i]));
    }
}

// Filtering key releases only on window objects updates the panes once per key. Application
// activation catches a lock toggled while another program had focus.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    // A key event reaches the window first and then each widget it passes through.
    if (locks && ((event->type() == QEvent::KeyRelease && watched->isWindowType()) ||
                  (event->type() == QEvent::ApplicationActivate && watched == qApp)))
        updateLockPanes();
    return QMainWindow::eventFilter(watched, event);
}

bool CMainFrame::event(QEvent* event)
{
    // Status tips go to the message pane, and an empty tip restores Ready. Returning true keeps
    // the base class from also showing the tip.
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        messagePane->setText(tip.isEmpty() ? resString(Str::Ready) : tip);
        return true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::setUserFormatNames(const std::array<QString, 10>& names)
{
    userFormatNames = names;
    // The ten user format actions are assumed to have consecutive ids starting at UserFormatFirst.
    for (int i = 0; i < 10; ++i)
        actionsObject->action(Cmd::Id(Cmd::UserFormatFirst + i))
            ->setToolTip(PlainText::toolTip(Placement::tooltipOfName(names[i])));
}

void CMainFrame::formatsChanged()
{
    // What counts as markup changed with them.
    if (liveCounts)
        liveCounts->update();
    // The proofreader's markup list is rebuilt from the current format table.
    if (viewObject)
        viewObject->proofreader()->setMarkup(Proofread::markupTexts(viewObject->formats()));
}

void CMainFrame::registerFrameCommands()
{
    // Each entry is an id, a handler, and optionally an updater that fills the menu and toolbar
    // check state.
    frameCommands.on(Cmd::AppExit, [this] { close(); });
    frameCommands.on(
        Cmd::ViewStatusBar, [this] { statusBar()->setVisible(statusBar()->isHidden()); },
        [this](CommandState& s) { s.checked = statusBar()->isHidden() ? 0 : 1; });
    frameCommands.on(
        Cmd::ViewToolBar, [this] { ToggleToolBars(); },
        [this](CommandState& s) {
            const QList<QToolBar*> bars = toolBars();
            // The updater recomputes the flag from the real bars. If the writer hid just one bar,
            // the flag becomes 0, and the next toggle shows all three.
            toolBarsVisible =
                std::none_of(bars.begin(), bars.end(), [](QToolBar* b) { return b->isHidden(); });
            s.checked = toolBarsVisible;
        });
    frameCommands.on(
        Cmd::ViewPreview, [this] { TogglePreview(); },
        [this](CommandState& s) { s.checked = previewDock && !previewDock->isHidden() ? 1 : 0; });
    frameCommands.on(
        Cmd::AlwaysOnTop, [this] { ToggleAlwaysOnTop(); },
        [this](CommandState& s) { s.checked = alwaysOnTop == 1 ? 1 : 0; });
    frameCommands.on(
        Cmd::Translucency, [this] { ToggleTranslucency(); },
        [this](CommandState& s) { s.checked = translucent == 1 ? 1 : 0; });
    frameCommands.on(
        Cmd::FindingsList, [this] { ToggleFindingsList(); },
        [this](CommandState& s) { s.checked = findingsDock && !findingsDock->isHidden() ? 1 : 0; });
    // Registered with empty handlers, so these ids resolve in the frame map but do nothing.
    frameCommands.on(Cmd::NextPane, [] {});
    frameCommands.on(Cmd::PrevPane, [] {});
}

FindingsDock* CMainFrame::ensureFindingsList()
{
    if (findingsDock)
        return findingsDock;
    // Needs the view's proofreader, so it is only valid after createView. The dock is created
    // hidden in the bottom area.
    findingsDock = new FindingsDock(*viewObject->proofreader(), this);
    findingsDock->hide();
    addDockWidget(Qt::BottomDockWidgetArea, findingsDock);
    return findingsDock;
}

void CMainFrame::ToggleFindingsList()
{
    FindingsDock* dock = ensureFindingsList();
    dock->setVisible(dock->isHidden());
}

void CMainFrame::showFindingsCount()
{
    // Shown while there is something to count: a clean text leaves the room to the others.
    const Proofreader* proofreader = viewObject->proofreader();
    // A disabled proofreader counts as zero findings. With 3 findings the pane shows the count
    // text with 3; with 0 it is blanked and hidden.
    const qsizetype count = proofreader->isEnabled() ? proofreader->findings().size() : 0;
    findingsCount->setText(count > 0 ? resString(Str::FindingsCount).arg(count) : QString());
    findingsCount->setVisible(count > 0);
}

void CMainFrame::ToggleToolBars()
{
    // Toggles from the stored flag, which the ViewToolBar updater keeps in step with the bars.
    toolBarsVisible = toolBarsVisible == 1 ? 0 : 1;
    for (QToolBar* bar : toolBars())
        bar->setVisible(toolBarsVisible == 1);
}

void CMainFrame::ToggleAlwaysOnTop()
{
    alwaysOnTop = alwaysOnTop == 1 ? 0 : 1;
    // The visibility is taken before the flag change, so the check below can tell whether the
    // change hid the window.
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, alwaysOnTop == 1);
    // Changing the hint may hide a shown window on some platforms.
    if (wasVisible && !isVisible())
        show();
}

void CMainFrame::ToggleTranslucency()
{
    // The opacity is appliedAlpha divided by 255: the off state uses 255, which gives 1.0
    // (opaque), and the on state uses alphaOf of the current transparency.
    if (translucent == 1) {
        translucent = 0;
        appliedAlpha = 255;
    } else {
        translucent = 1;
        appliedAlpha = Placement::alphaOf(transparency);
    }
    setWindowOpacity(appliedAlpha / 255.0);
}

void CMainFrame::SaveBarState()
{
    BarState::save(*this, toolBars(), profile, resString(Str::SectionToolBar));
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // The bar layout is saved even when the close is then refused.
    SaveBarState();
    // A publish under way is the blog code's to settle (or to ask about) before anything goes.
    if (publishController && !publishController->mayClose()) {
        event->ignore();
        return;
    }
    if (viewObject && !viewObject->QuerySaveChanges()) {
        event->ignore();
        return;
    }
    // The normal geometry with the frame margins added is the outer rectangle the stored edges
    // describe, so a maximized window stores its restored place.
    normalRect = normalGeometry().marginsAdded(frameMargins);
    placementCaptured = true;
    capturePreview();
    event->accept();
}

void CMainFrame::writeFrameKeys()
{
    const QString section = Keys::section(Str::SectionSettings);
    // placementCaptured stays false unless a close was accepted; then the edges stay as they were
    // and only the always-on-top flag is written.
    ProfileStore::Batch batch(profile);
    if (placementCaptured) {
        settings.writeInt(section, Keys::Left, normalRect.left());
        settings.writeInt(section, Keys::Top, normalRect.top());
        // Right and Bottom are exclusive edges: left 100 with width 800 is stored as right 900,
        // the form placeWindow reads back.
        settings.writeInt(section, Keys::Right, normalRect.left() + normalRect.width());
        settings.writeInt(section, Keys::Bottom, normalRect.top() + normalRect.height());
    }
    settings.writeInt(section, Keys::MostTopWindow, alwaysOnTop);
}

namespace {
namespace PreviewKeys {
const QString Visible = QStringLiteral("Visible");
const QString Area = QStringLiteral("Area");
const QString Floating = QStringLiteral("Floating");
const QString Left = QStringLiteral("Left");
const QString Top = QStringLiteral("Top");
const QString Width = QStringLiteral("Width");
const QString Height = QStringLiteral("Height");
} // namespace PreviewKeys

// Any stored value that is not one of the four single areas, such as 0 or a combination, falls
// back to the right area.
Qt::DockWidgetArea dockArea(int stored)
{
    switch (stored) {
    case Qt::LeftDockWidgetArea:
    case Qt::RightDockWidgetArea:
    case Qt::TopDockWidgetArea:
    case Qt::BottomDockWidgetArea:
        return Qt::DockWidgetArea(stored);
    default:
        return Qt::RightDockWidgetArea;
    }
}
} // namespace

PreviewDock* CMainFrame::ensurePreview()
{
    if (previewDock)
        return previewDock;
    previewDock = new PreviewDock(*viewObject->paneWidget(), *promptsObject, this);
    // An untitled document has no path, so the folder source gives an empty string.
    previewDock->setFolderSource([this] {
        const QString& path = viewObject->files().filePath;
        return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
    });
    previewDock->setBlogPageSource([this] { return viewObject->formats().webPage; });
    previewDock->setSyntax(blogSyntax);
    connect(previewDock, &PreviewDock::linkRefused, messagePane, &QLabel::setText);
    const QString section = Keys::section(Str::SectionPreview);
    const Qt::DockWidgetArea area =
        dockArea(settings.readInt(section, PreviewKeys::Area, Qt::RightDockWidgetArea));
    previewDock->hide();
    addDockWidget(area, previewDock);
    // A stored width or height of 0 (the default) means no size was kept.
    const int w = settings.readInt(section, PreviewKeys::Width, 0);
    const int h = settings.readInt(section, PreviewKeys::Height, 0);
    const bool floating = settings.readInt(section, PreviewKeys::Floating, 0) == 1;
    // Read even when docked, where the exit writes 0: so a docked run leaves the place
    // another copy floated it to.
    const QPoint at(settings.readInt(section, PreviewKeys::Left, floating ? x() : 0),
                    settings.readInt(section, PreviewKeys::Top, floating ? y() : 0));
    if (floating) {
        previewDock->setFloating(true);
        // The stored size is clamped: 50 by 5000 comes back as 120 by 4000.
        const QRect wanted(at, QSize(std::clamp(w, 120, 4000), std::clamp(h, 80, 4000)));
        // A place on a screen that is gone comes back beside the window.
        const QScreen* screen = QGuiApplication::screenAt(wanted.topLeft());
        previewDock->setGeometry(screen ? wanted : QRect(geometry().topRight(), wanted.size()));
    } else if (w > 0 && h > 0) {
        const bool side = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
        // Side docks are sized by the stored width, top and bottom docks by the stored height.
        resizeDocks({previewDock}, {side ? w : h}, side ? Qt::Horizontal : Qt::Vertical);
    } else {
        // With no stored size, the dock takes half the window's width.
        resizeDocks({previewDock}, {width() / 2}, Qt::Horizontal);
    }
    return previewDock;
}

void CMainFrame::TogglePreview()
{
    PreviewDock* dock = ensurePreview();
    dock->setVisible(dock->isHidden());
}

void CMainFrame::restorePreview()
{
    // Only a stored 1 creates the dock at start-up, so a run that never shows the preview makes no
    // dock.
    if (settings.readInt(Keys::section(Str::SectionPreview), PreviewKeys::Visible, 0) == 1)
        ensurePreview()->show();
}

void CMainFrame::capturePreview()
{
    if (!previewDock)
        return;
    // Called from closeEvent while the window still shows. The destructor calls it as well when no
    // accepted close did so.
    previewPlace.captured = true;
    previewPlace.visible = previewDock->isHidden() ? 0 : 1;
    previewPlace.area = dockWidgetArea(previewDock);
    previewPlace.floating = previewDock->isFloating() ? 1 : 0;
    previewPlace.geometry = previewDock->geometry();
}

void CMainFrame::writePreviewKeys()
{
    // A run that never showed the preview leaves the settings file as it was.
    if (!previewDock)
        return;
    if (!previewPlace.captured)
        capturePreview();
    const QString section = Keys::section(Str::SectionPreview);
    const QRect g = previewPlace.geometry;
    // A docked preview writes position 0, 0, which ensurePreview reads only when the dock floats.
    const QPoint at = previewPlace.floating == 1 ? g.topLeft() : QPoint();
    ProfileStore::Batch batch(profile);
    settings.writeInt(section, PreviewKeys::Visible, previewPlace.visible);
    settings.writeInt(section, PreviewKeys::Area, previewPlace.area);
    settings.writeInt(section, PreviewKeys::Floating, previewPlace.floating);
    settings.writeInt(section, PreviewKeys::Left, at.x());
    settings.writeInt(section, PreviewKeys::Top, at.y());
    settings.writeInt(section, PreviewKeys::Width, g.width());
    settings.writeInt(section, PreviewKeys::Height, g.height());
}
