#pragma once

#include <QObject>
#include <QVariantAnimation>

#include "core/hourglass/SandLevels.h"

class QWidget;

namespace kestrova {

// Pours a figure's sand and pile from the levels on screen to new ones on the
// levels' spring, repainting the figure on every step. Under reduce motion, or
// while the figure is off screen, the levels change at once.
class SandAnimation : public QObject {
public:
    SandAnimation(SandLevels start, QWidget* figure);

    void moveTo(SandLevels target);
    // The levels to draw now.
    SandLevels shown() const { return shown_; }
    SandLevels target() const { return target_; }
    QVariantAnimation& animation() { return animation_; }

    static int durationMs();

private:
    // Whether drawing `next` in place of the levels on screen changes what a pixel shows.
    bool showsMove(SandLevels next) const { return showsMove(shown_, next); }
    bool showsMove(SandLevels from, SandLevels next) const;
    void land();

    QWidget* figure_;
    QVariantAnimation animation_;
    SandLevels from_;
    SandLevels target_;
    SandLevels shown_;
    // The levels the figure was last repainted whole for.
    SandLevels painted_;
};

}  // namespace kestrova
