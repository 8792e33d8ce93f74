/*
 * Turns symbol names into tinted drawings of the bundled SVG icons. A name is looked up in the
 * table, its file is read from the resources, colour and stroke width are written into the SVG
 * text, and the result is rendered to an image that is kept for later paints. Two caches live in
 * function statics, one for file contents and one for finished images; they have no lock, so calls
 * belong on one thread. image() goes through paint() and so shares both.
 */
#include "ui/Symbols.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <array>
#include <set>
#include <string>

namespace kestrova::Symbols {

namespace {

// The bundled icons are outlines: a symbol's filled variant maps to the same outline
// as its plain one, except where a mark must read as filled (a ticked disc).
constexpr std::array entries{
    Entry{"anchor", "anchor.svg"},
    Entry{"app", "app-window.svg"},
    Entry{"app.dashed", "square-dashed.svg"},
    Entry{"arrow.clockwise", "rotate-cw.svg"},
    Entry{"arrow.down", "arrow-down.svg"},
    Entry{"arrow.down.to.line", "arrow-down-to-line.svg"},
    Entry{"arrow.right", "arrow-right.svg"},
    Entry{"arrow.up.to.line", "arrow-up-to-line.svg"},
    Entry{"arrowshape.turn.up.right", "forward.svg"},
    Entry{"bolt.fill", "zap.svg"},
    Entry{"bolt.shield", "shield-ban.svg"},
    Entry{"calendar", "calendar.svg"},
    Entry{"checkmark", "check.svg"},
    Entry{"checkmark.circle", "circle-check.svg"},
    Entry{"checkmark.circle.fill", "circle-filled.svg", "check-cut.svg"},
    Entry{"chevron.left", "chevron-left.svg"},
    Entry{"chevron.right", "chevron-right.svg"},
    Entry{"circle", "circle.svg"},
    Entry{"clock", "clock.svg"},
    Entry{"clock.arrow.circlepath", "history.svg"},
    Entry{"clock.badge.exclamationmark", "clock-alert.svg"},
    Entry{"doc.on.doc", "copy.svg"},
    Entry{"exclamationmark.triangle.fill", "triangle-alert.svg"},
    Entry{"gearshape", "settings.svg"},
    Entry{"gearshape.fill", "settings.svg"},
    Entry{"globe", "globe.svg"},
    Entry{"globe.badge.chevron.backward", "globe-clock.svg"},
    Entry{"hourglass", "hourglass.svg"},
    Entry{"info.circle", "info.svg"},
    Entry{"info.circle.fill", "info.svg"},
    Entry{"ipad", "tablet.svg"},
    Entry{"iphone", "smartphone.svg"},
    Entry{"laptopcomputer", "laptop.svg"},
    Entry{"laptopcomputer.and.iphone", "monitor-smartphone.svg"},
    Entry{"list.bullet", "list.svg"},
    Entry{"magnifyingglass", "search.svg"},
    Entry{"menubar.arrow.up.rectangle", "panel-top.svg"},
    Entry{"minus.circle", "circle-minus.svg"},
    Entry{"plus", "plus.svg"},
    Entry{"plus.circle", "circle-plus.svg"},
    Entry{"questionmark", "circle-question-mark.svg"},
    Entry{"sparkles", "sparkles.svg"},
    Entry{"square.and.arrow.down", "download.svg"},
    Entry{"square.and.arrow.up", "share.svg"},
    Entry{"square.grid.2x2", "layout-grid.svg"},
    Entry{"square.grid.2x2.fill", "layout-grid.svg"},
    Entry{"textformat", "a-large-small.svg"},
    Entry{"wrench.and.screwdriver", "wrench.svg"},
    Entry{"xmark", "x.svg"},
    Entry{"xmark.circle.fill", "circle-x.svg"},
};

// Reads an icon file from the resources once and keeps its bytes under the file name. A file that
// cannot be opened is kept as an empty array, so it is not tried again, and paint() takes the
// empty array as failure.
QByteArray source(std::string_view file) {
    static QHash<QString, QByteArray> cache;
    const QString key = QString::fromUtf8(file.data(), qsizetype(file.size()));
    auto found = cache.find(key);
    if (found == cache.end()) {
        QFile svg(QStringLiteral(":/kestrova/icons/") + key);
        found = cache.insert(key, svg.open(QIODevice::ReadOnly) ? svg.readAll() : QByteArray());
    }
    return found.value();
}

// The icons draw with currentColor at stroke width 2; both are set in the text
// itself so the renderer never has to resolve them.
QByteArray tinted(QByteArray svg, const QColor& color, Weight weight) {
    // HexRgb leaves out the alpha, so the symbol is rendered opaque; paint() applies the alpha as
    // painter opacity. The array was passed by value, so the cached source keeps its placeholders.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    // Matches this exact spelling only: an icon that writes its stroke width in another way keeps
    // its own. Semibold turns the 2 into 2.5.
    svg.replace("stroke-width=\"2\"",
                "stroke-width=\"" + QByteArray::number(strokeWidth(weight)) + "\"");
    return svg;
}

// A name the table lacks draws nothing: say so once, so a missing mark is found.
void noteMissing(std::string_view name) {
    static std::set<std::string, std::less<>> said;
    if (said.emplace(name).second) {
        // A string_view need not end in a null character, so the length is passed along with the
        // pointer.
        qWarning("Symbols: no symbol named \"%.*s\"", int(name.size()), name.data());
    }
}

}  // namespace

std::span<const Entry> table() {
    return entries;
}

namespace {

// Scans the table in order and returns a pointer into it, which stays valid for the whole run
// because the array is static.
const Entry* entryFor(std::string_view name) {
    for (const Entry& entry : entries) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

std::string_view fileFor(std::string_view name) {
    const Entry* entry = entryFor(name);
    return entry != nullptr ? entry->file : std::string_view();
}

// Each weight adds a quarter unit to the icons' own width of 2, measured in the SVG's coordinates,
// so the line scales with the size the symbol is drawn at.
double strokeWidth(Weight weight) {
    switch (weight) {
        case Weight::regular:
            return 2.0;
        case Weight::medium:
            return 2.25;
        case Weight::semibold:
            return 2.5;
        case Weight::bold:
            return 2.75;
    }
    return 2.0;
}

bool paint(QPainter& painter, const QRectF& rect, std::string_view name, const QColor& color,
           Weight weight) {
    const std::string_view file = fileFor(name);
    if (file.empty()) {
        // Checked before the empty rectangle, so a wrong name is reported even when there is no
        // room to draw.
        noteMissing(name);
        return false;
    }
    if (rect.isEmpty()) {
        return false;
    }
    // Windows on the moving wall repaint many times a second: keep each drawn
    // symbol instead of parsing its file on every paint.
    static QHash<QString, QImage> drawn;
    // The ratio decides how many pixels are rendered, so it is part of the key below: a window
    // moved to a denser screen gets a fresh image rather than a scaled one.
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    // The key holds all that shapes the image: name, size, colour, weight and pixel ratio. The
    // position is left out, so one image serves every place a symbol is drawn at that size.
    const QString key = QStringLiteral("%1|%2x%3|%4|%5|%6")
                            .arg(QString::fromUtf8(name.data(), qsizetype(name.size())))
                            .arg(rect.width())
                            .arg(rect.height())
                            .arg(color.name(QColor::HexArgb))
                            .arg(int(weight))
                            .arg(ratio);
    auto found = drawn.constFind(key);
    if (found == drawn.constEnd()) {
        const QByteArray svg = source(file);
        QSvgRenderer renderer(tinted(svg, color, weight));
        if (svg.isEmpty() || !renderer.isValid()) {
            return false;
        }
        // A 10 by 10 rectangle at ratio 2 becomes 20 by 20 pixels. The lower bound of one pixel
        // keeps a tiny rectangle from rounding to an image with no pixels.
        QImage image((rect.size() * ratio).toSize().expandedTo(QSize(1, 1)),
                     QImage::Format_ARGB32_Premultiplied);
        // Set before the painter starts, so the rendering below works in the rectangle's logical
        // units and fills all the pixels.
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter imagePainter(&image);
        imagePainter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&imagePainter, QRectF(QPointF(0, 0), rect.size()));
        // The entry exists here, because fileFor() has already found a file for this name.
        if (const std::string_view cut = entryFor(name)->cutout; !cut.empty()) {
            QSvgRenderer hole(tinted(source(cut), Qt::black, weight));
            // DestinationOut removes what is already there wherever the new drawing is opaque.
            // Only the alpha of the cutout counts, so black serves for any symbol colour.
            imagePainter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            hole.render(&imagePainter, QRectF(QPointF(0, 0), rect.size()));
        }
        imagePainter.end();
        // Drops the whole cache when it is full, which holds it to 512 images. This has to come
        // before the insert, since clearing afterwards would leave the iterator invalid.
        if (drawn.size() >= 512) {
            drawn.clear();
        }
        found = drawn.insert(key, image);
    }
    painter.save();
    // Multiplied rather than replaced, so a caller's fading still counts: opacity 0.7 with a
    // colour of alpha 0.5 draws at 0.35. The restore below gives the caller its own opacity back.
    painter.setOpacity(painter.opacity() * color.alphaF());
    painter.drawImage(rect.topLeft(), found.value());
    painter.restore();
    return true;
}

QImage image(std::string_view name, double size, const QColor& color, Weight weight,
             double devicePixelRatio) {
    // A size of 16 at ratio 1.5 gives 24 pixels a side.
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QImage result(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    // The result is not checked, so an unknown name yields a fully transparent image of the
    // requested size.
    paint(painter, QRectF(0, 0, size, size), name, color, weight);
    return result;
}

}  // namespace kestrova::Symbols
