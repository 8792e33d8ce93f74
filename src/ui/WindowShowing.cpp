/*
 * Follows the top-level window of one widget and runs a callback when the window's showing may
 * have changed. watch() binds to the current top-level widget and its native handle; their events,
 * and the cover changes from WindowVisibility, lead to the callback, after which showing() gives
 * the answer.
 */
#include "ui/WindowShowing.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "ui/WindowVisibility.h"

namespace kestrova {

WindowShowing::WindowShowing(QWidget* owner, std::function<void()> changed)
    : QObject(owner), owner_(owner), changed_(std::move(changed)) {
    connect(&WindowVisibility::instance(), &WindowVisibility::changed, this, [this](QWindow* window) {
        // The signal serves every watched window, so those of other windows are dropped here.
        if (window == handle_) {
            changed_();
        }
    });
}

void WindowShowing::watch() {
    QWidget* top = owner_->window();
    if (window_ != top) {
        if (window_) {
            window_->removeEventFilter(this);
        }
        window_ = top;
        top->installEventFilter(this);
    }
    // The handle is tracked apart from the widget, since a top-level widget can exist before its
    // native window does.
    QWindow* handle = top->windowHandle();
    if (handle_ != handle) {
        if (handle_) {
            handle_->removeEventFilter(this);
        }
        handle_ = handle;
        if (handle) {
            handle->installEventFilter(this);
        }
    }
    WindowVisibility::instance().watch(handle);
}

bool WindowShowing::showing() const {
    const QWidget* top = window_ ? window_.data() : owner_->window();
    if (top->windowState() & Qt::WindowMinimized) {
        return false;
    }
    return !unexposed_ && !WindowVisibility::instance().fullyCovered(handle_);
}

bool WindowShowing::eventFilter(QObject* watched, QEvent* event) {
    // Only the window system's word that nothing of the window shows stops the motion;
    // a window not exposed yet is on its way to the screen.
    if (event->type() == QEvent::Expose && watched == handle_) {
        unexposed_ = !handle_->isExposed();
    }
    switch (event->type()) {
        case QEvent::WindowStateChange:
        case QEvent::Expose:
        case QEvent::Show:
        case QEvent::Hide:
            // After the window has taken the change in.
            QTimer::singleShot(0, this, [this] {
                // Showing may just have created the native handle, so it is picked up before the
                // callback asks showing().
                watch();
                changed_();
            });
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kestrova
