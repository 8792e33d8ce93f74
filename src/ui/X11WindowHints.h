#pragma once

class QWidget;

namespace kestrova::X11WindowHints {

// Where a floating window of ours sits among the others.
enum class Layer { above, below };

// Keeps a window in its layer on every workspace, out of the task bar and the pager
// (and, for a notification, typed as one): set on the unmapped window before it is
// shown (Qt keeps the states it finds there), and asked of the window manager again
// once it is mapped. Nothing off X11.
void beforeShow(QWidget& window, Layer layer, bool notification);
void afterShow(QWidget& window, Layer layer);

}  // namespace kestrova::X11WindowHints
