/*
 * Paints one named symbol centred in a square widget of fixed size.
 */
#include "app/views/help/HelpSymbol.h"

#include <QPainter>
#include <cmath>

namespace kestrova::app {

HelpSymbol::HelpSymbol(const QString& symbol, double size, Symbols::Weight weight,
                       const QColor& color, QWidget* parent)
    : QWidget(parent), symbol_(symbol), size_(size), weight_(weight), color_(color) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize HelpSymbol::sizeHint() const {
    // Rounded up so that a fractional size still fits: 11.5 asks for 12 by 12.
    const int side = int(std::ceil(size_));
    return {side, side};
}

void HelpSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred in the size the widget really has, so 11.5 in a width of 12 starts at 0.25.
    const QRectF frame((width() - size_) / 2, (height() - size_) / 2, size_, size_);
    Symbols::paint(painter, frame, symbol_.toStdString(), color_, weight_);
}

}  // namespace kestrova::app
