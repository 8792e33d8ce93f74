#include "ui/AnchorGlyph.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "ui/AnchorMark.h"
#include "ui/Ember.h"

namespace kestrova {

AnchorGlyph::AnchorGlyph(bool isAnchored, double size, QWidget* parent)
    : QWidget(parent), isAnchored_(isAnchored), size_(size) {
    setFixedSize(sizeHint());
    if (isAnchored_) {
        auto* glow = new QGraphicsDropShadowEffect(this);
        QColor colour = Ember::ember();
        colour.setAlphaF(0.35);
        glow->setColor(colour);
        glow->setBlurRadius(2 * 10);
        glow->setOffset(0, 0);
        setGraphicsEffect(glow);
    }
}

QSize AnchorGlyph::sizeHint() const {
    const int side = int(std::ceil(size_));
    return {side, side};
}

void AnchorGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(0, 0, size_, size_);
    QPainterPath tile;
    tile.addRoundedRect(frame, cornerRadius(), cornerRadius());
    painter.fillPath(tile, QColor(255, 255, 255, int(std::lround(0.06 * 255))));
    QPainterPath border;
    border.addRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius() - 0.5,
                          cornerRadius() - 0.5);
    painter.strokePath(border, QPen(QColor(255, 255, 255, int(std::lround(0.14 * 255))), 1));
    const double side = size_ * 0.52;
    const QRectF anchor(frame.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
    painter.fillPath(AnchorMark::fit(anchor), isAnchored_ ? Ember::ember() : Ember::muted());
}

}  // namespace kestrova
