/*
 * Exercises the main window of the CKumorialApp editor end to end. Each test starts a real
 * application on a fresh temporary settings folder, drives menus, toolbars, dialogs and the
 * command router, and then reads Kumorial.ini back through ProfileStore or as raw bytes to check
 * what was stored. start() and quit() bracket each run, and some tests start twice to check that a
 * setting survives a restart. Dialogs are answered ahead of time through TestSupport::answerNext,
 * so no test waits for a user.
 */
#include "core/res/CommandIds.h"
#include "core/res/ControlIds.h"
#include "core/res/Toolbars.h"
#include "core/settings/ProfileStore.h"
#include "shell/app/CAboutDlg.h"
#include "shell/app/CKumorialApp.h"
#include "shell/dialogs/DialogBuilder.h"
#include "shell/frame/CMainFrame.h"
#include "shell/framework/ActionSet.h"
#include "shell/framework/ModuleEntries.h"
#include "shell/framework/QtEditPane.h"
#include "shell/view/CKumorialView.h"
#include "shell/view/ViewPrinting.h"
#include "support/DialogAnswers.h"

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QFontDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <unistd.h>

namespace {
// Section name shared by the window rectangle, the always-on-top flag and the donations link keys.
const QString Settings = QStringLiteral("Settings");

// Returns the stored window rectangle as {Left, Top, Right, Bottom}. Each key defaults to -1, so a
// key that was never written is told apart from a stored 0.
QList<int> rectKeys(const ProfileStore& ini)
{
    return {ini.readInt(Settings, QStringLiteral("Left"), -1),
            ini.readInt(Settings, QStringLiteral("Top"), -1),
            ini.readInt(Settings, QStringLiteral("Right"), -1),
            ini.readInt(Settings, QStringLiteral("Bottom"), -1)};
}
// Drags a docked bar by its handle far below the window, as a user makes it float.
void dragAway(QToolBar* bar)
{
    // Width of the drag handle in the current style. Pressing at its middle makes the press start
    // a move of the toolbar rather than hit a button.
    const int handle = bar->style()->pixelMetric(QStyle::PM_ToolBarHandleExtent, nullptr, bar);
    const QPoint press(bar->layout()->contentsMargins().left() + handle / 2, bar->height() / 2);
    const QPoint pressAt = bar->mapToGlobal(press);
    // Moves three window heights straight down, so the drop point lies outside the frame and
    // outside any dock area.
    const QPoint offset(0, 3 * bar->window()->height());
    const auto send = [bar](QEvent::Type type, QPoint local, QPoint global, Qt::MouseButtons buttons) {
        QMouseEvent e(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(bar, &e);
    };
    // The press and the move carry the left button as held. The release carries no buttons, which
    // ends the drag where the move left the bar.
    send(QEvent::MouseButtonPress, press, pressAt, Qt::LeftButton);
    send(QEvent::MouseMove, press + offset, pressAt + offset, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, press, pressAt + offset, Qt::NoButton);
}
} // namespace

// Each private slot is one QtTest case. The *_data slots fill the rows that the slot of the same
// name fetches with QFETCH.
class TestMainFrame : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void placement_data();
    void placement();
    void alwaysOnTopPersists();
    void translucency_data();
    void translucency();
    void newTransparencyWaitsForNextSwitchOn();
    void toolBarsStandInThreeRows();
    void toolBarToggleFollowsEveryBar();
    void floatingToolBarCloses();
    void userButtonTooltips();
    void statusBarShowsPrompts();
    void blogCommandsLoadOnFirstUse();
    void pasteFollowsTheClipboard();
    void barLayoutRoundTrip_data();
    void barLayoutRoundTrip();
    void closeSavesBarsEvenWhenCancelled();
    void donationsLink_data();
    void donationsLink();
    void handEditsSurviveExit();
    void twoCopiesKeepEachOthersSettings();
    void quotedWordComesBack();
    void fontSizeAsStored_data();
    void fontSizeAsStored();
    void settingsFolder_data();
    void settingsFolder();
    void aboutBoxKeepsOpenOnLink();
    void printingPaginates();

private:
    // The frame belongs to the running app, so this must only be called between start() and
    // quit().
    CMainFrame* frame() { return app->mainFrame(); }
    // The settings file sits in the temporary folder handed to InitInstance, so each test reads
    // and writes its own copy.
    QString iniPath() const { return dir->filePath(QStringLiteral("Kumorial.ini")); }
    // Overwrites the whole settings file before start() so the app reads exactly these bytes.
    // QVERIFY returns from this helper only, not from the calling test.
    void writeIni(const QByteArray& text)
    {
        QFile f(iniPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Creates a new app on the current temporary folder and waits until the frame is on screen.
    // The geometry and toolbar checks only hold once the window is exposed.
    void start()
    {
        app = std::make_unique<CKumorialApp>();
        app->InitInstance({}, dir->path());
        QVERIFY(QTest::qWaitForWindowExposed(frame()));
    }
    // Clears the modified flag first, so closing asks no save question. The frame must accept the
    // close, which is when settings are written. The app is then destroyed before any test reads
    // the file.
    void quit()
    {
        frame()->view()->modified = 0;
        QVERIFY(frame()->close());
        app.reset();
    }
    QMenu* menu(const QString& title) { return frame()->actionSet()->menuOf(title); }
    // Menu actions carry their command id in data(). Separators are skipped because their data is
    // not a command.
    bool inMenu(QMenu* m, Cmd::Id id)
    {
        for (QAction* a : m->actions())
            if (!a->isSeparator() && a->data().toInt() == id)
                return true;
        return false;
    }

    // Recreated in init() for every test and row, so no settings file carries over from one case
    // to the next.
    std::unique_ptr<QTemporaryDir> dir;
    // Empty between tests. Two tests move it aside to keep a second copy running.
    std::unique_ptr<CKumorialApp> app;
};

// Runs before every test function and before every data row.
void TestMainFrame::init()
{
    dir = std::make_unique<QTemporaryDir>();
}

// Clears the modified flag so that destroying a frame left open by a failed check does not stop on
// a save question. The app goes before the folder it writes into.
void TestMainFrame::cleanup()
{
    if (app && frame())
        frame()->view()->modified = 0;
    app.reset();
    dir.reset();
}

// Each row gives the file contents, whether to maximise before exit, and the frame geometry
// expected at start. The same rectangle is expected back in the file after exit.
void TestMainFrame::placement_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("maximise");
    QTest::addColumn<QRect>("opened");

    // The virtual desktop spans all screens. vr is the first x past its right edge.
    const QRect v = QGuiApplication::primaryScreen()->virtualGeometry();
    const int vr = v.x() + v.width();
    // With no file the default frame is 639×319 at the origin, so the keys written on exit are
    // Right=639 and Bottom=319.
    QTest::newRow("no file -> 0,0 639x319") << QByteArray() << false << QRect(0, 0, 639, 319);
    // Left lies 3000 px past the right edge with a 640 px width. The expected frame is moved back
    // so its right side touches vr, and the width and height are kept.
    QTest::newRow("left beyond the right edge -> right edge on it")
        << QStringLiteral("[Settings]\nLeft=%1\nTop=20\nRight=%2\nBottom=340\n")
               .arg(vr + 3000)
               .arg(vr + 3640)
               .toUtf8()
        << false << QRect(vr - 640, 20, 640, 320);
    // A negative left is clamped to 0 and the width 200 − (−300) = 500 is kept.
    QTest::newRow("left -300 -> 0, width kept")
        << QByteArray("[Settings]\nLeft=-300\nTop=0\nRight=200\nBottom=300\n") << false
        << QRect(0, 0, 500, 300);
    // Right is not greater than Left and Bottom is below Top, so only the position is kept and the
    // default size is used.
    QTest::newRow("damaged rectangle -> default size")
        << QByteArray("[Settings]\nLeft=10\nTop=15\nRight=10\nBottom=5\n") << false
        << QRect(10, 15, 639, 319);
    // Maximised at exit, the normal rectangle 400×300 is still the one stored, not the maximised
    // geometry.
    QTest::newRow("maximised at exit -> normal rectangle stored")
        << QByteArray("[Settings]\nLeft=20\nTop=30\nRight=420\nBottom=330\n") << true
        << QRect(20, 30, 400, 300);
}

void TestMainFrame::placement()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, maximise);
    QFETCH(QRect, opened);
    // An empty row means no settings file is written at all.
    if (!ini.isEmpty())
        writeIni(ini);
    start();
    QCOMPARE(frame()->frameGeometry(), opened);
    if (maximise) {
        frame()->showMaximized();
        QTRY_VERIFY(frame()->isMaximized());
        // Shows that maximising really changed the geometry, so the stored keys can only match if
        // the normal rectangle is saved.
        QVERIFY(frame()->geometry() != opened);
    }
    quit();
    const ProfileStore stored(iniPath());
    // Right and Bottom are stored as left + width and top + height. Those are one past
    // QRect::right() and QRect::bottom(), e.g. 0 + 639 = 639 for the default frame.
    QCOMPARE(rectKeys(stored), (QList<int>{opened.left(), opened.top(), opened.left() + opened.width(),
                                           opened.top() + opened.height()}));
}

