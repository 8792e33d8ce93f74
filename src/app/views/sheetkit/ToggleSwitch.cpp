/*
 * Draws a capsule switch and reports changes made by the user, but not those made by the host. The
 * base button keeps the checked state; a flag raised around the host's own change keeps the
 * callback quiet.
 */
#include "app/views/sheetkit/ToggleSwitch.h"

#include <QPainter>

#include "ui/Ember.h"
#include "ui/FocusRing.h"
#include "ui/QtText.h"

namespace kestrova::app {

ToggleSwitch::ToggleSwitch(const QString& label, const QColor& tint, QWidget* parent)
    : QAbstractButton(parent), tint_(tint) {
    setCheckable(true);
    setText(menuText(label));  // an '&' in a name makes no shortcut
    setAccessibleName(label);
    setFixedSize(switchSize);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        if (!showing_ && onChange_) {
            onChange_(on);
        }
    });
}

void ToggleSwitch::setOn(bool on) {
    // QAbstractButton emits toggled from inside setChecked, so the flag must be up before the call
    // and down after it.
    showing_ = true;
    setChecked(on);
    showing_ = false;
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = track.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? tint_ : QColor(255, 255, 255, 46));
    painter.drawRoundedRect(track, radius, radius);
    // In the 32 by 18 widget the track is 31 by 17, so the knob is 13 wide and starts at 2.5 when
    // off, 16.5 when on.
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(Ember::cream());
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (FocusRing::showsOn(*this)) {
        FocusRing::paint(painter, track, radius, isChecked() ? tint_ : QColor());
    }
}

}  // namespace kestrova::app
