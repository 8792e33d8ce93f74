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
    const WidgetSize size = sizeOf(placement_.family);
    setFixedSize(size.width, size.height);
}

void WidgetWindow::setFamily(WidgetFamily family) {
    placement_.family = family;
    const WidgetSize size = sizeOf(family);
    setFixedSize(size.width, size.height);
    placement_.write(defaults_);
}

void WidgetWindow::present() {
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
            if (screen->availableGeometry().intersects(QRect(point, size()))) {
                return point;
            }
        }
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    return {area.right() - width() - screenGap, area.top() + screenGap};
}

void WidgetWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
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
        placement_.position = WidgetPlacement::Point{pos().x(), pos().y()};
        placement_.write(defaults_);
    }
}

void WidgetWindow::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QActionGroup sizes(&menu);
    const auto addSize = [&](const QString& title, WidgetFamily family) {
        QAction* action = menu.addAction(title, this, [this, family] { setFamily(family); });
        action->setCheckable(true);
        action->setChecked(placement_.family == family);
        sizes.addAction(action);
    };
    addSize(QStringLiteral("Small"), WidgetFamily::small);
    addSize(QStringLiteral("Medium"), WidgetFamily::medium);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Remove from Desktop"), this, [this] { onRemove_(); });
    menu.exec(event->globalPos());
}

void WidgetWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Rounded like the application's cards; a mask needs no compositor.
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

}  // namespace kestrova::widget
