#pragma once

#include <QString>

class QMessageBox;

namespace kestrova::app::AlertWords {

// An alert's title names its window and its body is what the box says, so nothing is said
// twice. An alert that is only a title says it inside the box, under the program's name on
// the frame, and still answers to its title on the accessibility bus.
void put(QMessageBox& box, const QString& title, const QString& body = {});

}  // namespace kestrova::app::AlertWords
