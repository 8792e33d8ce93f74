#include "ui/FocusRing.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

#include "ui/Ember.h"

namespace kestrova {

namespace {

// A control the keyboard reaches inside a scrolled area comes into view, in every area
// it lies in, from whichever side the focus came: the area itself does so only for a move
// between its own controls.
void reveal(QWidget& control) {
    for (QWidget* holder = control.parentWidget(); holder != nullptr;
         holder = holder->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(holder);
            area != nullptr && area->widget() != nullptr && area->widget()->isAncestorOf(&control)) {
            area->ensureWidgetVisible(&control, 0, 12);
        }
    }
}

// Sees every event before its receiver: a pointer press or release marks the focus it
// moves (a control hidden by the click hands its focus on "as if by Tab") as the
// pointer's, until the click has been handled.
class Watcher final : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::TouchBegin:
            case QEvent::TouchEnd:
                pointing();
                break;
            case QEvent::KeyPress:
                tabbed(object, *static_cast<QKeyEvent*>(event));
                break;
            case QEvent::FocusIn: {
                // A dialog coming up sends its first control a focus event "as if by Tab"
                // before that control has the focus: no key was pressed.
                auto* widget = qobject_cast<QWidget*>(object);
                posed_ = widget != nullptr && !widget->hasFocus();
                focused(widget, static_cast<QFocusEvent*>(event)->reason());
                break;
            }
            default:
                break;
        }
        return false;
    }

    bool keyboardFocus(const QWidget& widget) const { return keyboard_ == &widget; }

    bool byKeyboard(Qt::FocusReason reason) const {
        return !pointing_ && !posed_ &&
               (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason);
    }

private:
    // Tab pressed on the control that holds the focus shows the ring there, also where
    // the focus has nowhere else to go; a control it moves to takes the ring on.
    void tabbed(QObject* object, const QKeyEvent& key) {
        auto* widget = qobject_cast<QWidget*>(object);
        if ((key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) && widget != nullptr &&
            widget == QApplication::focusWidget() && keyboard_.data() != widget) {
            keyboard_ = widget;
            widget->update();
        }
    }

    void pointing() {
        keyboard_ = nullptr;
        if (!pointing_) {
            pointing_ = true;
            QTimer::singleShot(0, this, [this] { pointing_ = false; });
        }
    }

    void focused(QWidget* widget, Qt::FocusReason reason) {
        if (widget == nullptr) {
            return;
        }
        if (byKeyboard(reason)) {
            keyboard_ = widget;
            reveal(*widget);
        } else if (widget != keyboard_.data() ||
                   (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)) {
            // Coming back to the window leaves the ring where the keyboard put it.
            keyboard_ = nullptr;
        }
    }

    bool pointing_ = false;
    bool posed_ = false;
    QPointer<QWidget> keyboard_;
};

Watcher* watcher() {
    static QPointer<Watcher> installed;
    if (installed.isNull() && QCoreApplication::instance() != nullptr) {
        installed = new Watcher;
        installed->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(installed);
    }
    return installed.data();
}

}  // namespace

void FocusRing::watch() {
    watcher();
}

bool FocusRing::byKeyboard(Qt::FocusReason reason) {
    const Watcher* watching = watcher();
    return watching != nullptr ? watching->byKeyboard(reason)
                               : reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
}

bool FocusRing::showsOn(const QWidget& control) {
    const Watcher* watching = watcher();
    return watching != nullptr && control.hasFocus() && watching->keyboardFocus(control);
}

void FocusRing::follow(const QFocusEvent& event) {
    // A menu opened on the control lends it the keys and hands them back as they were.
    if (event.reason() == Qt::PopupFocusReason) {
        return;
    }
    keyboard_ = event.gotFocus() && byKeyboard(event.reason());
}

bool FocusRing::shows(const QWidget& control) const {
    return keyboard_ && control.hasFocus();
}

QColor FocusRing::colorOn(const QColor& fill) {
    if (!fill.isValid()) {
        return Ember::amber();
    }
    const QColor& amber = Ember::amber();
    const int apart = std::max({std::abs(fill.red() - amber.red()),
                                std::abs(fill.green() - amber.green()),
                                std::abs(fill.blue() - amber.blue())});
    // On a fill the amber would vanish in, the ground's dark line shows instead.
    return apart < 96 && fill.alphaF() > 0.5 ? Ember::ground() : amber;
}

void FocusRing::paint(QPainter& painter, const QPainterPath& shape, const QColor& fill) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(shape);
    painter.setBrush(Qt::NoBrush);
    // Twice the width, half of it clipped away: the line lies wholly inside the shape.
    const QColor color = colorOn(fill);
    painter.setPen(QPen(color, 3));
    if (color == Ember::amber()) {
        painter.drawPath(shape);
    } else {
        // A dark line on the control's very edge reads as the control shrinking; drawn a
        // little inside, with the fill and rim left round it, it reads as a ring.
        QPainterPathStroker edge;
        edge.setWidth(4);
        const QPainterPath inner = shape.subtracted(edge.createStroke(shape));
        painter.setClipPath(inner);
        painter.drawPath(inner);
    }
    painter.restore();
}

void FocusRing::paint(QPainter& painter, const QRectF& frame, double radius, const QColor& fill) {
    QPainterPath shape;
    shape.addRoundedRect(frame, radius, radius);
    paint(painter, shape, fill);
}

}  // namespace kestrova
