/*
 * Draws the budget track and turns mouse and key input into values. Input goes through choose,
 * which stores the value, moves the knob and tells the host, while setValue does the same without
 * telling it. The value changes at once, but the drawn place shown_ may lag behind it, driven by
 * one of two motions that glide keeps from running together. The knob's growth under a press has a
 * motion of its own, so it can overlap with either.
 */
#include "app/views/editor/BudgetSlider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "app/views/editor/BudgetScale.h"
#include "ui/Ember.h"
#include "ui/EmberFont.h"
#include "ui/EmberGlass.h"
#include "ui/FocusRing.h"
#include "ui/Motion.h"

namespace kestrova::app {

namespace {

QPainterPath capsule(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
    return path;
}

}  // namespace

BudgetSlider::BudgetSlider(std::int64_t value, double knob, QWidget* parent)
    : QWidget(parent), value_(value), knob_(knob), shown_(BudgetScale::fraction(value)) {
    // Runs on each progress report, going from from_ at 0 to the value's place at 1. It reads
    // value_ afresh, so from_ must be set before a motion starts. The spring and the press easing
    // share it and differ only in timing.
    const auto move = [this](double progress) {
        shown_ = from_ + (BudgetScale::fraction(value_) - from_) * progress;
        update();
    };
    spring_ = new Motion(Motion::standard, move, this);
    press_ = new Motion(QEasingCurve::OutCubic, pressMilliseconds, move, this);
    scaling_ = new Motion(QEasingCurve::OutCubic, pressMilliseconds, [this](double progress) {
        scale_ = scaleFrom_ + (scaleTo_ - scaleFrom_) * progress;
        update();
    }, this);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Daily budget"));
}

void BudgetSlider::setValue(std::int64_t value, bool animated) {
    if (value == value_) {
        return;
    }
    value_ = value;
    // A hidden slider jumps to its place, since nobody would see it move.
    glide(animated && isVisible() ? spring_ : nullptr);
}

// To the value's place: along `motion` from where the knob is drawn now, or at once.
void BudgetSlider::glide(Motion* motion) {
    // Taken before the other motion is finished, so whatever finishing does to shown_ cannot shift
    // the starting point.
    from_ = shown_;
    // Both motions write shown_, so the one not wanted has to end first. With no motion given,
    // both end and the knob is placed directly below.
    for (Motion* other : {spring_, press_}) {
        if (other != motion && other->isRunning()) {
            other->finish();
        }
    }
    if (motion) {
        motion->start();
    } else {
        shown_ = BudgetScale::fraction(value_);
        update();
    }
}

void BudgetSlider::grow(double scale) {
    // Starts from the current scale, so a release halfway through the growth shrinks from there
    // without a jump.
    scaleFrom_ = scale_;
    scaleTo_ = scale;
    scaling_->start();
}

QRectF BudgetSlider::trackArea() const {
    return {0, 0, double(width()), knob_};
}

QRectF BudgetSlider::knobRect() const {
    // Follows the drawn place, not the value, so during a motion this is where the knob is seen.
    // The press scale is left out.
    const double x = BudgetScale::usableWidth(width(), knob_) * shown_;
    return {x, 0, knob_, knob_};
}

QPointF BudgetSlider::labelCentre(std::int64_t knot) const {
    // Half a knob is added because the offset is that of the knob's leading edge. At width 240
    // with a knob of 20, the label 60 is centred at 10 + 220 * 0.5 = 120, right under the knob's
    // centre when it rests there.
    return {knob_ / 2 + BudgetScale::knobOffset(knot, width(), knob_),
            knob_ + labelGap + labelHeight / 2};
}

QSize BudgetSlider::sizeHint() const {
    return {240, int(std::ceil(knob_ + labelGap + labelHeight))};
}

QSize BudgetSlider::minimumSizeHint() const {
    return {int(knob_ * 3), sizeHint().height()};
}

void BudgetSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF area = trackArea();
    const double middle = area.center().y();
    const QRectF track(0, middle - trackHeight / 2, area.width(), trackHeight);
    painter.fillPath(capsule(track), QColor(255, 255, 255, int(0.12 * 255 + 0.5)));

