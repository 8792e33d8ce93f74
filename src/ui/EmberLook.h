#pragma once

#include <QString>

namespace kestrova {

// The one start-up of the kit's look, for every program that shows it (the application,
// the widget, the screens' previews, the gallery): bundled fonts, the dark palette, the
// kit's style, and the colours and type of the stock pop-ups (menus, tooltips, alerts).
// A preview calls only this, so what it draws is what the program draws.
namespace EmberLook {

// Call once the QApplication exists; again is harmless.
void apply();

// The application-wide style sheet: menus, tooltips and message boxes.
QString styleSheet();

}  // namespace EmberLook

}  // namespace kestrova
