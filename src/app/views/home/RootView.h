#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QMessageBox;
class QStackedLayout;

namespace kestrova::app {

class AppModel;
class HomeView;

// The main window's one view: onboarding until it is finished, then the home, which
// it makes once, on the half the model names at that moment. Dark, in the kit's
// colours; the one place the model's last error is shown, and cleared.
class RootView : public QWidget {
public:
    explicit RootView(AppModel& model, QWidget* parent = nullptr);

    // None until the home is first shown.
    HomeView* home() const { return home_; }
    QWidget* onboarding() const { return onboarding_; }
    QWidget* current() const;
    // The "Something went wrong" alert while it is up.
    QMessageBox* alert() const { return alert_; }

private:
    void follow();
    void showError();

    AppModel& model_;
    QStackedLayout* stack_;
    QWidget* onboarding_;
    HomeView* home_ = nullptr;
    QPointer<QMessageBox> alert_;
};

}  // namespace kestrova::app
