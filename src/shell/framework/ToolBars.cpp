#include "shell/framework/ToolBars.h"

#include "core/res/Strings.h"
#include "core/res/Toolbars.h"
#include "shell/framework/ActionSet.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

namespace {
struct ThemeIcon {
    Cmd::Id id;
    const char* name;
};

// Only where a theme icon says the same as ours; the format buttons always draw our own.
constexpr ThemeIcon themeIcons[] = {
    {Cmd::FileNew, "document-new"},
    {Cmd::FileOpen, "document-open"},
    {Cmd::FileSave, "document-save"},
    {Cmd::EditCut, "edit-cut"},
    {Cmd::EditCopy, "edit-copy"},
    {Cmd::EditPaste, "edit-paste"},
    {Cmd::Find, "edit-find"},
    {Cmd::ChooseFont, "preferences-desktop-font"},
    {Cmd::SymbolPicker, "accessories-character-map"},
    {Cmd::OpenBlogPage, "applications-internet"},
    {Cmd::About, "help-about"},
};
// Whether the desktop names an icon theme of its own. Without one Qt falls back on the
// freedesktop base theme, which holds no icons for commands; searching its folders for them
// would cost more than the rest of the first paint, so our own icons stay.
bool desktopThemeSet()
{
    const QString theme = QIcon::themeName();
    return !theme.isEmpty() && theme != QIcon::fallbackThemeName();
}

// A command's icon, made when it is first drawn: our own drawn icon, or the theme's icon of
// that name where the theme has one. Making either earlier would read the theme's folders
// before the window can appear. Without a desktop theme no theme is asked. Our own icon
// comes from pixmaps drawn beforehand from its SVG file at the sizes of a toolbar button at
// one and two device pixels per pixel, and from the SVG file at any other size.
class CommandIconEngine final : public QIconEngine {
public:
    CommandIconEngine(Cmd::Id id, const char* themeName)
        : id(id), name(themeName ? QLatin1String(themeName) : QString())
    {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device()->devicePixelRatio();
        QPixmap drawn = pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state);
        drawn.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, drawn);
    }
    // `size` is in device pixels; Qt sets the pixmap's ratio afterwards.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        if (const QIcon* t = themed())
            return t->pixmap(size, 1.0, mode, state);
        if (size == QSize(16, 16) || size == QSize(32, 32)) {
            // Only the size asked for is decoded: a window at one device pixel per pixel never
            // needs the larger one.
            QIcon& drawn = size.width() == 16 ? drawnSmall : drawnLarge;
            if (drawn.isNull())
                drawn = QIcon(QPixmap(QStringLiteral(":/icons/pixmaps/%1-%2.png").arg(id).arg(size.width())));
            return drawn.pixmap(size, 1.0, mode, state);
        }
        if (svg.isNull())
            svg = QIcon(QStringLiteral(":/icons/%1.svg").arg(id));
        return svg.pixmap(size, 1.0, mode, state);
    }
    // Our icons are square and scale to any size.
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        if (const QIcon* t = themed())
            return t->actualSize(size, mode, state);
        const int side = std::min(size.width(), size.height());
        return {side, side};
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        if (const QIcon* t = themed())
            return t->availableSizes(mode, state);
        return {};
    }
    QIconEngine* clone() const override { return new CommandIconEngine(*this); }
    QString key() const override { return QStringLiteral("CommandIconEngine"); }
    QString iconName() override { return name; }
    bool isNull() override { return false; }

private:
    const QIcon* themed()
    {
        if (theme.isNull() && !name.isEmpty() && desktopThemeSet()) {
            // Qt keeps what it found by name, so each name is looked up once.
            const QIcon found = QIcon::fromTheme(name);
            if (found.isNull() || found.availableSizes().isEmpty())
                name.clear();
            else
                theme = found;
        }
        return theme.isNull() ? nullptr : &theme;
    }

    Cmd::Id id;
    QString name;
    QIcon theme;
    QIcon drawnSmall;
    QIcon drawnLarge;
    QIcon svg;
};

