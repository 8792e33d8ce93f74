#include "app/views/sheetkit/ShownRefresh.h"

#include <QEvent>
#include <QWidget>

namespace kestrova::app {

ShownRefresh::ShownRefresh(QWidget& view, std::function<void()> refresh)
    : QObject(&view), view_(view), refresh_(std::move(refresh)) {}

bool ShownRefresh::resting() const {
    // A view that is its own window (one hiding itself, say) refreshes as before.
    const QWidget* top = view_.window();
    return top != &view_ && top->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
           top->isHidden();
}

void ShownRefresh::changed() {
    if (resting()) {
        stale_ = true;
        // The window's showing, not the view's: a view hidden within it catches up too.
        QWidget* top = view_.window();
        if (top != window_) {
            if (window_) {
                window_->removeEventFilter(this);
            }
            window_ = top;
            top->installEventFilter(this);
        }
        return;
    }
    stale_ = false;
    refresh_();
}

bool ShownRefresh::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Show && stale_) {
        stale_ = false;
        refresh_();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kestrova::app
