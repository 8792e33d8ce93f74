#include "app/views/settings/SettingsPages.h"
#include "app/views/settings/SettingsStandInPage.h"

namespace kestrova::app {

QWidget* makeDevicesPage(AppModel& model, std::function<void()> back, QWidget* parent) {
    (void)model;
    return settingsStandInPage(QStringLiteral("The devices on the link."),
                               {{QStringLiteral("Settings"), std::move(back)}}, parent);
}

}  // namespace kestrova::app
