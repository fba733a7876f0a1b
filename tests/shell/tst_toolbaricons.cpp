#include "core/res/CommandIds.h"
#include "core/res/Toolbars.h"
#include "shell/framework/ToolBars.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>

namespace {
// The program's own icons of one toolbar side by side, as drawn for a 16-pixel button at
// `ratio` device pixels per pixel.
QImage iconStrip(int toolbarId, qreal ratio)
{
    const QVector<Cmd::Id> ids = toolbarCommands(toolbarId);
    const int side = int(std::ceil(16 * ratio));
    QImage strip(side * int(ids.size()), side, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    for (int i = 0; i < ids.size(); ++i) {
        const QImage icon = ownCommandIcon(ids[i]).pixmap(QSize(16, 16), ratio).toImage();
        painter.drawImage(QPoint(i * side, 0), icon);
    }
    return strip;
}

// Inside a shape and around it the pixels must be equal; only where the expected image
// itself blends neighbouring pixels (an antialiased edge) may they differ by a few levels,
// as another rasteriser version rounds the coverage of an edge pixel differently. Moving an
// edge by a tenth of a pixel, or any change of colour, exceeds that. Returns the largest
// difference beyond that and where it lies; 0 when the images agree.
int worstDifference(const QImage& actual, const QImage& expected, QPoint* at)
{
    constexpr int edgeTolerance = 4;
    const auto difference = [](QRgb a, QRgb b) {
        return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                         std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
    };
    // An edge pixel: the expected image differs from one of its eight neighbours.
    const auto onEdge = [&](int x, int y) {
        const QRgb here = expected.pixel(x, y);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (expected.valid(x + dx, y + dy) && expected.pixel(x + dx, y + dy) != here)
                    return true;
        return false;
    };
    int worst = 0;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const int d = difference(actual.pixel(x, y), expected.pixel(x, y));
            if (d - (onEdge(x, y) ? edgeTolerance : 0) > 0 && d > worst) {
                worst = d;
                *at = QPoint(x, y);
            }
        }
    }
    return worst;
}
} // namespace

class TestToolBarIcons : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void iconsMatchTheirReferences_data();
    void iconsMatchTheirReferences();
    void pixmapsMatchTheirSvgFiles();
    void themeIconsReplaceOnlyTheirCommands();
};

void TestToolBarIcons::iconsMatchTheirReferences_data()
{
    QTest::addColumn<int>("toolbarId");
    QTest::addColumn<qreal>("ratio");
    for (const int id : {Bar::MainId, Bar::FormatId, Bar::UserId})
        for (const qreal ratio : {1.0, 1.5, 2.0})
            QTest::addRow("toolbar%d@%gx", id, ratio) << id << ratio;
}

// Each icon is compared pixel by pixel with a reference image, so that a change to an icon
// file or to the way icons are drawn cannot alter the toolbar unseen.
void TestToolBarIcons::iconsMatchTheirReferences()
{
    QFETCH(int, toolbarId);
    QFETCH(qreal, ratio);
    const QString name = QStringLiteral("toolbar%1@%2x.png").arg(toolbarId).arg(ratio);
    const QImage actual = iconStrip(toolbarId, ratio);
    const QImage expected = QImage(QStringLiteral(KUMORIAL_FIXTURES "/icons/") + name)
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QString written = QDir::temp().filePath(name);
    const auto keepActual = [&] { actual.save(written); };
    if (expected.size() != actual.size()) {
        keepActual();
        QFAIL(qPrintable(QStringLiteral("%1: size %2x%3, reference %4x%5 (drawn now: %6)")
                             .arg(name)
                             .arg(actual.width())
                             .arg(actual.height())
                             .arg(expected.width())
                             .arg(expected.height())
                             .arg(written)));
    }
    QPoint worstAt;
    const int worst = worstDifference(actual, expected, &worstAt);
    if (worst > 0) {
        keepActual();
        const int side = int(std::ceil(16 * ratio));
        const Cmd::Id id = toolbarCommands(toolbarId).value(worstAt.x() / side);
        QFAIL(qPrintable(QStringLiteral("%1: icon %2 differs by %3 levels at (%4, %5) (drawn now: %6)")
                             .arg(name)
                             .arg(int(id))
                             .arg(worst)
                             .arg(worstAt.x() % side)
                             .arg(worstAt.y())
                             .arg(written)));
    }
}

