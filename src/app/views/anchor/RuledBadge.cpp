/*
 * Paints a round badge as a filled disc, then its border, then a centred symbol, all from a face
 * worked out once at construction.
 */
#include "app/views/anchor/RuledBadge.h"

#include <QPainter>
#include <cmath>

#include "ui/AnchorMark.h"
#include "ui/Symbols.h"

namespace kestrova::app {

RuledBadge::RuledBadge(double size, QWidget* parent)
    : QWidget(parent), face_(AnchorMarks::ruled(size)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAccessibleName(QString::fromUtf8(face_.label.data(), qsizetype(face_.label.size())));
    setFixedSize(sizeHint());
}

QSize RuledBadge::sizeHint() const {
    // Rounded up, so a diameter of 17.5 takes an 18 pixel square and the circle sits 0.25 in from
    // each edge.
    const int side = int(std::ceil(face_.diameter));
    return {side, side};
}

void RuledBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double d = face_.diameter;
    const QRectF circle((width() - d) / 2, (height() - d) / 2, d, d);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AnchorMark::color(face_.fill));
    painter.drawEllipse(circle);
    // A stroke is centred on its path, so the path moves in by half the border's width to keep the
    // border within the disc. A border 2 wide moves it in by 1.
    const double inset = face_.borderWidth / 2;
    painter.setPen(QPen(AnchorMark::color(face_.border), face_.borderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle.adjusted(inset, inset, -inset, -inset));
    const double glyph = face_.symbolSize;
    // Half the symbol's size back from the centre gives its top left corner.
    const QRectF symbol(circle.center() - QPointF(glyph / 2, glyph / 2), QSizeF(glyph, glyph));
    Symbols::paint(painter, symbol, face_.symbol, AnchorMark::color(face_.symbolPaint),
                   Symbols::Weight::bold);
}

}  // namespace kestrova::app
