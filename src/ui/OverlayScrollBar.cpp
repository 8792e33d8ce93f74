/*
 * Lays a styled vertical bar over a scroll area whose own bar is hidden but still holds the range
 * and value. Range changes in the hidden bar are copied across, values pass both ways, and resize
 * or show events on the area reposition the overlay.
 */
#include "ui/OverlayScrollBar.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <algorithm>

#include "ui/Ember.h"

namespace kestrova {

namespace {

// Alpha is scaled to 0–255 and truncated: 0.22 gives 56.1, written as 56.
QString rgba(const QColor& color, double alpha) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(int(alpha * 255));
}

}  // namespace

OverlayScrollBar::OverlayScrollBar(QAbstractScrollArea& area)
    : QScrollBar(Qt::Vertical, &area), area_(area) {
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    // A style sheet keeps the style's own hit testing and dragging in step with the look.
    const int radius = thickness / 2;
    setStyleSheet(QStringLiteral(
                      "QScrollBar:vertical { background: transparent; width: %1px; margin: 0; }"
                      "QScrollBar::handle:vertical { background: %2; border-radius: %3px;"
                      " min-height: 28px; }"
                      "QScrollBar::handle:vertical:hover, QScrollBar::handle:vertical:pressed"
                      " { background: %4; }"
                      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical"
                      " { height: 0; border: none; background: none; }"
                      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical"
                      " { background: none; }")
                      .arg(thickness)
                      .arg(rgba(Ember::cream(), 0.22))
                      .arg(radius)
                      .arg(rgba(Ember::cream(), 0.4)));
    QScrollBar* own = area.verticalScrollBar();
    connect(own, &QScrollBar::rangeChanged, this, [this] { follow(); });
    // The two value connections don't loop, since setValue emits valueChanged only when the value
    // differs.
    connect(own, &QScrollBar::valueChanged, this, &QScrollBar::setValue);
    connect(this, &QScrollBar::valueChanged, own, &QScrollBar::setValue);
    area.installEventFilter(this);
    follow();
    place();
}

bool OverlayScrollBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &area_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        place();
    }
    // The event is only observed here; the base class decides whether it goes on to the area.
    return QScrollBar::eventFilter(watched, event);
}

void OverlayScrollBar::place() {
    // An area 300 wide and 200 high puts the bar at x 291, y 3, with height 194; the lower bound
    // stops a very short area from giving a negative height.
    setGeometry(area_.width() - thickness - inset, inset, thickness,
                std::max(0, area_.height() - 2 * inset));
    raise();
}

void OverlayScrollBar::follow() {
    const QScrollBar* own = area_.verticalScrollBar();
    // The range must be set before the value, because setValue clamps to the current range: with a
    // maximum still at 0, a value of 40 would become 0.
    setRange(own->minimum(), own->maximum());
    setPageStep(own->pageStep());
    setSingleStep(own->singleStep());
    setValue(own->value());
    setVisible(own->maximum() > own->minimum());
}

}  // namespace kestrova
