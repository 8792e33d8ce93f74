#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>
#include <optional>

#include "ports/DefaultsStore.h"
#include "widget/WidgetPlacement.h"

namespace kestrova {
class SystemClock;
}

namespace kestrova::widget {

class StatusWidgetView;

// The widget on the desktop: a frameless window below normal windows on every
// workspace, dragged anywhere with the mouse and put back there at the next start.
// Its menu changes the size or takes the widget off the desktop.
class WidgetWindow : public QWidget {
public:
    // `onRemove` runs when the user takes the widget off the desktop.
    WidgetWindow(const SystemClock& clock, DefaultsStore& defaults,
                 std::function<void()> onRemove, QWidget* parent = nullptr);

    StatusWidgetView& view() const { return *view_; }
    const WidgetPlacement& placement() const { return placement_; }
    void setFamily(WidgetFamily family);
    // Shows the window at its stored place, or at the top right of the screen.
    void present();
    // Follows the view's status in the title.
    void refreshTitle();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPoint onScreen(std::optional<WidgetPlacement::Point> stored) const;
    static QRect areaAround(const QRect& frame);

    DefaultsStore& defaults_;
    std::function<void()> onRemove_;
    StatusWidgetView* view_;
    WidgetPlacement placement_;
    std::optional<QPoint> grab_;
};

}  // namespace kestrova::widget
