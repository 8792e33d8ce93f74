/*
 * Paints a translucent rounded panel and hands out the matching paths, so that its outline, its
 * border and whatever its children draw at the edges share the same corners.
 */
#include "ui/EmberCard.h"

#include <QPainter>
#include <QVBoxLayout>

#include "ui/Ember.h"

namespace kestrova {

EmberCard::EmberCard(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

EmberCard* EmberCard::around(QWidget* content, const QMargins& padding) {
    auto* card = new EmberCard;
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(padding);
    layout->setSpacing(0);
    // The layout makes the card the content's parent; the card itself is returned without one, for
    // the caller to place.
    layout->addWidget(content);
    return card;
}

QPainterPath EmberCard::shape(const QRectF& frame) {
    QPainterPath path;
    path.addRoundedRect(frame, cornerRadius, cornerRadius);
    return path;
}

QPainterPath EmberCard::borderPath(const QRectF& frame) {
    // With a width of 1 the path sits 0.5 inside and its radius drops to 19.5, keeping its corners
    // concentric with the outline.
    const double inset = borderWidth / 2;
    QPainterPath path;
    path.addRoundedRect(frame.adjusted(inset, inset, -inset, -inset), cornerRadius - inset,
                        cornerRadius - inset);
    return path;
}

QPainterPath EmberCard::clipWithin(const QWidget& inside) {
    QPainterPath clip;
    clip.addRect(QRectF(inside.rect()));
    for (const QWidget* up = inside.parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (dynamic_cast<const EmberCard*>(up) != nullptr) {
            // The nearest card counts. A row 40 below its top sees that card's rectangle start at
            // y = -40. With no card above, the plain rectangle is returned.
            const QPoint offset = inside.mapTo(up, QPoint(0, 0));
            return shape(QRectF(up->rect()).translated(-offset)).intersected(clip);
        }
    }
    return clip;
}

void EmberCard::paint(QPainter& painter, const QRectF& frame) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape(frame), Ember::cardFill());
    painter.strokePath(borderPath(frame), QPen(Ember::cardBorder(), borderWidth));
    painter.restore();
}

void EmberCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, rect());
}

}  // namespace kestrova
