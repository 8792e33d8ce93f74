#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "core/model/Half.h"

class QLabel;
class QStackedLayout;

namespace kestrova::app {

class AppModel;
class HomeView;

// The main window's one view: onboarding until it is finished, then the home, which
// it makes once, on the half the model names at that moment. Dark, in the kit's
// colours; the one place the model's last error is shown, and cleared.
class RootView : public QWidget {
    Q_OBJECT
public:
    explicit RootView(AppModel& model, QWidget* parent = nullptr);

    // None until the home is first shown.
    HomeView* home() const { return home_; }
    QWidget* onboarding() const { return onboarding_; }
    QWidget* current() const;
    // The "Something went wrong" alert while it is up.
    QMessageBox* alert() const { return alert_; }

signals:
    // The home's requests, passed on so the window need not wait for the home to exist.
    void helpRequested();
    void halfChanged(kestrova::Half half);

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
