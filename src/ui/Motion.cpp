/*
 * Runs a timed change by mapping an animation clock from 0 to 1 through a stored curve and passing
 * each result to a step callback. Both public constructors reduce a spring or an easing curve to
 * that same form, and every value reaches the callback through one method.
 */
#include "ui/Motion.h"

#include <cmath>

#include "ui/ReduceMotion.h"

namespace kestrova {

namespace {

std::function<double(double)> along(Spring spring) {
    const double seconds = spring.settlingSeconds();
    return [spring, seconds](double time) { return spring.progress(time * seconds); };
}

}  // namespace

Motion::Motion(Spring spring, Step step, QObject* parent)
    : Motion(along(spring), int(std::lround(spring.settlingSeconds() * 1000)), std::move(step),
             parent) {}

Motion::Motion(QEasingCurve curve, int milliseconds, Step step, QObject* parent)
    : Motion([curve](double time) { return curve.valueForProgress(time); }, milliseconds,
             std::move(step), parent) {}

Motion::Motion(std::function<double(double)> along, int milliseconds, Step step,
               QObject* parent)
    : QObject(parent), along_(std::move(along)), step_(std::move(step)) {
    animation_.setDuration(milliseconds);
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double time = value.toDouble();
        // The last frame is exactly 1, because a spring may still be slightly off its target at
        // its settling time.
        show(time >= 1 ? 1 : along_(time));
    });
}

void Motion::start() {
    animation_.stop();
    if (ReduceMotion::isOn()) {
        show(1);
        return;
    }
    show(0);
    animation_.start();
}

void Motion::finish() {
    animation_.stop();
    show(1);
}

void Motion::show(double progress) {
    // Stored before the callback runs, so a step that reads progress() sees the current value.
    progress_ = progress;
    step_(progress);
}

}  // namespace kestrova
