/*
 * Holds the status view in a frameless window and keeps its place and size in step with the
 * defaults store. The constructor reads the stored placement and fixes the size; present() then
 * picks a place that a screen shows and makes the window visible. Dragging and the context menu
 * change the placement in memory and write it back at once, and each size change cuts the rounded
 * outline anew.
 */
#include "widget/WidgetWindow.h"

#include <QActionGroup>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "widget/StatusWidget.h"
#include "widget/StatusWidgetView.h"
#include "ui/X11WindowHints.h"

namespace kestrova::widget {

namespace {

constexpr int cornerRadius = 20;
constexpr int screenGap = 24;

}  // namespace

WidgetWindow::WidgetWindow(const SystemClock& clock, DefaultsStore& defaults,
                           std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint |
                  Qt::WindowDoesNotAcceptFocus),
      defaults_(defaults),
      onRemove_(std::move(onRemove)),
      view_(new StatusWidgetView(clock, this)),
      placement_(WidgetPlacement::read(defaults)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    setWindowTitle(QString::fromUtf8(StatusWidget::displayName.data(),
                                     qsizetype(StatusWidget::displayName.size())));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    // The size must be set before present(), which works out the place from width() and size().
    const WidgetSize size = sizeOf(placement_.family);
    setFixedSize(size.width, size.height);
}

// The new size grows away from the nearer screen edge and stays inside the screen, so
// the top-right widget grows to the left; a moved window's new place is kept.
void WidgetWindow::setFamily(WidgetFamily family) {
    placement_.family = family;
    const WidgetSize size = sizeOf(family);
    // Taken before the resize, because the old right edge decides where the new window goes.
    const QRect before = geometry();
    setFixedSize(size.width, size.height);
    if (isVisible()) {
        const QRect area = areaAround(before);
        QPoint place = before.topLeft();
        if (before.center().x() > area.center().x()) {
            // QRect::right() is the last pixel inside, hence the + 1. A small window at x 1726
            // ends at 1896; made medium it moves to 1896 - 364 = 1532 and ends there still.
            place.setX(before.right() + 1 - width());
        }
        // std::clamp needs its upper bound no lower than its lower one. The std::max ensures that
        // when the area is smaller than the window, which then keeps to the left or top edge.
        place.setX(std::clamp(place.x(), area.left(), std::max(area.left(), area.right() + 1 - width())));
        place.setY(std::clamp(place.y(), area.top(), std::max(area.top(), area.bottom() + 1 - height())));
        move(place);
        // A widget that was never placed stays so, and present() goes on choosing the corner for
        // it.
        if (place != before.topLeft() && placement_.position) {
            placement_.position = WidgetPlacement::Point{place.x(), place.y()};
        }
    }
    placement_.write(defaults_);
}

// The available area of the screen that shows most of `frame`, else the primary one.
QRect WidgetWindow::areaAround(const QRect& frame) {
    const QScreen* best = QGuiApplication::primaryScreen();
    int most = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shared = screen->availableGeometry().intersected(frame);
        // Starting from 0, a frame that no screen shows leaves the primary screen chosen; with
        // equal shares the first screen wins.
        if (shared.width() * shared.height() > most) {
            most = shared.width() * shared.height();
            best = screen;
        }
    }
    return best ? best->availableGeometry() : QRect(0, 0, 1280, 800);
}

void WidgetWindow::present() {
    // The place is set while the window is still hidden, so it does not appear elsewhere first.
    // The two hint calls must stay on either side of show().
    move(onScreen(placement_.position));
    X11WindowHints::beforeShow(*this, X11WindowHints::Layer::below, false);
    show();
    X11WindowHints::afterShow(*this, X11WindowHints::Layer::below);
}

void WidgetWindow::refreshTitle() {
    setWindowTitle(QStringLiteral("Kestrova Status: ") + view_->summaryText());
}

// A stored place that no screen shows any more (a monitor was taken away) is given up.
QPoint WidgetWindow::onScreen(std::optional<WidgetPlacement::Point> stored) const {
    if (stored) {
        const QPoint point(stored->x, stored->y);
        for (const QScreen* screen : QGuiApplication::screens()) {
            // Any overlap is enough and the point is not clamped, so a widget left partly over the
            // edge comes back just there.
            if (screen->availableGeometry().intersects(QRect(point, size()))) {
                return point;
            }
        }
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    // On a 1920 pixel wide area a small widget gets x = 1920 - 170 - 24 = 1726. This place is not
    // stored: placement_ keeps its old position until a drag or a size change replaces it.
    return {area.right() + 1 - width() - screenGap, area.top() + screenGap};
}

void WidgetWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // The pointer's offset from the window's top left, subtracted again on each move so that
        // the same spot stays under the pointer.
        grab_ = event->globalPosition().toPoint() - pos();
    }
}

void WidgetWindow::mouseMoveEvent(QMouseEvent* event) {
    if (grab_ && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - *grab_);
    }
}

void WidgetWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && grab_) {
        grab_.reset();
        // Stored once per drag, not on each move. A plain click stores the current place too,
        // which turns the default corner into a chosen position.
        placement_.position = WidgetPlacement::Point{pos().x(), pos().y()};
        placement_.write(defaults_);
    }
}

// A popup, not exec(): nothing here runs an event loop of its own.
void WidgetWindow::contextMenuEvent(QContextMenuEvent* event) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto* sizes = new QActionGroup(menu);
    // Capturing by reference is enough for this helper, which runs only inside this call. The
    // action's own handler runs later and so holds a copy of family.
    const auto addSize = [&](const QString& title, WidgetFamily family) {
        QAction* action = menu->addAction(title, this, [this, family] { setFamily(family); });
        action->setCheckable(true);
        action->setChecked(placement_.family == family);
        sizes->addAction(action);
    };
    addSize(QStringLiteral("Small"), WidgetFamily::small);
    addSize(QStringLiteral("Medium"), WidgetFamily::medium);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Remove from Desktop"), this, [this] { onRemove_(); });
    // Returns at once, so the menu must outlive this call: the window owns it and closing deletes
    // it, along with its action group.
    menu->popup(event->globalPos());
}

void WidgetWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Rounded like the application's cards; a mask needs no compositor.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

}  // namespace kestrova::widget
