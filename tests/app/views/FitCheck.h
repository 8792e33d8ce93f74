#pragma once
// What keeps a screen from fitting, read off its widgets as they are laid out: a one-line
// label whose words are wider than its room (a name cut with no "…"), a piece of a list
// wider than the list, a control out of sight. Lists scroll only up and down, so nothing in
// a window may run past any of its parents across; nor may a control lie below the window
// unless a list holds it, which scrolls it into sight.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

namespace kestrova::test {

inline std::string describe(const QWidget& widget) {
    std::string name = widget.metaObject()->className();
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        name += " '" + label->text().toStdString() + "'";
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        name += " '" + button->text().toStdString() + "'";
    }
    if (!widget.accessibleName().isEmpty()) {
        name += " (" + widget.accessibleName().toStdString() + ")";
    }
    return name;
}

inline bool isControl(const QWidget& widget) {
    if (qobject_cast<const QScrollBar*>(&widget) != nullptr) {
        return false;
    }
    return qobject_cast<const QAbstractButton*>(&widget) != nullptr ||
           qobject_cast<const QLineEdit*>(&widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(&widget) != nullptr ||
           qobject_cast<const QAbstractSlider*>(&widget) != nullptr ||
           qobject_cast<const QComboBox*>(&widget) != nullptr;
}

// The viewport of a scroll area that scrolls only up and down.
inline bool isListViewport(const QWidget& widget) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget.parentWidget());
    return area != nullptr && area->viewport() == &widget;
}

// A label's words fit its room, or are cut with "…".
inline std::string labelFault(const QLabel& label) {
    const QString text = label.text();
    if (text.isEmpty() || label.wordWrap() || Qt::mightBeRichText(text) ||
        label.textFormat() == Qt::RichText) {
        return {};
    }
    const int room =
        label.contentsRect().width() - 2 * label.margin() - 2 * std::max(0, label.indent()) + 1;
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        widest = std::max(widest, label.fontMetrics().horizontalAdvance(line));
    }
    if (widest > room) {
        return describe(label) + " is " + std::to_string(widest) + " wide in " +
               std::to_string(room) + (text.endsWith(QChar(0x2026)) ? "" : ", cut with no …");
    }
    return {};
}

// Whether `widget` lies inside each of its parents up to `window`: across always, up and
// down until a list's viewport, past which the list scrolls.
inline std::string placeFault(const QWidget& widget, const QWidget& window) {
    bool scrolls = false;
    for (const QWidget* up = widget.parentWidget(); up != nullptr; up = up->parentWidget()) {
        const QRect here(widget.mapTo(up, QPoint(0, 0)), widget.size());
        if (here.left() < -1 || here.right() > up->width()) {
            return describe(widget) + " runs " + std::to_string(here.right() + 1 - up->width()) +
                   " past the right of " + describe(*up) + " (" + std::to_string(here.width()) +
                   " in " + std::to_string(up->width()) + ")";
        }
        // Below the window itself, not in a list that scrolls: out of sight. A part inside
        // the window may hold more than it shows and scroll it.
        if (up == &window && !scrolls && (here.top() < -1 || here.bottom() > up->height())) {
            return describe(widget) + " runs past the foot of the window";
        }
        scrolls = scrolls || isListViewport(*up);
        if (up == &window) {
            break;
        }
    }
    return {};
}

// Every fault of `window` as laid out now.
inline std::vector<std::string> fitFaults(const QWidget& window) {
    std::vector<std::string> faults;
    for (const QWidget* child : window.findChildren<QWidget*>()) {
        if (!child->isVisibleTo(&window) || child->width() <= 0 || child->height() <= 0 ||
            child->isWindow()) {
            continue;
        }
        const auto* label = qobject_cast<const QLabel*>(child);
        if (label != nullptr) {
            if (std::string fault = labelFault(*label); !fault.empty()) {
                faults.push_back(fault);
            }
        }
        if (label != nullptr || isControl(*child)) {
            if (std::string fault = placeFault(*child, window); !fault.empty()) {
                faults.push_back(fault);
            }
        }
    }
    return faults;
}

}  // namespace kestrova::test
