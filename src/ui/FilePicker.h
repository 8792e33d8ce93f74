#pragma once

#include <QString>
#include <functional>

class QFileDialog;
class QWidget;

namespace kestrova {

// The desktop's file and folder pickers, opened without a nested event loop: a heap
// dialog, window-modal over `parent`, that dies with its parent if the parent goes
// first. `chosen` hears the picked path only while `parent` lives; a cancel calls
// nothing.
namespace FilePicker {

using Chosen = std::function<void(const QString& path)>;

QFileDialog* saveFile(QWidget* parent, const QString& title, const QString& nameFilter,
                      const QString& proposedName, Chosen chosen);
QFileDialog* openFile(QWidget* parent, const QString& title, const QString& nameFilter,
                      Chosen chosen);
QFileDialog* folder(QWidget* parent, const QString& title, Chosen chosen);

}  // namespace FilePicker

}  // namespace kestrova