// Always-on-top starts on without a file. Switching it off must reach the window flags, the menu
// check and the MostTopWindow key, and the next start must read it back.
void TestMainFrame::alwaysOnTopPersists()
{
    start();
    QAction* item = frame()->actionSet()->action(Cmd::AlwaysOnTop);
    frame()->actionSet()->updateMenu(menu(QStringLiteral("表示(&V)")));
    // The check state is only refreshed by updateMenu, as when the menu opens.
    QVERIFY(item->isChecked());
    QVERIFY(frame()->windowFlags() & Qt::WindowStaysOnTopHint);

    item->trigger();
    QCOMPARE(frame()->alwaysOnTop, 0);
    QVERIFY(!(frame()->windowFlags() & Qt::WindowStaysOnTopHint));
    // Changing window flags hides a Qt widget, so this confirms the frame is shown again after the
    // switch.
    QVERIFY(frame()->isVisible());
    QVERIFY(!item->isChecked());
    quit();
    QCOMPARE(ProfileStore(iniPath()).readInt(Settings, QStringLiteral("MostTopWindow"), -1), 0);

    // The second start reads MostTopWindow=0 and so opens without the stay-on-top hint.
    start();
    QCOMPARE(frame()->alwaysOnTop, 0);
    QVERIFY(!(frame()->windowFlags() & Qt::WindowStaysOnTopHint));
}

