/*
 * Makes the activity log page over the defaults of the model's store, converting the title for Qt
 * and moving `back` into the view.
 */
#include "app/model/AppModel.h"
#include "app/views/log/ActivityLogView.h"
#include "app/views/settings/SettingsPages.h"

namespace kestrova::app {

QWidget* makeActivityLogPage(AppModel& model, const std::string& backTitle,
                             std::function<void()> back, QWidget* parent) {
    return new ActivityLogView(model.store().defaults(), QString::fromStdString(backTitle),
                               std::move(back), parent);
}

}  // namespace kestrova::app
