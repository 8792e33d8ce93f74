/*
 * Builds the emblem as a single path from stroked lines and two filled triangles, then scales it
 * into whatever rectangle a caller gives. The path and its bounds are made on first use and shared
 * afterwards, so a fit only pays for a transform. AnchorShape paints that fit over its whole area.
 */
#include "ui/AnchorMark.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <algorithm>

#include "ui/Ember.h"

namespace kestrova {

namespace AnchorMark {

namespace {

QPainterPath strokes() {
    QPainterPath path;
    path.addEllipse(QRectF(29.5, 4.5, 21, 21));
    // Starts inside the ring's stroke band, which runs from y 22 to 29 at width 7, so shank and
    // ring overlap.
    path.moveTo(40, 26);
    path.lineTo(40, 82);
    path.moveTo(17, 38);
    path.lineTo(63, 38);
    path.moveTo(12, 58);
    path.cubicTo(12, 74, 24, 84, 40, 84);
    path.cubicTo(56, 84, 68, 74, 68, 58);
    return path;
}

QPainterPath fluke(bool mirrored) {
    // Mirrors around x 40, the shank's axis: 7 becomes 73.
    const auto x = [mirrored](double value) { return mirrored ? 80 - value : value; };
    QPainterPath path;
    path.addPolygon(QPolygonF({{x(7), 41}, {x(2), 59}, {x(18), 68}, {x(7), 41}}));
    path.closeSubpath();
    path.setFillRule(Qt::WindingFill);
    return path;
}

}  // namespace

const QPainterPath& outline() {
    static const QPainterPath mark = [] {
        QPainterPathStroker stroker;
        stroker.setWidth(7);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        stroker.setMiterLimit(10);
        QPainterPath body = stroker.createStroke(strokes());
        body.setFillRule(Qt::WindingFill);
        // Uniting merges the overlaps into one contour, so a translucent fill does not darken
        // where parts cross.
        QPainterPath joined = body.united(fluke(false)).united(fluke(true));
        joined.setFillRule(Qt::WindingFill);
        return joined;
    }();
    return mark;
}

const QRectF& ink() {
    static const QRectF bounds = outline().boundingRect();
    return bounds;
}

QPainterPath fit(const QRectF& rect) {
    const QRectF& box = ink();
    // The tighter side decides: ink of about 76 by 86.5 in a 40 by 40 rect gives k of about 0.46
    // and a width near 35.
    const double k = std::min(rect.height() / box.height(), rect.width() / box.width());
    QTransform transform;
    // Points are scaled first and then moved, although translate is called first, hence the box
    // centre multiplied by k.
    transform.translate(rect.center().x() - box.center().x() * k,
                        rect.center().y() - box.center().y() * k);
    transform.scale(k, k);
    return transform.map(outline());
}

const QColor& color(AnchorMarks::Paint paint) {
    switch (paint) {
        case AnchorMarks::Paint::ember: return Ember::ember();
        case AnchorMarks::Paint::muted: return Ember::muted();
        case AnchorMarks::Paint::faint: return Ember::faint();
        case AnchorMarks::Paint::amber: return Ember::amber();
        case AnchorMarks::Paint::ground: return Ember::ground();
        case AnchorMarks::Paint::cardBorder: return Ember::cardBorder();
    }
    return Ember::muted();
}

}  // namespace AnchorMark

AnchorShape::AnchorShape(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void AnchorShape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(AnchorMark::fit(QRectF(rect())), palette().color(QPalette::WindowText));
}

}  // namespace kestrova