// Maps the stored transparency percentage to the alpha applied when translucency is switched on.
void TestMainFrame::translucency_data()
{
    QTest::addColumn<int>("transparency");
    QTest::addColumn<int>("alpha");
    // The expected alphas equal 255 × (100 − t) / 100 rounded down: 255 × 90 / 100 = 229.5 → 229,
    // 127.5 → 127 and 25.5 → 25.
    QTest::newRow("10% -> 229") << 10 << 229;
    QTest::newRow("50% default -> 127") << 50 << 127;
    QTest::newRow("90% -> 25") << 90 << 25;
}

// F4 pressed in the edit pane toggles translucency. The percentage is read from the [Option]
// section, while opacity stays 1.0 until the first toggle.
void TestMainFrame::translucency()
{
    QFETCH(int, transparency);
    QFETCH(int, alpha);
    writeIni(QStringLiteral("[Option]\nTransparency=%1\n").arg(transparency).toUtf8());
    start();
    QCOMPARE(frame()->translucent, 0);
    QCOMPARE(frame()->windowOpacity(), 1.0);
    QTest::keyClick(frame()->view()->paneWidget(), Qt::Key_F4);
    QCOMPARE(frame()->translucent, 1);
    QCOMPARE(frame()->appliedAlpha, alpha);
    // windowOpacity is a fraction, so it is scaled back to 0..255 and rounded to compare with the
    // integer alpha.
    QCOMPARE(qRound(frame()->windowOpacity() * 255), alpha);
    // The menu check is refreshed only for the listed command, as in an update pass.
    frame()->actionSet()->updateActions({Cmd::Translucency});
    QVERIFY(frame()->actionSet()->action(Cmd::Translucency)->isChecked());

    QTest::keyClick(frame()->view()->paneWidget(), Qt::Key_F4);
    QCOMPARE(frame()->translucent, 0);
    QCOMPARE(frame()->windowOpacity(), 1.0);
}

// Paste is enabled exactly while the clipboard holds text, also when the clipboard changes
// between two update passes.
void TestMainFrame::pasteFollowsTheClipboard()
{
    // The clipboard already holds text before start, so the first update pass must find it without
    // any change signal.
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->setText(QStringLiteral("before start"));
    start();
    ActionSet* actions = frame()->actionSet();
    const auto pasteEnabled = [actions] {
        actions->updateActions({Cmd::EditPaste});
        return actions->action(Cmd::EditPaste)->isEnabled();
    };
    QVERIFY(pasteEnabled());
    clipboard->clear();
    QVERIFY(!pasteEnabled());
    // A second pass with no clipboard change in between must give the same disabled result.
    QVERIFY(!pasteEnabled());
    clipboard->setText(QStringLiteral("abc"));
    QVERIFY(pasteEnabled());
}

// A transparency changed while translucency is on leaves the current alpha alone. The new value
// takes effect only when translucency is next switched on.
void TestMainFrame::newTransparencyWaitsForNextSwitchOn()
{
    start();
    const CommandRouter& router = frame()->router();
    router.dispatch(Cmd::Translucency);
    // 127 comes from the default of 50 %.
    QCOMPARE(frame()->appliedAlpha, 127);
    frame()->view()->formats().transparency = 20;
    frame()->view()->publishTransparency(); // as after OK in the options dialog
    QCOMPARE(frame()->appliedAlpha, 127);
    QCOMPARE(qRound(frame()->windowOpacity() * 255), 127);
    router.dispatch(Cmd::Translucency);
    router.dispatch(Cmd::Translucency);
    // After switching off and on again the new 20 % applies: 255 × 80 / 100 = 204.
    QCOMPARE(frame()->appliedAlpha, 204);
    QCOMPARE(qRound(frame()->windowOpacity() * 255), 204);
}

// Only the first three bars are checked. Each is docked at the top, with its visible buttons in
// the order of its table and an icon on each.
void TestMainFrame::toolBarsStandInThreeRows()
{
    start();
    const QList<QToolBar*> bars = frame()->toolBars();
    const int ids[] = {Bar::MainId, Bar::FormatId, Bar::UserId};
    int lastY = -1;
    for (int i = 0; i < 3; ++i) {
        QToolBar* bar = bars[i];
        QCOMPARE(frame()->toolBarArea(bar), Qt::TopToolBarArea);
        // Each bar lies strictly lower than the one before, so the three stand in separate rows
        // rather than side by side.
        QVERIFY2(bar->y() > lastY, qPrintable(bar->objectName()));
        lastY = bar->y();
        // Separators are recorded as 0 on both sides so their positions take part in the
        // comparison. A 0 entry in the table is assumed to mean a separator.
        QList<int> shown, table;
        for (QAction* a : bar->actions())
            if (a->isVisible()) // the close button of a floating bar is hidden while docked
                shown << (a->isSeparator() ? 0 : a->data().toInt());
        for (Cmd::Id id : toolbarButtons(ids[i]))
            table << id;
        QCOMPARE(shown, table);
        // Hidden actions and separators are exempt, and every other action must have an icon.
        for (QAction* a : bar->actions())
            QVERIFY2(!a->isVisible() || a->isSeparator() || !a->icon().isNull(),
                     qPrintable(QString::number(a->data().toInt())));
    }
    // Tooltips come from the command's short text, checked here on the File New command.
    QCOMPARE(frame()->actionSet()->action(Cmd::FileNew)->toolTip(), QStringLiteral("新規ファイル"));
}