    const QRectF knob = knobRect();
    // Ends at the knob's centre, so the rounded end is covered by the knob painted afterwards.
    const QRectF fill(0, track.top(), knob.center().x(), trackHeight);
    // The fill's amber glow, stacked thin outlines standing in for a blurred shadow.
    for (int ring = 6; ring >= 1; --ring) {
        QColor glow = Ember::amber();
        glow.setAlphaF(0.45f * 0.12f * float(7 - ring) / 6);
        painter.fillPath(capsule(fill.adjusted(-ring, -ring / 2.0, ring, ring / 2.0)), glow);
    }
    painter.fillPath(capsule(fill), Ember::sliderFill(track, layoutDirection()));

    painter.save();
    // With the origin at the knob's centre, scaling grows it evenly on all sides. The restore
    // below keeps the scale off the labels.
    painter.translate(knob.center());
    painter.scale(scale_, scale_);
    const QRectF circle(-knob_ / 2, -knob_ / 2, knob_, knob_);
    QPainterPath round;
    round.addEllipse(circle);
    EmberGlassStyle::paintShadow(painter, round, {0.4, 4, 0, 2});
    painter.fillPath(round, QColor(255, 255, 255, int(0.55 * 255 + 0.5)));
    EmberGlassStyle::paintSurface(painter, round);
    painter.restore();

    painter.setFont(EmberFont::font(EmberFont::plain("GeistMono-Medium", labelSize)));
    painter.setPen(Ember::faint());
    for (const std::int64_t knot : BudgetScale::knots) {
        const QPointF centre = labelCentre(knot);
        const QRectF box(centre.x() - 20, centre.y() - labelHeight / 2, 40, labelHeight);
        painter.drawText(box, Qt::AlignCenter, QString::number(knot));
    }
    // Round the whole slider: a ring round the knob alone is too small to find.
    if (FocusRing::showsOn(*this)) {
        FocusRing::paint(painter, QRectF(rect()), 6);
    }
}

void BudgetSlider::mousePressEvent(QMouseEvent* event) {
    // The area is as wide as the widget but only as high as the knob, so a press on the labels is
    // passed on.
    if (event->button() != Qt::LeftButton || !trackArea().contains(event->position())) {
        QWidget::mousePressEvent(event);
        return;
    }
    dragging_ = true;
    grow(dragScale);
    choose(BudgetScale::valueAt(event->position().x(), width(), knob_), press_);
}

void BudgetSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // No motion is given, so the first move that reaches a new step ends the press easing and the
    // knob keeps up with the pointer. Moves within the same step return early in choose and leave
    // the easing running.
    choose(BudgetScale::valueAt(event->position().x(), width(), knob_));
}

void BudgetSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    dragging_ = false;
    grow(1);
}

void BudgetSlider::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Down:
            choose(BudgetScale::stepped(value_, -1));
            break;
        case Qt::Key_Right:
        case Qt::Key_Up:
            choose(BudgetScale::stepped(value_, 1));
            break;
        case Qt::Key_PageDown:
            choose(BudgetScale::paged(value_, -1));
            break;
        case Qt::Key_PageUp:
            choose(BudgetScale::paged(value_, 1));
            break;
        case Qt::Key_Home:
            choose(BudgetScale::minimum);
            break;
        case Qt::Key_End:
            choose(BudgetScale::maximum);
            break;
        default:
            QWidget::keyPressEvent(event);
            // Returns before the accept below, so keys the slider has no use for keep the base
            // class's handling.
            return;
    }
    event->accept();
}

void BudgetSlider::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void BudgetSlider::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void BudgetSlider::choose(std::int64_t value, Motion* motion) {
    if (value == value_) {
        return;
    }
    // Stored before the host is told: if the host answers by calling setValue with the same
    // number, that returns early and does not disturb the motion just started.
    value_ = value;
    glide(motion);
    if (onChange_) {
        onChange_(value_);
    }
}

}  // namespace kestrova::app
