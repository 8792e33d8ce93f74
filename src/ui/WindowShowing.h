#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;
class QWindow;

namespace kestrova {

// Whether anything of a widget's top-level window shows (not minimised, exposed, not
// fully covered), for a motion that should stop while nothing does. It follows the widget
// into another window and calls `changed` after the window has taken each change in.
class WindowShowing final : public QObject {
    Q_OBJECT
public:
    WindowShowing(QWidget* owner, std::function<void()> changed);

    // Watches the owner's window as it is now: called as the owner shows.
    void watch();
    bool showing() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* owner_;
    std::function<void()> changed_;
    QPointer<QWidget> window_;
    QPointer<QWindow> handle_;
    bool unexposed_ = false;
};

}  // namespace kestrova
