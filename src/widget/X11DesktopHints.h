#pragma once

class QWidget;

namespace kestrova::widget::X11DesktopHints {

// Keeps a window below normal windows, on every workspace, out of the task bar and the
// pager: set on the unmapped window before it is shown (Qt keeps the states it finds
// there), and asked of the window manager again once it is mapped. Nothing off X11.
void beforeShow(QWidget& window);
void afterShow(QWidget& window);

}  // namespace kestrova::widget::X11DesktopHints