// The pixmaps kept for the common sizes are the SVG files drawn at those sizes: an icon
// changed without drawing its pixmaps again (scripts/icon-paths.sh) fails here.
void TestToolBarIcons::pixmapsMatchTheirSvgFiles()
{
    initIconResources();
    QStringList names = {QStringLiteral("kumorial")};
    for (const int toolbarId : {Bar::MainId, Bar::FormatId, Bar::UserId})
        for (const Cmd::Id id : toolbarCommands(toolbarId))
            names << QString::number(id);
    for (const QString& name : std::as_const(names)) {
        const QIcon svg(QStringLiteral(":/icons/%1.svg").arg(name));
        const QList<int> sides =
            name == QLatin1String("kumorial") ? QList<int>{16, 32, 64, 128} : QList<int>{16, 32};
        for (const int side : sides) {
            const QString pixmap = QStringLiteral(":/icons/pixmaps/%1-%2.png").arg(name).arg(side);
            const QImage kept = QImage(pixmap).convertToFormat(QImage::Format_ARGB32_Premultiplied);
            const QImage drawn = svg.pixmap(QSize(side, side), 1.0)
                                     .toImage()
                                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QVERIFY2(kept.size() == drawn.size(), qPrintable(pixmap));
            QPoint at;
            const int worst = worstDifference(kept, drawn, &at);
            QVERIFY2(worst == 0,
                     qPrintable(QStringLiteral("%1 differs from its SVG file by %2 levels at (%3, %4)")
                                    .arg(pixmap)
                                    .arg(worst)
                                    .arg(at.x())
                                    .arg(at.y())));
        }
    }
}

// A theme's icon replaces ours for the commands that have a theme name when the desktop
// names the theme; the fallback theme is never searched. The format buttons keep their own
// icons either way.
void TestToolBarIcons::themeIconsReplaceOnlyTheirCommands()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDir root(dir.path());
    QVERIFY(root.mkpath(QStringLiteral("test-theme/16x16/actions")));
    QFile index(root.filePath(QStringLiteral("test-theme/index.theme")));
    QVERIFY(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=test-theme\nDirectories=16x16/actions\n\n"
                "[16x16/actions]\nSize=16\nType=Fixed\n");
    index.close();
    QImage magenta(16, 16, QImage::Format_ARGB32_Premultiplied);
    magenta.fill(Qt::magenta);
    for (const char* name : {"document-new", "document-open", "format-text-bold"})
        QVERIFY(magenta.save(root.filePath(QStringLiteral("test-theme/16x16/actions/%1.png").arg(name))));
    QIcon::setThemeSearchPaths({dir.path()});

    const auto drawn = [](const QIcon& icon) {
        return icon.pixmap(QSize(16, 16), 1.0).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const QImage ownNew = drawn(ownCommandIcon(Cmd::FileNew));
    const QImage ownBold = drawn(ownCommandIcon(Cmd::BaseBold));
    QVERIFY(ownNew != magenta);

    QIcon::setThemeName(QStringLiteral("test-theme"));
    QCOMPARE(drawn(commandIcon(Cmd::FileOpen)), magenta);
    QCOMPARE(drawn(commandIcon(Cmd::BaseBold)), ownBold);

    // As without a desktop theme: the theme in use is the fallback theme.
    QIcon::setFallbackThemeName(QStringLiteral("test-theme"));
    QCOMPARE(drawn(commandIcon(Cmd::FileNew)), ownNew);
    QCOMPARE(drawn(commandIcon(Cmd::BaseBold)), ownBold);
}

QTEST_MAIN(TestToolBarIcons)
#include "tst_toolbaricons.moc"
