#pragma once

#include <QWidget>

namespace kestrova {

// Takes a widget off the screen now and deletes it once control is back in the event
// loop. For a widget that may be on the call stack: the button whose click, or the
// object whose signal, led to it being replaced.
inline void retire(QWidget* widget) {
    if (widget != nullptr) {
        widget->hide();
        widget->deleteLater();
    }
}

}  // namespace kestrova
