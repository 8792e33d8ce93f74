/*
 * Draws an anchor on a rounded, bordered tile, with a glow behind it when the face has a shadow
 * opacity. The constructor takes all measures and opacities once from AnchorMarks::glyph, and
 * sizing and painting read only that stored face, so a glyph keeps its state and size for life.
 */
#include "ui/AnchorGlyph.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "ui/AnchorMark.h"
#include "ui/Ember.h"

namespace kestrova {

namespace {

QColor whiteAt(double opacity) {
    // Rounds instead of cutting off: 0.07 * 255 = 17.85 becomes 18.
    return QColor(255, 255, 255, int(std::lround(opacity * 255)));
}

}  // namespace

AnchorGlyph::AnchorGlyph(bool isAnchored, double size, QWidget* parent)
    : QWidget(parent), isAnchored_(isAnchored), face_(AnchorMarks::glyph(isAnchored, size)) {
    setFixedSize(sizeHint());
    if (face_.shadowOpacity) {
        auto* glow = new QGraphicsDropShadowEffect(this);
        QColor colour = Ember::ember();
        colour.setAlphaF(*face_.shadowOpacity);
        glow->setColor(colour);
        // Qt's blur radius spans the whole fade; the shadow's radius is about half of it.
        glow->setBlurRadius(2 * face_.shadowRadius);
        glow->setOffset(0, 0);
        // The widget takes ownership of the effect.
        setGraphicsEffect(glow);
    }
}

QSize AnchorGlyph::sizeHint() const {
    // Rounds up so a fractional side is not clipped: 27.5 gives a widget of 28.
    const int side = int(std::ceil(face_.side));
    return {side, side};
}

void AnchorGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(0, 0, face_.side, face_.side);
    const double radius = face_.cornerRadius;
    QPainterPath tile;
    tile.addRoundedRect(frame, radius, radius);
    painter.fillPath(tile, whiteAt(face_.fillOpacity));
    // Half the pen's width, so the stroke's outer edge meets the tile's edge instead of being cut
    // by the widget.
    const double inset = face_.borderWidth / 2;
    QPainterPath border;
    border.addRoundedRect(frame.adjusted(inset, inset, -inset, -inset), radius - inset,
                          radius - inset);
    painter.strokePath(border, QPen(whiteAt(face_.borderOpacity), face_.borderWidth));
    const double side = face_.figureSide;
    const QRectF anchor(frame.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    painter.fillPath(AnchorMark::fit(anchor), AnchorMark::color(face_.figure));
}

}  // namespace kestrova
