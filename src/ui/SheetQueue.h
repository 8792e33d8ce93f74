#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <deque>

class QMessageBox;

namespace kestrova {

// One sheet at a time over a window. Two window-modal dialogs side by side over one
// window leave the X11 focus relay bouncing between them and the application unable
// to answer anything, so a sheet asked for while another is up (or an alert over the
// window) waits its turn, and an alert goes over the front sheet of its window, modal
// to that sheet. Nothing here waits: every dialog opens with open(), never exec().
class SheetQueue : public QObject {
    Q_OBJECT
public:
    // Opens `sheet` window-modal over its parent's window now, or as soon as the sheet
    // or alert up there closes. A sheet deleted while it waits is forgotten.
    static void present(QDialog* sheet);
    // Dresses `box` in the kit's colours, moves it over the front sheet of its window
    // and opens it window-modal there; it is closed (rejected) with that sheet and
    // deleted once closed. Its window keeps the title it was made with.
    static void alert(QMessageBox* box);

    // The dialog in front of `window`: the last of the chain of visible modal dialogs
    // standing over it, or null when none is up.
    static QDialog* front(QWidget* window);
    // The sheets waiting over `window`, in order.
    static int waiting(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit SheetQueue(QWidget* window);
    static SheetQueue& of(QWidget* window);
    void wait(QDialog* sheet, QDialog* up);
    void watch(QDialog* up);
    void advance();

    QWidget* window_;
    // Held as plain objects: a dialog on its way out is no longer a dialog, and these are
    // compared and read while it goes (at quit, sheets go while others wait).
    std::deque<QPointer<QObject>> waiting_;
    QPointer<QObject> watched_;
};

}  // namespace kestrova
