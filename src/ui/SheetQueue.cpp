/*
 * Keeps one queue per window, stored as a child object of that window. A sheet that finds another
 * modal dialog up goes into the queue's deque, and the queue puts an event filter on the dialog in
 * the way. When that dialog hides or is destroyed, advance() runs from the event loop, opens the
 * next sheet that still exists and watches it if others remain. Alerts skip the queue and are
 * reparented onto the last dialog of the modal chain.
 */
#include "ui/SheetQueue.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>

#include "ui/EmberAlert.h"

namespace kestrova {

namespace {

// A visible modal dialog standing directly over `window`.
QDialog* modalOver(QWidget* window, const QWidget* except) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog == nullptr || dialog == except || !dialog->isVisible() ||
            dialog->windowModality() == Qt::NonModal || dialog->parentWidget() == nullptr ||
            dialog->parentWidget()->window() != window) {
            continue;
        }
        return dialog;
    }
    return nullptr;
}

QWidget* windowOf(QWidget* dialog) {
    QWidget* parent = dialog->parentWidget();
    return parent != nullptr ? parent->window() : nullptr;
}

}  // namespace

SheetQueue::SheetQueue(QWidget* window) : QObject(window), window_(window) {}

SheetQueue& SheetQueue::of(QWidget* window) {
    if (auto* queue = window->findChild<SheetQueue*>(QString(), Qt::FindDirectChildrenOnly)) {
        return *queue;
    }
    // Being a direct child of the window, the queue is found by the search above on later calls
    // and is destroyed with the window.
    return *new SheetQueue(window);
}

QDialog* SheetQueue::front(QWidget* window) {
    QDialog* front = nullptr;
    // Each dialog found becomes the window of the next search: with sheet A over the window and
    // alert B over A, the walk finds A, then B, then nothing over B, and returns B.
    for (QDialog* over = modalOver(window, nullptr); over != nullptr;
         over = modalOver(over, nullptr)) {
        front = over;
    }
    return front;
}

int SheetQueue::waiting(QWidget* window) {
    // Looks without creating, so asking for the count leaves no new queue behind. Sheets deleted
    // while waiting remain in the deque as null pointers until advance() drops them, so they are
    // left out of the count.
    auto* queue = window->findChild<SheetQueue*>(QString(), Qt::FindDirectChildrenOnly);
    if (queue == nullptr) {
        return 0;
    }
    return int(std::count_if(queue->waiting_.begin(), queue->waiting_.end(),
                             [](const QPointer<QObject>& sheet) { return !sheet.isNull(); }));
}

void SheetQueue::present(QDialog* sheet) {
    sheet->setWindowModality(Qt::WindowModal);
    QWidget* window = windowOf(sheet);
    if (window == nullptr) {
        sheet->open();
        return;
    }
    if (QDialog* up = modalOver(window, sheet)) {
        of(window).wait(sheet, up);
        return;
    }
    sheet->open();
}

void SheetQueue::alert(QMessageBox* box) {
    EmberAlert::dress(*box);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (QWidget* window = windowOf(box)) {
        QDialog* over = front(window);
        if (over != nullptr && over != box) {
            // The flags are passed again because setParent() with a parent alone clears the window
            // flags, which would embed the box in the sheet instead of keeping it a dialog.
            box->setParent(over, box->windowFlags());
            // Closed with the sheet it stands on, so whoever asked hears an answer
            // rather than losing the box with the sheet.
            QObject::connect(over, &QDialog::finished, box, [box] { box->reject(); });
        }
        box->setWindowModality(Qt::WindowModal);
    }
    EmberAlert::sizeToShow(*box);
    box->open();
}

void SheetQueue::wait(QDialog* sheet, QDialog* up) {
    // A sheet presented again while it waits keeps its one place in the order.
    const bool known = std::any_of(waiting_.begin(), waiting_.end(),
                                   [sheet](const QPointer<QObject>& s) { return s == sheet; });
    if (!known) {
        waiting_.emplace_back(sheet);
    }
    watch(up);
}

void SheetQueue::watch(QDialog* up) {
    if (watched_ == up) {
        return;
    }
    if (watched_) {
        watched_->removeEventFilter(this);
        disconnect(watched_, &QObject::destroyed, this, nullptr);
    }
    watched_ = up;
    up->installEventFilter(this);
    // Queued, so advance() runs after the destruction is over, when watched_ already reads null.
    connect(up, &QObject::destroyed, this, &SheetQueue::advance, Qt::QueuedConnection);
}

bool SheetQueue::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watched_ && event->type() == QEvent::Hide) {
        // After the closing sheet's own handlers have run.
        QTimer::singleShot(0, this, &SheetQueue::advance);
    }
    return QObject::eventFilter(watched, event);
}

// Hiding and deletion can both lead here for one dialog. The second call normally finds the next
// sheet visible, or nothing waiting, and so opens nothing.
void SheetQueue::advance() {
    if (watched_) {
        if (auto* up = qobject_cast<QWidget*>(watched_.data()); up != nullptr && up->isVisible()) {
            return;  // shown again before its turn ended
        }
        watched_->removeEventFilter(this);
        disconnect(watched_, &QObject::destroyed, this, nullptr);
    }
    watched_ = nullptr;
    while (!waiting_.empty()) {
        QPointer<QObject> held = waiting_.front();
        waiting_.pop_front();
        auto* next = qobject_cast<QDialog*>(held.data());
        if (next == nullptr) {
            continue;
        }
        if (QDialog* up = modalOver(window_, next)) {
            waiting_.push_front(held);  // something else came up first: keep its place
            watch(up);
            return;
        }
        next->open();
        // With nothing left waiting, the opened sheet goes unwatched; a later present() that finds
        // it in the way starts the watch.
        if (!waiting_.empty()) {
            watch(next);
        }
        return;
    }
}

}  // namespace kestrova
