#include "ui/TintedCard.h"

#include <QPainterPath>
#include <QPen>

namespace kestrova {

namespace {

QColor tintedAt(QColor color, double opacity) {
    color.setAlphaF(float(opacity));
    return color;
}

}  // namespace

void TintedCard::paint(QPainter& painter, const QRectF& frame, const QColor& tint) const {
    QPainterPath card;
    card.addRoundedRect(frame, cornerRadius, cornerRadius);
    painter.fillPath(card, tintedAt(tint, fillOpacity));
    // Half a pixel in, so the hairline lands on whole pixels.
    QPainterPath border;
    border.addRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius - 0.5,
                          cornerRadius - 0.5);
    painter.strokePath(border, QPen(tintedAt(tint, borderOpacity), 1));
}

}  // namespace kestrova