// One menu item stands for all three bars. It shows checked only when every bar is shown and, when
// triggered, hides or shows all of them together.
void TestMainFrame::toolBarToggleFollowsEveryBar()
{
    start();
    QMenu* view = menu(QStringLiteral("表示(&V)"));
    QAction* item = frame()->actionSet()->action(Cmd::ViewToolBar);
    const QList<QToolBar*> bars = frame()->toolBars();
    const auto shown = [&bars] {
        QList<bool> s;
        for (QToolBar* b : bars)
            s << !b->isHidden();
        return s;
    };
    frame()->actionSet()->updateMenu(view);
    QVERIFY(item->isChecked());

    item->trigger();
    QCOMPARE(shown(), (QList<bool>{false, false, false}));
    // Hiding the toolbars must leave the status bar alone.
    QVERIFY(frame()->statusBar()->isVisible());
    frame()->actionSet()->updateMenu(view);
    QVERIFY(!item->isChecked());
    item->trigger();
    QCOMPARE(shown(), (QList<bool>{true, true, true}));

    // One bar closed by itself: the item shows unchecked and brings all three back.
    frame()->formatToolBar->close();
    frame()->actionSet()->updateMenu(view);
    QVERIFY(!item->isChecked());
    QCOMPARE(frame()->toolBarsVisible, 0);
    item->trigger();
    QCOMPARE(shown(), (QList<bool>{true, true, true}));
    frame()->actionSet()->updateMenu(view);
    QVERIFY(item->isChecked());
}

// A bar that floats shows its own close button, and the button is hidden while the bar is docked.
// Closing one floating bar hides only that bar and unchecks the shared menu item.
void TestMainFrame::floatingToolBarCloses()
{
    start();
    QMenu* view = menu(QStringLiteral("表示(&V)"));
    QAction* item = frame()->actionSet()->action(Cmd::ViewToolBar);
    QToolBar* bar = frame()->formatToolBar;
    auto* closeButton = bar->findChild<QToolButton*>(QStringLiteral("closeButton"));
    QVERIFY(closeButton);
    // isVisibleTo checks the button relative to its bar, so the bar's own state does not affect
    // the result.
    QVERIFY(!closeButton->isVisibleTo(bar));

    dragAway(bar);
    QVERIFY2(bar->isFloating(), "the bar did not float after the drag");
    // The button is shown after the bar has finished floating, which may happen after the release
    // event, hence the wait.
    QTRY_VERIFY_WITH_TIMEOUT(closeButton->isVisible(), 3000);
    frame()->actionSet()->updateMenu(view);
    QVERIFY(item->isChecked());

    closeButton->click();
    QVERIFY(bar->isHidden());
    // The main bar stays shown, so the close affected only this bar.
    QVERIFY(!frame()->mainToolBar->isHidden());
    frame()->actionSet()->updateMenu(view);
    QVERIFY(!item->isChecked());
    item->trigger();
    QVERIFY(!bar->isHidden());
    // Showing the bar again through the menu item leaves it floating where it was, with its close
    // button back.
    QVERIFY(bar->isFloating());
    QVERIFY(closeButton->isVisibleTo(bar));
    frame()->actionSet()->updateMenu(view);
    QVERIFY(item->isChecked());

    // Docked again, the bar has no close button.
    frame()->addToolBar(Qt::TopToolBarArea, bar);
    // addToolBar on a floating bar docks it again in the given area.
    QVERIFY(!bar->isFloating());
    QTRY_VERIFY_WITH_TIMEOUT(bar->isVisible() && !closeButton->isVisibleTo(bar), 3000);
}

// The user format buttons take their tooltip from the format name. Names are cut for the button
// but kept whole in formatNames().
void TestMainFrame::userButtonTooltips()
{
    start();
    QAction* first = frame()->actionSet()->action(Cmd::UserFormatFirst);
    const auto tipOfButton = [this, first] {
        return frame()->userToolBar->widgetForAction(first)->toolTip();
    };
    QCOMPARE(first->toolTip(), QStringLiteral("太字"));
    // The tooltip is read from the button widget, because that is the text a hover shows.
    QCOMPARE(tipOfButton(), QStringLiteral("太字"));
    QVERIFY(first->statusTip().isEmpty());

    auto& user = frame()->view()->formats().user;
    user[0].name = QStringLiteral("強調");
    frame()->view()->publishUserFormatNames(); // as after OK in the user format dialog
    QCOMPARE(tipOfButton(), QStringLiteral("強調"));

    user[0].name = QString(100, u'長');
    frame()->view()->publishUserFormatNames();
    QCOMPARE(tipOfButton(), QString(79, u'長'));
    QCOMPARE(frame()->formatNames()[0], QString(100, u'長'));

    // An empty name gives an empty tooltip rather than a fallback text.
    user[0].name.clear();
    frame()->view()->publishUserFormatNames();
    QCOMPARE(tipOfButton(), QString());
}

