#include "ui/SandAnimation.h"

#include <QWidget>
#include <cmath>

#include "core/hourglass/HourglassGeometry.h"
#include "ui/HourglassView.h"
#include "ui/ReduceMotion.h"

namespace kestrova {

namespace {

// Qt's easing curves take a plain function, so the spring is fixed here; the
// animation runs for the spring's settling time, which maps onto progress 0...1.
qreal springEase(qreal progress) {
    if (progress >= 1) {
        return 1;
    }
    return SandLevels::spring.progress(progress * SandLevels::spring.settlingSeconds());
}

}  // namespace

int SandAnimation::durationMs() {
    static const int ms = int(std::lround(SandLevels::spring.settlingSeconds() * 1000));
    return ms;
}

SandAnimation::SandAnimation(SandLevels start, QWidget* figure)
    : QObject(figure), figure_(figure), from_(start), target_(start), shown_(start), painted_(start) {
    QEasingCurve curve;
    curve.setCustomType(&springEase);
    animation_.setEasingCurve(curve);
    animation_.setDuration(durationMs());
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const SandLevels next = SandLevels::between(from_, target_, value.toDouble());
        if (showsMove(next)) {
            shown_ = next;
            painted_ = next;
            figure_->update();
        }
    });
    connect(&animation_, &QAbstractAnimation::finished, this, [this] { land(); });
    connect(&ReduceMotion::instance(), &ReduceMotion::changed, this, [this](bool on) {
        if (on && animation_.state() != QAbstractAnimation::Stopped) {
            animation_.stop();
            land();
        }
    });
}

void SandAnimation::moveTo(SandLevels target) {
    if (target == target_) {
        return;
    }
    target_ = target;
    // A pour no pixel would show (the model's tick over a long window) lands at once.
    if (ReduceMotion::isOn() || !figure_->isVisible() || !showsMove(target)) {
        animation_.stop();
        land();
        return;
    }
    // A change mid-way pours on from wherever the sand is now.
    from_ = shown_;
    animation_.stop();
    animation_.start();
}

bool SandAnimation::showsMove(SandLevels from, SandLevels next) const {
    // The model's tick moves a running figure's sand by a hundredth of a pixel or so: a
    // step that moves no edge by a visible part of a device pixel is left undrawn, and the
    // sand on screen stays that close to the pour.
    constexpr double leastMove = 1.0 / 64;  // device pixels
    const double pixelsPerUnit = HourglassView::frame(QRectF(figure_->rect())).height() /
                                 HourglassGeometry::designHeight * figure_->devicePixelRatioF();
    return SandLevels::moved(from, next) * pixelsPerUnit >= leastMove;
}

void SandAnimation::land() {
    from_ = target_;
    shown_ = target_;
    // A landing no pixel shows (the model's tick) repaints nothing: a running figure's
    // frames draw what moves, and the rest waits until the sand has moved enough to show.
    if (showsMove(painted_, target_)) {
        painted_ = target_;
        figure_->update();
    }
}

}  // namespace kestrova
