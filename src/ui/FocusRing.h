#pragma once

class QFocusEvent;
class QPainter;
class QPainterPath;
class QWidget;

namespace kestrova {

// The kit's focus ring: a solid amber line round a control, shown only once the keyboard
// (Tab or Backtab) has moved the focus there, never after a click or the focus a window
// hands its first control.
class FocusRing {
public:
    // Call from the control's focusInEvent and focusOutEvent.
    void follow(const QFocusEvent& event);
    bool shows(const QWidget& control) const;
    // Draws the ring along `shape`, just inside it.
    static void paint(QPainter& painter, const QPainterPath& shape);

private:
    bool keyboard_ = false;
};

}  // namespace kestrova
