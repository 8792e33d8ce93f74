/*
 * Paints a tile in three layers: a faint rounded panel, the symbol at its centre, and the border
 * on top. The symbol and the corner derive from the side, so a side of 32 gives a symbol of 14.08
 * and a radius of 8.32.
 */
#include "app/views/help/HelpTile.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "ui/Ember.h"
#include "ui/Symbols.h"

namespace kestrova::app {

HelpTile::HelpTile(const QString& symbol, double size, QWidget* parent)
    : QWidget(parent), symbol_(symbol), size_(size) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize HelpTile::sizeHint() const {
    const int side = int(std::ceil(size_));
    return {side, side};
}

void HelpTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(0, 0, size_, size_);
    // Continuous corners drawn as circular ones: Qt has no smoothly curved corner.
    QPainterPath tile;
    tile.addRoundedRect(frame, cornerRadius(), cornerRadius());
    painter.fillPath(tile, QColor::fromRgbF(1, 1, 1, float(fillOpacity)));
    const double symbol = symbolSize();
    const std::string name = symbol_.toStdString();
    Symbols::paint(painter,
                   QRectF(frame.center().x() - symbol / 2, frame.center().y() - symbol / 2, symbol,
                          symbol),
                   name, Ember::amber(), Symbols::Weight::semibold);
    // A stroke lies half on each side of its path, so the path moves in by half the border's width
    // to keep the line within the tile. At 32 it runs from 0.5 to 31.5, and the radius shrinks
    // alike, to 7.82, so both curves share a centre.
    const double half = borderWidth / 2;
    QPainterPath border;
    border.addRoundedRect(frame.adjusted(half, half, -half, -half), cornerRadius() - half,
                          cornerRadius() - half);
    painter.strokePath(border, QPen(Ember::cardBorder(), borderWidth));
}

}  // namespace kestrova::app
