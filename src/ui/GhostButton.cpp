/*
 * Paints a text-only button whose state shows through the opacity of its colour. Clicks run the
 * action given at construction, through QAbstractButton's own signal. The focus handlers record
 * whether the keyboard brought the focus, and painting combines that with FocusRing's shared
 * record to decide on the ring.
 */
#include "ui/FocusRing.h"
#include "ui/GhostButton.h"

#include <QFocusEvent>
#include <QPainter>
#include <cmath>

#include "ui/Ember.h"
#include "ui/EmberFont.h"

namespace kestrova {

GhostButton::GhostButton(const QString& title, const QColor& color, std::function<void()> action,
                         QWidget* parent)
    : QAbstractButton(parent), color_(color) {
    setText(title);
    setFont(EmberFont::font(EmberFont::plain("Onest-Bold", titleSize)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::TabFocus);
    // Calling an empty std::function throws, so without an action nothing is connected.
    if (action) {
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
}

GhostButton::GhostButton(const QString& title, std::function<void()> action, QWidget* parent)
    : GhostButton(title, Ember::muted(), std::move(action), parent) {}

QSize GhostButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {int(std::ceil(metrics.horizontalAdvance(text()))),
            int(std::ceil(metrics.height() + 2 * verticalPadding))};
}

QSize GhostButton::minimumSizeHint() const {
    // Zero width lets a layout squeeze the button below its title's width; the height stays whole.
    return {0, sizeHint().height()};
}

void GhostButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    QColor color = color_;
    // Disabled is tested first and wins over pressed; the factor scales the colour's own alpha, so
    // 0.5 becomes 0.2.
    if (!isEnabled()) {
        color.setAlphaF(color.alphaF() * 0.4f);
    } else if (isDown()) {
        color.setAlphaF(color.alphaF() * 0.6f);
    }
    painter.setPen(color);
    painter.drawText(QRectF(rect()).adjusted(0, verticalPadding, 0, -verticalPadding),
                     Qt::AlignCenter | Qt::TextSingleLine, text());
    // The flag alone misses Tab pressed while the button already has the focus, and focus
    // returning from a popup; showsOn() covers both.
    if ((keyboardFocus_ || FocusRing::showsOn(*this)) && hasFocus()) {
        FocusRing::paint(painter, QRectF(rect()), 6);
    }
}

// A focus ring only after the keyboard moved focus here, not when a window
// hands focus to its first control.
void GhostButton::focusInEvent(QFocusEvent* event) {
    keyboardFocus_ = FocusRing::byKeyboard(event->reason());
    QAbstractButton::focusInEvent(event);
}

void GhostButton::focusOutEvent(QFocusEvent* event) {
    keyboardFocus_ = false;
    QAbstractButton::focusOutEvent(event);
}

}  // namespace kestrova