// A standard icon of the style, drawn from the style's own images only when first shown.
class DeferredStyleIcon final : public QIconEngine {
public:
    DeferredStyleIcon(QStyle* style, QStyle::StandardPixmap which, const QStyleOption* option)
        : style(style), which(which), hasOption(option != nullptr)
    {
        // Of the option, these icons use the layout direction only.
        if (option)
            this->option = *option;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, 1.0, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QIconEngine* clone() const override { return new DeferredStyleIcon(*this); }
    QString key() const override { return QStringLiteral("DeferredStyleIcon"); }
    bool isNull() override { return false; }

private:
    const QIcon& icon()
    {
        if (made.isNull() && style)
            made = style->standardIcon(which, hasOption ? &option : nullptr);
        return made;
    }

    QPointer<QStyle> style;
    QStyle::StandardPixmap which;
    bool hasOption;
    QStyleOption option;
    QIcon made;
};

// The application's style, with the icons of the toolbars' and the menu bar's extension
// buttons made when first shown: those buttons are created with every bar, and making their
// icons loads and decodes images and the image format plugins before the window appears.
class DeferredIconsStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton)
            return QIcon(new DeferredStyleIcon(baseStyle(), which, option));
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

// A floating QToolBar is a frameless window, so it gets a close button of its own, shown
// only while the bar floats. Closing hides the bar like the View menu does.
class CloseWhileFloating : public QObject {
public:
    CloseWhileFloating(QToolBar* bar, QToolButton* button, QAction* holder)
        : QObject(bar), bar(bar), button(button), holder(holder)
    {
        update();
        bar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Docking and undocking change the bar's window flags and show it again; a
        // restored layout or a dock by the program's own call emits no signal.
        if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
            update();
        return false;
    }

private:
    void update()
    {
        holder->setVisible(bar->isFloating());
        // The style's icon is made only for a bar that floats, which most never do.
        if (bar->isFloating() && button->icon().isNull())
            button->setIcon(bar->style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    }

    QToolBar* bar;
    QToolButton* button;
    QAction* holder;
};

void addCloseButton(QToolBar* bar)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(QStringLiteral("closeButton"));
    button->setToolTip(resString(Str::CloseToolBar));
    button->setAutoRaise(true);
    QObject::connect(button, &QToolButton::clicked, bar, &QToolBar::hide);
    new CloseWhileFloating(bar, button, bar->addWidget(button));
}
} // namespace

void deferStyleIcons()
{
    if (dynamic_cast<DeferredIconsStyle*>(QApplication::style()))
        return;
    QApplication::setStyle(new DeferredIconsStyle(QStyleFactory::create(QApplication::style()->name())));
}

void initIconResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(icons);
        return true;
    }();
    Q_UNUSED(done);
}

QIcon ownCommandIcon(Cmd::Id id)
{
    initIconResources();
    return QIcon(new CommandIconEngine(id, nullptr));
}

QIcon commandIcon(Cmd::Id id)
{
    initIconResources();
    const char* themeName = nullptr;
    for (const ThemeIcon& t : themeIcons)
        if (t.id == id)
            themeName = t.name;
    return QIcon(new CommandIconEngine(id, themeName));
}

void whenFirstPainted(QWidget* widget, std::function<void()> then)
{
    // After the paint, not inside it: the window is on the screen before `then` runs.
    class FirstPaint final : public QObject {
    public:
        FirstPaint(QWidget* widget, std::function<void()> then) : QObject(widget), then(std::move(then))
        {
            widget->installEventFilter(this);
        }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) {
                watched->removeEventFilter(this);
                QTimer::singleShot(0, this, [this] {
                    then();
                    deleteLater();
                });
            }
            return false;
        }

    private:
        std::function<void()> then;
    };
    new FirstPaint(widget, std::move(then));
}

QIcon programIcon()
{
    initIconResources();
    QIcon icon;
    for (const int side : {16, 32, 64, 128})
        icon.addFile(QStringLiteral(":/icons/pixmaps/kumorial-%1.png").arg(side));
    return icon;
}

QVector<Cmd::Id> toolbarCommands(int toolbarId)
{
    QVector<Cmd::Id> ids;
    for (Cmd::Id id : toolbarButtons(toolbarId))
        if (id != Cmd::None)
            ids.append(id);
    return ids;
}

QToolBar* buildToolBar(ActionSet& actions, int toolbarId, const QString& title, QWidget* parent)
{
    auto* bar = new QToolBar(title, parent);
    bar->setObjectName(QStringLiteral("ToolBar%1").arg(toolbarId));
    bar->setIconSize(QSize(16, 16));
    bar->setAllowedAreas(Qt::AllToolBarAreas);
    bar->setMovable(true);
    bar->setFloatable(true);
    for (Cmd::Id id : toolbarButtons(toolbarId)) {
        if (id == Cmd::None) {
            bar->addSeparator();
            continue;
        }
        QAction* a = actions.action(id);
        if (a->icon().isNull()) {
            a->setIcon(commandIcon(id));
            a->setIconVisibleInMenu(false);
        }
        bar->addAction(a);
    }
    addCloseButton(bar);
    return bar;
}
