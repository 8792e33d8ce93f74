#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace kestrova {

// A rounded card washed with one colour and ringed by a hairline of the same colour,
// as the banners and nudges that ask for attention are drawn.
struct TintedCard {
    double cornerRadius = 12;
    double fillOpacity = 0.14;
    double borderOpacity = 0.3;

    void paint(QPainter& painter, const QRectF& frame, const QColor& tint) const;
};

}  // namespace kestrova
