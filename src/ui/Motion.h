#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QVariantAnimation>
#include <functional>

#include "foundation/Spring.h"

namespace kestrova {

// How one change moves on screen: frame by frame along a spring, or along an easing
// curve for a set time, handing `step` the share of the way covered (0 to 1, passing 1
// briefly on an under-damped spring). Under reduce motion the change lands at once.
class Motion : public QObject {
public:
    using Step = std::function<void(double progress)>;

    // The spring most of the interface moves by.
    static constexpr Spring standard{0.5, 0.85};

    Motion(Spring spring, Step step, QObject* parent = nullptr);
    Motion(QEasingCurve curve, int milliseconds, Step step, QObject* parent = nullptr);

    // From the start again; a run in progress is dropped where it is.
    void start();
    // To the end at once.
    void finish();
    // Where it is, with no further step.
    void stop() { animation_.stop(); }
    bool isRunning() const { return animation_.state() == QAbstractAnimation::Running; }
    double progress() const { return progress_; }

private:
    Motion(std::function<double(double)> along, int milliseconds, Step step, QObject* parent);
    void show(double progress);

    std::function<double(double)> along_;
    Step step_;
    double progress_ = 1;
    QVariantAnimation animation_;
};

}  // namespace kestrova
