#include "app/views/settings/SettingsPages.h"
#include "app/views/settings/SettingsStandInPage.h"

namespace kestrova::app {

QWidget* makeActivityLogPage(AppModel& model, const std::string& backTitle,
                             std::function<void()> back, QWidget* parent) {
    (void)model;
    return settingsStandInPage(QStringLiteral("The activity log."),
                               {{QString::fromStdString(backTitle), std::move(back)}}, parent);
}

}  // namespace kestrova::app
