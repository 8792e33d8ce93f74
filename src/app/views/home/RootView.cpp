/*
 * Switches the window between onboarding and the home as the model says, and shows the model's
 * last error in an alert. follow() makes each view when it is first needed and puts it in front;
 * the onboarding view is dropped once the home takes over, while the home is kept. Menu requests
 * are carried out by the home, and followMenu() discards those that come while it is not in front.
 */
#include "app/views/home/RootView.h"

#include <QMessageBox>
#include <QStackedLayout>

#include "app/model/AppModel.h"
#include "app/shell/MenuRoute.h"
#include "app/views/home/HomeView.h"
#include "app/views/onboarding/OnboardingView.h"
#include "ui/Ember.h"
#include "ui/EmberAlert.h"
#include "ui/SheetQueue.h"

namespace kestrova::app {

RootView::RootView(AppModel& model, NotificationCenter& notifications, QWidget* parent)
    : QWidget(parent), model_(model), notifications_(notifications),
      stack_(new QStackedLayout(this)) {
    setPalette(Ember::darkPalette());
    stack_->setContentsMargins(0, 0, 0, 0);
    connect(&model_, &AppModel::isOnboardedChanged, this, &RootView::follow);
    connect(&model_, &AppModel::lastErrorChanged, this, &RootView::showError);
    // Signals report only changes, so both are run once for the state and the error the model
    // already holds.
    follow();
    showError();
}

QWidget* RootView::current() const { return stack_->currentWidget(); }

OnboardingView* RootView::onboarding() const {
    // follow() puts nothing but an OnboardingView in onboarding_, which is what makes this cast
    // valid.
    return static_cast<OnboardingView*>(onboarding_.data());
}

void RootView::followMenu(MenuRoute& route) {
    menu_ = &route;
    connect(menu_, &MenuRoute::requestChanged, this, [this] {
        // Without this, a request made during onboarding would stay on the route.
        if (home_ == nullptr || current() != home_) {
            menu_->setRequest(std::nullopt);
        }
    });
    if (home_ != nullptr) {
        home_->followMenu(route);
    } else {
        menu_->setRequest(std::nullopt);
    }
}

void RootView::follow() {
    if (!model_.isOnboarded()) {
        if (onboarding_ == nullptr) {
            auto* onboarding = new OnboardingView(
                onboardingActions(
                    model_, notifications_,
                    [this](Half half, bool both) { model_.chooseStart(half, both); },
                    [this] { model_.finishOnboarding(); }),
                this);
            // An answer the model does not have yet counts as no; the connection below corrects it
            // when the answer changes.
            onboarding->setReopens(model_.hasServiceManager().value_or(false));
            connect(&model_, &AppModel::hasServiceManagerChanged, onboarding, [this, onboarding] {
                onboarding->setReopens(model_.hasServiceManager().value_or(false));
            });
            onboarding_ = onboarding;
            stack_->addWidget(onboarding_);
        }
        stack_->setCurrentWidget(onboarding_);
        return;
    }
    if (home_ == nullptr) {
        home_ = new HomeView(model_, model_.startHalf(), this);
        connect(home_, &HomeView::helpRequested, this, &RootView::helpRequested);
        connect(home_, &HomeView::helpTopicRequested, this, &RootView::helpTopicRequested);
        connect(home_, &HomeView::halfChanged, this, &RootView::halfChanged);
        stack_->addWidget(home_);
        // The menu may have been attached before the home existed, so the route is passed on now.
        if (menu_ != nullptr) {
            home_->followMenu(*menu_);
        }
    }
    stack_->setCurrentWidget(home_);
    // Onboarding is over: its view goes, once the click that finished it has returned.
    if (onboarding_ != nullptr) {
        stack_->removeWidget(onboarding_);
        onboarding_->hide();
        onboarding_->deleteLater();
        onboarding_ = nullptr;
    }
}

void RootView::showError() {
    const auto& error = model_.lastError();
    if (!error) {
        if (alert_) {
            alert_->close();
        }
        return;
    }
    const QString text = QString::fromStdString(*error);
    // A newer error rewrites the open alert instead of putting a second one over it.
    if (alert_) {
        EmberAlert::setText(*alert_, text);
        return;
    }
    alert_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("Something went wrong"), text,
                             QMessageBox::Ok, this);
    alert_->setAttribute(Qt::WA_DeleteOnClose);
    alert_->setTextFormat(Qt::PlainText);
    // However the alert goes, the error it showed is cleared.
    connect(alert_, &QMessageBox::finished, this, [this] { model_.setLastError(std::nullopt); });
    SheetQueue::alert(alert_);
}

}  // namespace kestrova::app
