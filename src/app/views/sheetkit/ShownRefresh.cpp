#include "app/views/sheetkit/ShownRefresh.h"

#include <QEvent>
#include <QWidget>

namespace kestrova::app {

ShownRefresh::ShownRefresh(QWidget& view, std::function<void()> refresh)
    : QObject(&view), view_(view), refresh_(std::move(refresh)) {
    view.installEventFilter(this);
}

bool ShownRefresh::resting() const {
    const QWidget* top = view_.window();
    return top->testAttribute(Qt::WA_WState_ExplicitShowHide) && top->isHidden();
}

void ShownRefresh::changed() {
    if (resting()) {
        stale_ = true;
        return;
    }
    stale_ = false;
    refresh_();
}

bool ShownRefresh::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &view_ && event->type() == QEvent::Show && stale_) {
        stale_ = false;
        refresh_();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kestrova::app
