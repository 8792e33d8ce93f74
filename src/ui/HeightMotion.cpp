#include "ui/HeightMotion.h"

#include <QCoreApplication>
#include <QWidget>

#include "ui/ReduceMotion.h"
#include <algorithm>
#include <cmath>

namespace kestrova {

HeightMotion::HeightMotion(QWidget& widget, Spring spring)
    : QObject(&widget),
      widget_(widget),
      motion_(spring, [this](double progress) {
          // The spring reaching its target ends the move: its last sway there is too small
          // to see, and would hold the height again after it was let go.
          if (progress >= 1) {
              motion_.stop();
              release();
              return;
          }
          widget_.setFixedHeight(std::max(0, int(std::lround(from_ + (to_ - from_) * progress))));
      }) {}

void HeightMotion::begin() {
    // A move still going stays where it is, so its next frame cannot undo the change.
    motion_.stop();
    from_ = widget_.isVisible() ? widget_.height() : -1;
}

void HeightMotion::run(bool animated) {
    if (!animated || from_ < 0 || !widget_.isVisible() || ReduceMotion::isOn()) {
        motion_.finish();
        return;
    }
    widget_.setFixedHeight(from_);
    // Children added by the change show, and count in the layout, only once the event
    // loop has run: the new height is measured after them.
    QMetaObject::invokeMethod(
        this,
        [this] {
            to_ = wanted();
            if (from_ < 0 || to_ == from_) {
                motion_.finish();
                return;
            }
            motion_.start();
        },
        Qt::QueuedConnection);
}

int HeightMotion::wanted() const {
    // A child shown or hidden updates the size hints above it one posted event per level;
    // those are run first, so every level answers afresh.
    for (QWidget* child : widget_.findChildren<QWidget*>()) {
        child->updateGeometry();
    }
    for (int level = 0; level < 4; ++level) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    return widget_.hasHeightForWidth() ? widget_.heightForWidth(widget_.width())
                                       : widget_.sizeHint().height();
}

// Its layout's own constraints again, now that the content has its room.
void HeightMotion::release() {
    widget_.setMinimumHeight(0);
    widget_.setMaximumHeight(QWIDGETSIZE_MAX);
    from_ = -1;
}

}  // namespace kestrova
