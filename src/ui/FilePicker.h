#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace kestrova {

// The file and folder pickers: the desktop's own chooser through the XDG desktop portal
// where one runs, else the kit's dark-dressed Qt dialog, window-modal over `parent`.
// Nothing waits: no picker runs an event loop of its own, and a question the Qt dialog
// would ask inside its own loop ("Replace it?", a name not found) is the kit's alert
// instead. `chosen` hears the picked path after the picker has closed, only while
// `parent` lives and its window is up, so what it shows stands over the parent; a cancel
// calls nothing. One picker at a time over a parent: asking again while one is up does
// nothing, except that the desktop's chooser, unanswered for some seconds, gives way to the
// kit's own picker. A picker goes with its parent.
namespace FilePicker {

using Chosen = std::function<void(const QString& path)>;

void saveFile(QWidget* parent, const QString& title, const QString& nameFilter,
              const QString& proposedName, Chosen chosen);
void openFile(QWidget* parent, const QString& title, const QString& nameFilter, Chosen chosen);
void folder(QWidget* parent, const QString& title, Chosen chosen);

// Whether a picker asked for over `parent` is still open (or still finding its chooser).
bool isOpen(const QWidget* parent);

}  // namespace FilePicker

}  // namespace kestrova