// The blog code and its status panes are created on demand. The frame's list of publish commands
// must cover every command that code registers.
void TestMainFrame::blogCommandsLoadOnFirstUse()
{
    start();
    const auto publishStatus = [this] {
        return frame()->statusBar()->findChild<QLabel*>(QStringLiteral("PublishStatus"));
    };
    // The blog code, and the status panes it adds, wait for the first blog command...
    QVERIFY(!publishStatus());
    // Every publish command is reported enabled even though the blog code is not there yet, so the
    // menu items are usable from the start.
    for (const Cmd::Id id : CMainFrame::PublishCommands)
        QVERIFY2(frame()->router().query(id).enabled, qPrintable(QString::number(id)));
    Publisher* publisher = frame()->publisher();
    QVERIFY(publisher);
    QVERIFY(publishStatus());
    // A second call returns the same object, so the code is created only once.
    QCOMPARE(frame()->publisher(), publisher);

    // ...and the frame routes every command that code handles.
    CommandMap registered;
    CKumorialView* view = frame()->view();
    // A second publisher is built with an empty CommandMap just to collect the ids it registers.
    // It is destroyed when the test ends.
    const std::unique_ptr<Publisher> second(
        kumorial_make_publisher({app->profile(), view->files(), view->paneWidget()->pane(),
                                 *frame()->statusBar(), frame(), &view->formats(), registered}));
    QVERIFY(second);
    QStringList missing;
    // Scans every 16-bit id. Any id the publisher registered that is absent from PublishCommands
    // is listed, so the failure message names each one.
    for (int id = 0; id <= 0xFFFF; ++id)
        if (registered.find(Cmd::Id(id)) && !std::ranges::count(CMainFrame::PublishCommands, Cmd::Id(id)))
            missing << QString::number(id);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u", ")));
}

// The first status bar label holds prompts. Hovering a toolbar button shows its prompt, and
// leaving restores the idle text.
void TestMainFrame::statusBarShowsPrompts()
{
    start();
    // The message label is taken to be the first label child. The later loop skips it with mid(1).
    QLabel* message = frame()->statusBar()->findChildren<QLabel*>().value(0);
    QVERIFY(message);
    QCOMPARE(message->text(), QStringLiteral("レディ"));
    const auto hover = [](QWidget* w, QEvent::Type type) {
        QEvent e(type);
        QApplication::sendEvent(w, &e);
    };
    QWidget* open = frame()->mainToolBar->widgetForAction(frame()->actionSet()->action(Cmd::FileOpen));
    hover(open, QEvent::Enter);
    QCOMPARE(message->text(), QStringLiteral("既存のファイルを開く"));
    hover(open, QEvent::Leave);
    QCOMPARE(message->text(), QStringLiteral("レディ"));
    // The user buttons have no prompt of their own.
    QWidget* user = frame()->userToolBar->widgetForAction(frame()->actionSet()->action(Cmd::UserFormatFirst));
    // A full enter and leave on another button first, so the check after hovering the user button
    // cannot pass on a text left over from before.
    hover(open, QEvent::Enter);
    hover(open, QEvent::Leave);
    hover(user, QEvent::Enter);
    QCOMPARE(message->text(), QStringLiteral("レディ"));
    // Without a keyboard to ask, the indicator panes keep their names, dimmed.
    QStringList indicators;
    // The encoding, line break, publish and findings panes show changing texts and are left out.
    // The remaining panes must show their fixed names, disabled.
    for (QLabel* l : frame()->statusBar()->findChildren<QLabel*>().mid(1)) {
        if (l->objectName() == u"EncodingPane" || l->objectName() == u"LineBreakPane" ||
            l->objectName() == u"PublishStatus" || l->objectName() == u"FindingsPane")
            continue;
        indicators << l->text();
        QVERIFY(!l->isEnabled());
    }
    QCOMPARE(indicators, (QStringList{"カナ", "CAP", "NUM", "SCRL"}));
}

// The toolbar layout comes back either from the saved Layout key or, when that is blank, from the
// per-bar keys alone.
void TestMainFrame::barLayoutRoundTrip_data()
{
    QTest::addColumn<bool>("keepLayout");
    QTest::newRow("saved layout") << true;
    QTest::newRow("readable keys only") << false;
}

// Moves two bars to other dock areas and hides one. After a restart each bar must be in the same
// area, with the same visibility.
void TestMainFrame::barLayoutRoundTrip()
{
    QFETCH(bool, keepLayout);
    start();
    // addToolBar moves a bar that is already docked, leaving the main bar in the top area.
    frame()->addToolBar(Qt::LeftToolBarArea, frame()->formatToolBar);
    frame()->addToolBar(Qt::BottomToolBarArea, frame()->userToolBar);
    frame()->userToolBar->hide();
    quit();
    {
        ProfileStore ini(iniPath());
        QCOMPARE(ini.readInt(QStringLiteral("ToolBar-Summary"), QStringLiteral("Bars"), 0), 3);
        // Bar1 is expected to hold BarID 135 and Bar0 BarID 128, as checked in
        // closeSavesBarsEvenWhenCancelled.
        QCOMPARE(ini.readInt(QStringLiteral("ToolBar-Bar1"), QStringLiteral("BarID"), 0), 135);
        QCOMPARE(ini.readInt(QStringLiteral("ToolBar-Bar1"), QStringLiteral("Docking"), 0), 1);
        QCOMPARE(ini.readInt(QStringLiteral("ToolBar-Bar2"), QStringLiteral("Visible"), -1), 0);
        // Blanking Layout leaves only the readable per-bar keys for the next start to use.
        if (!keepLayout)
            ini.writeString(QStringLiteral("ToolBar-Summary"), QStringLiteral("Layout"), QString());
    }
    start();
    QCOMPARE(frame()->toolBarArea(frame()->mainToolBar), Qt::TopToolBarArea);
    QCOMPARE(frame()->toolBarArea(frame()->formatToolBar), Qt::LeftToolBarArea);
    QCOMPARE(frame()->toolBarArea(frame()->userToolBar), Qt::BottomToolBarArea);
    QVERIFY(!frame()->mainToolBar->isHidden());
    QVERIFY(!frame()->formatToolBar->isHidden());
    QVERIFY(frame()->userToolBar->isHidden());
}

