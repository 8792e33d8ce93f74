#pragma once

#include <QColor>
#include <QString>

class QMenuBar;
class QWidget;

namespace kestrova {

// The in-window menu bar and its menus in the kit's colours and type, so that they
// sit on the dark window rather than in the desktop's light grey.
namespace EmberMenus {

void dress(QMenuBar& bar);

// The kit's menus, every one: the menu bar's, the context menus and the widget's.
QString menuStyleSheet();

// An item's rounded corners, and the fill of the item the keys made current: quiet, so
// that the kit's amber ring shows on it (the pointer's item keeps the ember fill).
inline constexpr double itemRadius = 6;
const QColor& keyedFill();

// Closes the pop-ups (menus, the add choice) opened from `window`: a minimised or
// hidden window leaves none drawn on screen with nothing under them.
void closePopups(const QWidget& window);

}  // namespace EmberMenus

}  // namespace kestrova
