#pragma once

#include <QColor>
#include <Qt>

class QFocusEvent;
class QPainter;
class QPainterPath;
class QRectF;
class QWidget;

namespace kestrova {

// The kit's focus ring: a solid amber line round a control, shown only once the keyboard
// (Tab or Backtab) has moved the focus there, never after a click, nor the focus a window
// hands its first control, nor the focus that passes on while a click hides the control
// that had it.
class FocusRing {
public:
    // Call from the control's focusInEvent and focusOutEvent.
    void follow(const QFocusEvent& event);
    bool shows(const QWidget& control) const;

    // Whether a focus that arrived for `reason` came from the keyboard.
    static bool byKeyboard(Qt::FocusReason reason);
    // Whether `control` holds a focus the keyboard gave it: for a control that keeps no
    // FocusRing of its own.
    static bool showsOn(const QWidget& control);
    // Starts following the pointer and the focus; the first call of the above does too.
    static void watch();

    // Draws the ring along `shape`, just inside it, on the control's `fill` where known.
    static void paint(QPainter& painter, const QPainterPath& shape, const QColor& fill = {});
    // The same ring round a rounded rectangle.
    static void paint(QPainter& painter, const QRectF& frame, double radius,
                      const QColor& fill = {});
    // The ring's colour: amber, or the ground's on a fill too near the amber to show it.
    static QColor colorOn(const QColor& fill);

private:
    bool keyboard_ = false;
};

}  // namespace kestrova
