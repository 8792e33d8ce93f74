#pragma once

class QWidget;

namespace kestrova::app::X11PanelHints {

// Marks a window as a notification that stays above others on every workspace:
// on the unmapped window before it is shown (Qt keeps states it finds there), and
// again as requests to the window manager once it is mapped. Nothing off X11.
void beforeShow(QWidget& window);
void afterShow(QWidget& window);

}  // namespace kestrova::app::X11PanelHints
