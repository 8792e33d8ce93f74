/*
 * Paints a single line of text that asks for its full width but accepts less. setText() tells the
 * layout that the hint changed, and paintEvent() cuts the text to the width it was given.
 */
#include "app/views/list/OneLine.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace kestrova::app {

OneLine::OneLine(const QFont& font, const QColor& color, QWidget* parent)
    : QWidget(parent), color_(color) {
    setFont(font);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void OneLine::setText(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    updateGeometry();
    update();
}

QSize OneLine::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Rounded up, since a width of 80 for a text of 80.4 would already cut it; this gives 81.
    return {int(std::ceil(metrics.horizontalAdvance(text_))), int(std::ceil(metrics.height()))};
}

QSize OneLine::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void OneLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color_);
    const QString shown = QFontMetricsF(font()).elidedText(text_, Qt::ElideRight, width());
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

}  // namespace kestrova::app