// The toolbar keys are written when a close is attempted, even if the user then cancels. The
// window rectangle is written only by the close that succeeds.
void TestMainFrame::closeSavesBarsEvenWhenCancelled()
{
    start();
    // A modified document makes close() ask whether to save, and the answer is queued on the next
    // line.
    frame()->view()->modified = 1;
    // Cancel in the save question.
    TestSupport::answerNext<QMessageBox>(QMessageBox::Cancel);
    QVERIFY(!frame()->close());
    QVERIFY(frame()->isVisible());
    const ProfileStore ini(iniPath());
    QCOMPARE(ini.readInt(QStringLiteral("ToolBar-Summary"), QStringLiteral("Bars"), 0), 3);
    QCOMPARE(ini.readInt(QStringLiteral("ToolBar-Bar0"), QStringLiteral("BarID"), 0), 128);
    // Left is still missing after the cancelled close, so the rectangle keys were not written yet.
    QCOMPARE(ini.readInt(Settings, QStringLiteral("Left"), -1), -1);
    quit();
    // The later close writes the default rectangle 0, 0, 639, 319.
    QCOMPARE(rectKeys(ProfileStore(iniPath())), (QList<int>{0, 0, 639, 319}));
}

// Each row gives the stored DonationsLink text, whether the help menu keeps the donation item, and
// the value left in the file afterwards.
void TestMainFrame::donationsLink_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<int>("written");
    // Only the value 1 keeps the item; 0 and 2 both remove it.
    QTest::newRow("0 -> removed") << QByteArray("[Settings]\nDonationsLink=0\n") << false << 0;
    QTest::newRow("1 -> kept") << QByteArray("[Settings]\nDonationsLink=1\n") << true << 1;
    QTest::newRow("2 -> removed") << QByteArray("[Settings]\nDonationsLink=2\n") << false << 2;
    // The value with blanks around it still reads as 0, and the file is left exactly as written.
    QTest::newRow("blanks around -> removed, left as written")
        << QByteArray("[Settings]\nDonationsLink = 0 \n") << false << 0;
    // With no key present the item stays and DonationsLink=1 is written.
    QTest::newRow("missing -> kept, 1 written") << QByteArray() << true << 1;
}

// The item is in the help menu when the frame is built. The first updateMenu decides whether it
// stays, so the check comes before and after that call.
void TestMainFrame::donationsLink()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, kept);
    QFETCH(int, written);
    if (!ini.isEmpty())
        writeIni(ini);
    start();
    QMenu* help = menu(QStringLiteral("ヘルプ(&H)"));
    QVERIFY(inMenu(help, Cmd::DonationLink));
    frame()->actionSet()->updateMenu(help);
    QCOMPARE(inMenu(help, Cmd::DonationLink), kept);
    QVERIFY(inMenu(help, Cmd::About));
    QCOMPARE(ProfileStore(iniPath()).readInt(Settings, QStringLiteral("DonationsLink"), -1), written);
    // When the file already held the key, its bytes must be unchanged, so no rewrite happened at
    // start or on menu update.
    if (!ini.isEmpty()) {
        // A file that holds the key is not written.
        QFile f(iniPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), ini);
    }
    // The value is read again at every opening while the item is there.
    app->profile().writeInt(Settings, QStringLiteral("DonationsLink"), 0);
    // Writing 0 through the running profile and updating again removes the item. That shows the
    // key is read at each update, not only once.
    frame()->actionSet()->updateMenu(help);
    QVERIFY(!inMenu(help, Cmd::DonationLink));
}

// Keys edited by hand while the program runs survive its exit. Sections the program does not know
// survive too, and only the keys the file lacks are added.
void TestMainFrame::handEditsSurviveExit()
{
    writeIni("[Settings]\nDonationsLink=1\n");
    start();
    QMenu* help = menu(QStringLiteral("ヘルプ(&H)"));
    frame()->actionSet()->updateMenu(help);
    QVERIFY(inMenu(help, Cmd::DonationLink));
    // Edited by hand while the program runs.
    writeIni("[Settings]\nDonationsLink=0\n[Mine]\nHand=made\n[UserWord]\nWord05=by hand\n");
    // The file is replaced before quit, so on exit the program must work from the file as it is
    // now, not from what it read at start.
    quit();
    const ProfileStore ini(iniPath());
    QCOMPARE(ini.readInt(Settings, QStringLiteral("DonationsLink"), -1), 0);
    QCOMPARE(ini.readString(QStringLiteral("Mine"), QStringLiteral("Hand"), QString()),
             QStringLiteral("made"));
    // This run changed no word: the one edited by hand stays, and the keys the file lacks
    // now are written.
    QCOMPARE(ini.readString(QStringLiteral("UserWord"), QStringLiteral("Word05"), QString()),
             QStringLiteral("by hand"));
    // Word04 was absent from the hand-edited file, so exit wrote the run's value for it.
    QCOMPARE(ini.readString(QStringLiteral("UserWord"), QStringLiteral("Word04"), QString()),
             QStringLiteral("(T_T)"));
    // The toolbar and rectangle keys were also missing from the edited file and are written back.
    QCOMPARE(ini.readInt(QStringLiteral("ToolBar-Summary"), QStringLiteral("Bars"), 0), 3);
    QVERIFY(ini.readInt(Settings, QStringLiteral("Right"), -1) > 0);
}

