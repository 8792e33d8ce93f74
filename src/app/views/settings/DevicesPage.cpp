/*
 * Makes the devices page over the model itself, moving `back` into the view.
 */
#include "app/views/devices/DevicesSettingsView.h"
#include "app/views/settings/SettingsPages.h"

namespace kestrova::app {

QWidget* makeDevicesPage(AppModel& model, std::function<void()> back, QWidget* parent) {
    return new DevicesSettingsView(model, std::move(back), parent);
}

}  // namespace kestrova::app
