/*
 * Draws a single line of upper-cased text, and measures, cuts and paints it with the same widget
 * font and contents margins, so the size it asks for matches what it draws.
 */
#include "ui/Eyebrow.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <cmath>

#include "ui/EmberFont.h"

namespace kestrova {

Eyebrow::Eyebrow(const QString& text, const QColor& color, double size, QWidget* parent)
    : QWidget(parent), text_(text), color_(color), size_(size) {
    setFont(EmberFont::font(EmberFont::eyebrow(size)));
    // The height stays at the hint's one line, while a layout may narrow the width down to the
    // bare margins.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

// QString::toUpper follows Unicode's default case mapping, not the locale.
QString Eyebrow::displayText(const QString& text) {
    return text.toUpper();
}

// Worked out anew from the current width on each call, so a resize leaves nothing stale.
QString Eyebrow::shownText() const {
    return QFontMetricsF(font()).elidedText(displayText(text_), Qt::ElideRight,
                                            contentsRect().width(), Qt::TextSingleLine);
}

QSize Eyebrow::sizeHint() const {
    const QFontMetricsF metrics(font());
    const QMargins margins = contentsMargins();
    // Rounded up, as a text 40.2 wide given only 40 would be cut at its own preferred size.
    return {int(std::ceil(metrics.horizontalAdvance(displayText(text_)))) + margins.left() +
                margins.right(),
            int(std::ceil(metrics.height())) + margins.top() + margins.bottom()};
}

QSize Eyebrow::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    return {margins.left() + margins.right(), sizeHint().height()};
}

void Eyebrow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color_);
    painter.setFont(font());
    // Leading text moves to the right edge in a right-to-left layout.
    painter.drawText(contentsRect(),
                     int(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeading)) |
                         Qt::AlignVCenter | Qt::TextSingleLine,
                     shownText());
}

}  // namespace kestrova
