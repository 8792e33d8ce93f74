#pragma once

#include <QString>

class QMessageBox;
class QWidget;

namespace kestrova {

// Confirmations and alerts in the kit's colours and type, whatever the desktop's
// appearance: the dark ground, cream text, the body face, buttons as quiet glass.
namespace EmberAlert {

// Dresses a message box; a box made without a window title takes its text as one, so
// the window manager never shows the program's file name instead.
void dress(QMessageBox& box);

// The style sheet of the kit's message boxes.
QString styleSheet();

}  // namespace EmberAlert

}  // namespace kestrova