// Two copies share one settings file, and each writes only what it changed. A copy that exits
// later does not overwrite the other's changes with the values it read at start.
void TestMainFrame::twoCopiesKeepEachOthersSettings()
{
    // A first run leaves every key; then copies A and B run on that folder.
    start();
    quit();
    start();
    // Copy A is kept running, moved out of app, while a second start creates copy B on the same
    // folder.
    std::unique_ptr<CKumorialApp> copyA = std::move(app);
    start();
    CMainFrame* b = frame();
    b->view()->formats().words[0] = QStringLiteral("B's word");
    b->actionSet()->action(Cmd::AlwaysOnTop)->trigger();
    QCOMPARE(b->alwaysOnTop, 0);
    quit();
    QCOMPARE(
        ProfileStore(iniPath()).readString(QStringLiteral("UserWord"), QStringLiteral("Word00"), QString()),
        QStringLiteral("B's word"));

    // Back to copy A, which started before B wrote anything.
    app = std::move(copyA);
    // A still holds the value read at its own start, yet its exit must not write it back.
    QCOMPARE(frame()->alwaysOnTop, 1);
    frame()->view()->formats().words[1] = QStringLiteral("A's word");
    quit();
    const ProfileStore ini(iniPath());
    QCOMPARE(ini.readString(QStringLiteral("UserWord"), QStringLiteral("Word00"), QString()),
             QStringLiteral("B's word"));
    QCOMPARE(ini.readInt(Settings, QStringLiteral("MostTopWindow"), -1), 0);
    QCOMPARE(ini.readString(QStringLiteral("UserWord"), QStringLiteral("Word01"), QString()),
             QStringLiteral("A's word"));
}

// Words with quote characters at both ends must come back unchanged after a save and a restart.
void TestMainFrame::quotedWordComesBack()
{
    start();
    // The handler fills the first two word fields and accepts the dialog when it opens.
    // answer->done shows that it ran.
    const TestSupport::AnswerHandle answer = TestSupport::answerNext<TemplateDialog>([](TemplateDialog* d) {
        d->controlAs<QLineEdit>(ControlIds::WordEdits[0])->setText(QStringLiteral("\"q\""));
        d->controlAs<QLineEdit>(ControlIds::WordEdits[1])->setText(QStringLiteral("'quoted'"));
        d->accept();
    });
    // Triggering the action opens the word dialog, which the queued answer closes.
    frame()->actionSet()->action(Cmd::WordDialog)->trigger();
    QVERIFY2(answer->done, "no word dialog");
    quit();
    start();
    QCOMPARE(frame()->view()->formats().words[0], QStringLiteral("\"q\""));
    QCOMPARE(frame()->view()->formats().words[1], QStringLiteral("'quoted'"));
}

// Each row gives the stored Size text, the point size the pane must draw with, an optional size to
// choose in the font dialog, and the Size text expected after exit.
void TestMainFrame::fontSizeAsStored_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("drawn");  // 0: the default size
    QTest::addColumn<int>("chosen"); // 0: no font chosen
    QTest::addColumn<QString>("written");
    QTest::newRow("12") << QByteArray("12") << 12 << 0 << "12";
    // A negative size draws as its absolute value and is written as measured.
    QTest::newRow("-20: 20 points") << QByteArray("-20") << 20 << 0 << "20";
    // Sizes are capped at 1000 points for drawing, while the stored magnitude 5000 is kept.
    QTest::newRow("-5000: drawn smaller, 5000") << QByteArray("-5000") << 1000 << 0 << "5000";
    QTest::newRow("0: default") << QByteArray("0") << 0 << 0 << "0";
    // Reads as 0 and stays 0: unchanged, so the text stays as it was.
    QTest::newRow("abc: default, left alone") << QByteArray("abc") << 0 << 0 << "abc";
    QTest::newRow("huge: drawn smaller") << QByteArray("5000") << 1000 << 0 << "5000";
    // The lowest int has no positive counterpart, so it is written as the largest int, 2147483647.
    QTest::newRow("lowest int: the largest") << QByteArray("-2147483648") << 1000 << 0 << "2147483647";
    QTest::newRow("-20, then 11 chosen") << QByteArray("-20") << 20 << 11 << "11";
}

// The whole [Font] section is this one line, so any other font key in the file after exit was
// written by the program.
void TestMainFrame::fontSizeAsStored()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, drawn);
    QFETCH(int, chosen);
    QFETCH(QString, written);
    writeIni("[Font]\nSize=" + stored + "\n");
    start();
    const QFont font = frame()->view()->paneWidget()->font();
    // 0 in the row means only that the default size is drawable, whatever its value.
    if (drawn > 0)
        QCOMPARE(font.pointSize(), drawn);
    else
        QVERIFY2(font.pointSize() > 0, "no drawable default size");
    // A chosen size replaces the stored one: −20 draws as 20 at start, and 11 is then written.
    if (chosen > 0) {
        const TestSupport::AnswerHandle answer =
            TestSupport::answerNext<QFontDialog>([chosen](QFontDialog* dialog) {
                QFont f = dialog->currentFont();
                f.setPointSize(chosen);
                dialog->setCurrentFont(f);
                dialog->accept();
            });
        frame()->actionSet()->action(Cmd::ChooseFont)->trigger();
        QVERIFY2(answer->done, "no font dialog");
        // The pane must take the chosen size at once, not only after a restart.
        QCOMPARE(frame()->view()->paneWidget()->font().pointSize(), chosen);
    }
    quit();
    QFile ini(iniPath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    // The leading and trailing newlines make sure the whole Size value matches, not just its first
    // digits.
    QVERIFY2(text.contains("\nSize=" + written.toLatin1() + "\n"), text.constData());
}

