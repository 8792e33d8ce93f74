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

// Gives a dressed box, about to be shown, the size it will show at.
void sizeToShow(QMessageBox& box);

// Gives a dressed box new words; a shown one goes straight to its fitted size for them.
void setText(QMessageBox& box, const QString& text);

// The style sheet of the kit's message boxes.
QString styleSheet();

// `text` with a break allowed (a zero-width space) every `every` characters of a run with
// no space longer than that, as a long file name is: a line breaks there, not past the box.
QString breakable(const QString& text, int every = 30);

}  // namespace EmberAlert

}  // namespace kestrova
