#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "core/help/HelpTopic.h"
#include "core/model/Half.h"

class QStackedLayout;

namespace kestrova {
class NotificationCenter;
}

namespace kestrova::app {

class AppModel;
class HomeView;
class MenuRoute;
class OnboardingView;

// The main window's one view: onboarding until it is finished, then the home, which
// it makes once, on the half the model names at that moment. Dark, in the kit's
// colours; the one place the model's last error is shown, and cleared.
class RootView : public QWidget {
    Q_OBJECT
public:
    // Onboarding asks the notification service through `notifications`.
    RootView(AppModel& model, NotificationCenter& notifications, QWidget* parent = nullptr);

    // The home follows the route once it is shown; while onboarding is on screen the
    // menus' requests have no window to act on and are dropped.
    void followMenu(MenuRoute& route);

    // None until the home is first shown.
    HomeView* home() const { return home_; }
    // None once the home has replaced it.
    OnboardingView* onboarding() const;
    QWidget* current() const;
    // The "Something went wrong" alert while it is up.
    QMessageBox* alert() const { return alert_; }

signals:
    // The home's requests, passed on so the window need not wait for the home to exist.
    void helpRequested();
    void helpTopicRequested(kestrova::HelpTopic topic);
    void halfChanged(kestrova::Half half);

private:
    void follow();
    void showError();

    AppModel& model_;
    NotificationCenter& notifications_;
    QStackedLayout* stack_;
    QPointer<QWidget> onboarding_;
    HomeView* home_ = nullptr;
    MenuRoute* menu_ = nullptr;
    QPointer<QMessageBox> alert_;
};

}  // namespace kestrova::app