// Each row gives the program folder relative to the temporary folder, whether it is made
// read-only, whether it already holds Kumorial.ini, and whether settings are expected beside the
// program.
void TestMainFrame::settingsFolder_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("holdsIni");
    QTest::addColumn<bool>("besideProgram");
    QTest::newRow("writable folder -> beside the program") << QStringLiteral("bin") << false << false << true;
    // "file" is created as a plain file by the test, so the folder file/bin can never be made.
    QTest::newRow("folder that cannot be made -> user folder")
        << QStringLiteral("file/bin") << false << false << false;
    // Permissions do not stop the superuser, so these two rows need an ordinary user.
    if (geteuid() != 0) {
        QTest::newRow("read-only folder -> user folder") << QStringLiteral("bin") << true << false << false;
        QTest::newRow("read-only folder holding Kumorial.ini -> beside the program")
            << QStringLiteral("bin") << true << true << true;
    }
}

void TestMainFrame::settingsFolder()
{
    QFETCH(QString, program);
    QFETCH(bool, readOnly);
    QFETCH(bool, holdsIni);
    QFETCH(bool, besideProgram);
    // The blocker file must exist for the file/bin row. It is made in every row, which does no
    // harm to the others.
    QFile blocker(dir->filePath(QStringLiteral("file")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    const QString programFolder = dir->filePath(program);
    QDir().mkpath(programFolder);
    if (holdsIni) {
        QFile ini(QDir(programFolder).filePath(QStringLiteral("Kumorial.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
    }
    // Read and execute only: the folder can be listed but not written, so a probe write fails.
    if (readOnly)
        QFile::setPermissions(programFolder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString userFolder = dir->filePath(QStringLiteral("config/Kumorial"));
    // The choice is made from the two folders alone, without starting the app.
    const QString chosen = CKumorialApp::settingsFolderFor(programFolder, userFolder);
    // Write permission is restored before any check can fail, so the temporary folder can still be
    // deleted.
    QFile::setPermissions(programFolder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(chosen, besideProgram ? programFolder : userFolder);
    // When the user folder is chosen it must exist afterwards. The program folder exists in every
    // row anyway.
    QVERIFY(QFileInfo(chosen).isDir() || besideProgram);
    // The probe leaves nothing behind.
    QCOMPARE(QDir(programFolder).entryList(QDir::Files | QDir::Hidden).size(), holdsIni ? 1 : 0);
}

// The About box shows title, name and version. Its link shows only the file name, styled as a
// link, and a click passes the full path to the opener while the box stays open.
void TestMainFrame::aboutBoxKeepsOpenOnLink()
{
    start();
    QStringList texts;
    // Collects the title, then every non-empty label text, from the next dialog shown, and closes
    // it so dispatch returns.
    TestSupport::answerNext<QDialog>([&texts](QDialog* w) {
        for (QLabel* l : w->findChildren<QLabel*>())
            if (!l->text().isEmpty())
                texts << l->text();
        texts.prepend(w->windowTitle());
        w->close();
    });
    frame()->router().dispatch(Cmd::About);
    // Only the first three texts are compared, so other labels may follow them.
    QCOMPARE(texts.mid(0, 3), (QStringList{"バージョン情報", "クモリアル", "version 1.10"}));

    QStringList opened;
    // The callback stands in for opening the address, so the click can be checked without starting
    // another program.
    CAboutDlg dialog(QStringLiteral("/opt/kumorial/share/doc/kumorial/README.md"),
                     [&opened](const QString& address) { opened << address; });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.linkControl()->text(), QStringLiteral("README.md"));
    QVERIFY(dialog.linkControl()->font().underline());
    QCOMPARE(dialog.linkControl()->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    // A plain left click on the label must open the link, and only once.
    QTest::mouseClick(dialog.linkControl(), Qt::LeftButton);
    QCOMPARE(opened, QStringList{"/opt/kumorial/share/doc/kumorial/README.md"});
    QVERIFY(dialog.isVisible());
}

// Prints 300 lines to a PDF file and counts page objects in the output, so the text must have been
// split over pages.
void TestMainFrame::printingPaginates()
{
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir->filePath(QStringLiteral("out.pdf"));
    printer.setOutputFileName(pdf);
    QString text;
    // Lines end in CR LF, the line break the pane text is handed over with here.
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("行%1 日本語のテキスト\r\n").arg(i);
    printPaneText(text, QFont(QStringLiteral("ＭＳ ゴシック"), 12), printer);
    QFile f(pdf);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The \b stops /Pages, the page tree node, from being counted as a page.
    const qsizetype pages =
        QString::fromLatin1(bytes).count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b")));
    // At 12 points, 300 lines need at least four pages, and the count is shown if the check fails.
    QVERIFY2(pages >= 4, qPrintable(QString::number(pages)));
}

// Builds the test's main(), with a QApplication that the main window needs.
QTEST_MAIN(TestMainFrame)
#include "tst_mainframe.moc"
