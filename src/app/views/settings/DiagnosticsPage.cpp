#include "app/views/settings/SettingsPages.h"
#include "app/views/settings/SettingsStandInPage.h"

namespace kestrova::app {

QWidget* makeDiagnosticsPage(AppModel& model, std::function<void()> back,
                             std::function<void()> openLog, QWidget* parent) {
    (void)model;
    return settingsStandInPage(QStringLiteral("Diagnostics."),
                               {{QStringLiteral("Settings"), std::move(back)},
                                {QStringLiteral("Activity log"), std::move(openLog)}},
                               parent);
}

}  // namespace kestrova::app
