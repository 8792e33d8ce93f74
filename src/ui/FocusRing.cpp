#include "ui/FocusRing.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include "ui/Ember.h"

namespace kestrova {

void FocusRing::follow(const QFocusEvent& event) {
    keyboard_ = event.gotFocus() && (event.reason() == Qt::TabFocusReason ||
                                     event.reason() == Qt::BacktabFocusReason);
}

bool FocusRing::shows(const QWidget& control) const {
    return keyboard_ && control.hasFocus();
}

void FocusRing::paint(QPainter& painter, const QPainterPath& shape) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(shape);
    painter.setBrush(Qt::NoBrush);
    // Twice the width, half of it clipped away: the line lies wholly inside the shape.
    painter.setPen(QPen(Ember::amber(), 3));
    painter.drawPath(shape);
    painter.restore();
}

}  // namespace kestrova
