#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace kestrova::app {

// Passes the model's changes on to a view while its window is on screen. A window shown
// and then hidden (closed to the tray) does no work on them: the view catches up, from
// the model as it is then, when the window shows again. A window not shown yet refreshes
// as before, so a view is filled before it first appears.
class ShownRefresh : public QObject {
public:
    ShownRefresh(QWidget& view, std::function<void()> refresh);

    // What the model's change signals reach.
    void changed();
    // Whether a change waits for the view to show.
    bool stale() const { return stale_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool resting() const;

    QWidget& view_;
    QPointer<QWidget> window_;  // heard for its showing while a change waits
    std::function<void()> refresh_;
    bool stale_ = false;
};

}  // namespace kestrova::app
