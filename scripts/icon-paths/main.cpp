// Replaces every <text> element of the SVG files named on the command line by a <path>
// holding the outlines that the SVG renderer draws for it, so that drawing the icon needs
// no font. The outlines are recorded from the renderer itself, at the size of the viewBox,
// which keeps the glyphs, the fallback font of a missing glyph and the anchoring exactly
// as they were drawn from the text.
//   icon_paths SVG...                    outlines in place of text
//   icon_paths --pixmaps DIR SIZES SVG...  each SVG drawn as the icon engine draws it, at
//                                          each of the comma-separated SIZES, into
//                                          DIR/<name>-<size>.png
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdio>

namespace {
// Paint engine that collects every vector shape drawn into one outline in device coordinates, and
// notes any pixmap, which cannot become an outline.
class RecordingEngine final : public QPaintEngine {
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // Only the transform is tracked: pen, brush and clip are ignored, so the outline carries no
    // colour and convert takes the fill from the element's attribute.
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & DirtyTransform)
            transform = state.transform();
    }
    // Shapes arrive in the painter's logical coordinates, so each is mapped by the last transform
    // before being added.
    void drawPath(const QPainterPath& path) override { outline.addPath(transform.map(path)); }
    // Each polygon becomes its own closed subpath; the fill mode is ignored.
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override
    {
        outline.addPolygon(transform.map(QPolygonF(QList<QPointF>(points, points + count))));
        outline.closeSubpath();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { pixmapDrawn = true; }
    Type type() const override { return QPaintEngine::User; }

    // Union of everything drawn; its origin is the viewBox's top-left corner, because convert
    // renders into a rectangle at (0, 0).
    QPainterPath outline;
    QTransform transform;
    bool pixmapDrawn = false;
};

// Paint device with the viewBox's size that gives any painter on it the recording engine; at 96
// dpi and a pixel ratio of 1, one viewBox unit is one device unit.
class RecordingDevice final : public QPaintDevice {
public:
    explicit RecordingDevice(QSize size) : size(size) {}
    // The engine is mutable because this const override must hand out a non-const pointer.
    QPaintEngine* paintEngine() const override { return &engine; }
    mutable RecordingEngine engine;

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return size.width();
        case PdmHeight:
            return size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        default:
            // Metrics not listed above report 0.
            return 0;
        }
    }

private:
    QSize size;
};

// Three decimals with trailing zeros and the dot stripped: 2.5 gives "2.5", 10.0 gives "10" (the
// loop stops once the dot is gone), and -0.0004 rounds to "-0.000", which is stripped to "-0" and
// then written as "0".
QString number(qreal v)
{
    QString s = QString::number(v, 'f', 3);
    while (s.contains(u'.') && (s.endsWith(u'0') || s.endsWith(u'.')))
        s.chop(1);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

// Absolute SVG path data; no separators are needed because every command starts with its letter.
QString pathData(const QPainterPath& path)
{
    QStringList d;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            d << u'M' + number(e.x) + u' ' + number(e.y);
        } else if (e.isLineTo()) {
            d << u'L' + number(e.x) + u' ' + number(e.y);
        } else if (e.isCurveTo()) {
            // A CurveTo element holds only the first control point; the second control point and
            // the end point follow as two data elements, which the loop then skips.
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            d << u'C' + number(e.x) + u' ' + number(e.y) + u' ' + number(c2.x) + u' ' + number(c2.y) + u' ' +
                     number(end.x) + u' ' + number(end.y);
            i += 2;
        }
    }
    return d.join(QString()) + u'Z';
}

// Renders each <text> element without child elements on its own, records its outline and splices a
// <path> in its place; the file is rewritten only when something was converted.
bool convert(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot read\n", qPrintable(fileName));
        return false;
    }
    QString svg = QString::fromUtf8(file.readAll());
    file.close();
    const QRegularExpression root(QStringLiteral("<svg[^>]*>"));
    const QRegularExpression text(QStringLiteral("<text\\b[^>]*>[^<]*</text>"));
    const QRegularExpression fill(QStringLiteral("\\bfill=\"([^\"]*)\""));
    const QString rootTag = root.match(svg).captured();
    int converted = 0;
    // The search restarts from the start after every splice, since the text has shifted; a
    // replaced element no longer matches, so the loop ends.
    for (QRegularExpressionMatch m = text.match(svg); m.hasMatch(); m = text.match(svg)) {
        // The file's own root tag keeps its viewBox and namespaces; only this element is drawn, so
        // the outline holds nothing else.
        QSvgRenderer renderer(QString(rootTag + m.captured() + QStringLiteral("</svg>")).toUtf8());
        const QRectF box = renderer.viewBoxF();
        RecordingDevice device(box.size().toSize());
        {
            QPainter painter(&device);
            renderer.render(&painter, QRectF(QPointF(0, 0), box.size()));
        }
        // The file is left unwritten when any element yields no outline or came out as a bitmap.
        if (device.engine.outline.isEmpty() || device.engine.pixmapDrawn) {
            std::fprintf(stderr, "%s: no outline for %s\n", qPrintable(fileName), qPrintable(m.captured()));
            return false;
        }
        QPainterPath outline = device.engine.outline.translated(box.topLeft());
        // Black is used when the element has no fill of its own.
        const QString colour = fill.match(m.captured()).captured(1);
        const QString path =
            QStringLiteral("<path d=\"%1\" fill=\"%2\"/>")
                .arg(pathData(outline), colour.isEmpty() ? QStringLiteral("#000000") : colour);
        svg.replace(m.capturedStart(), m.capturedLength(), path);
        ++converted;
    }
    // Nothing converted means the file stays untouched.
    if (converted == 0)
        return true;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(svg.toUtf8()) < 0) {
        std::fprintf(stderr, "%s: cannot write\n", qPrintable(fileName));
        return false;
    }
    std::printf("%s: %d text element(s) turned into outlines\n", qPrintable(fileName), converted);
    return true;
}

bool drawPixmaps(const QString& dir, const QStringList& sizes, const QString& fileName)
{
    const QIcon icon(fileName);
    const QString base = QFileInfo(fileName).completeBaseName();
    for (const QString& size : sizes) {
        const int side = size.toInt();
        const QString out = QDir(dir).filePath(QStringLiteral("%1-%2.png").arg(base).arg(side));
        // A size that is not a positive number reads as 0 or less and is rejected; the first
        // failure stops this file.
        if (side <= 0 || !icon.pixmap(QSize(side, side), 1.0).save(out)) {
            std::fprintf(stderr, "%s: cannot write\n", qPrintable(out));
            return false;
        }
    }
    return true;
}
} // namespace

int main(int argc, char* argv[])
{
    // The application object must exist before fonts, SVG rendering or icons are used.
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool ok = true;
    if (args.size() >= 2 && args.front() == QLatin1String("--pixmaps")) {
        const QString dir = args.at(1);
        // A missing SIZES argument splits into one empty entry, which fails as soon as a file is
        // drawn.
        const QStringList sizes = args.value(2).split(u',');
        for (const QString& name : args.mid(3))
            ok = drawPixmaps(dir, sizes, name) && ok;
        return ok ? 0 : 1;
    }
    for (const QString& name : args)
        ok = convert(name) && ok;
    return ok ? 0 : 1;
}
