#pragma once

#include <QObject>

#include "ui/Motion.h"

class QWidget;

namespace kestrova {

// Carries a widget from the height it shows to the height its layout asks for after a
// change of its content, along a spring; what does not fit yet is cut at its bottom edge.
class HeightMotion : public QObject {
public:
    HeightMotion(QWidget& widget, Spring spring);

    // Before the change: notes the height shown now.
    void begin();
    // After it: moves to the height the new content wants, or settles there at once when
    // `animated` is false, nothing was noted or reduce motion is on.
    void run(bool animated);
    bool isRunning() const { return motion_.isRunning(); }

private:
    int wanted() const;
    void release();

    QWidget& widget_;
    Motion motion_;
    int from_ = -1;
    int to_ = 0;
};

}  // namespace kestrova
