#include "app/views/home/RootView.h"

#include <QLabel>
#include <QMessageBox>
#include <QStackedLayout>

#include "app/model/AppModel.h"
#include "app/views/home/HomeView.h"
#include "ui/Ember.h"
#include "ui/EmberWall.h"

namespace kestrova::app {

RootView::RootView(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), stack_(new QStackedLayout(this)),
      // The onboarding screen is its own; the wall holds its place until it comes.
      onboarding_(new EmberWall(this)) {
    setPalette(Ember::darkPalette());
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(onboarding_);
    connect(&model_, &AppModel::isOnboardedChanged, this, &RootView::follow);
    connect(&model_, &AppModel::lastErrorChanged, this, &RootView::showError);
    follow();
    showError();
}

QWidget* RootView::current() const { return stack_->currentWidget(); }

void RootView::follow() {
    if (!model_.isOnboarded()) {
        stack_->setCurrentWidget(onboarding_);
        return;
    }
    if (home_ == nullptr) {
        home_ = new HomeView(model_, model_.startHalf(), this);
        connect(home_, &HomeView::helpRequested, this, &RootView::helpRequested);
        connect(home_, &HomeView::halfChanged, this, &RootView::halfChanged);
        stack_->addWidget(home_);
    }
    stack_->setCurrentWidget(home_);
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
    if (alert_) {
        alert_->setText(text);
        return;
    }
    alert_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("Something went wrong"), text,
                             QMessageBox::Ok, this);
    alert_->setAttribute(Qt::WA_DeleteOnClose);
    alert_->setTextFormat(Qt::PlainText);
    // However the alert goes, the error it showed is cleared.
    connect(alert_, &QMessageBox::finished, this, [this] { model_.setLastError(std::nullopt); });
    alert_->open();
}

}  // namespace kestrova::app
