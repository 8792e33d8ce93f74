/*
 * Makes the diagnostics page over the model, moving both callbacks, `back` and `openLog`, into the
 * view.
 */
#include "app/views/diagnostics/DiagnosticsView.h"
#include "app/views/settings/SettingsPages.h"

namespace kestrova::app {

QWidget* makeDiagnosticsPage(AppModel& model, std::function<void()> back,
                             std::function<void()> openLog, QWidget* parent) {
    return new DiagnosticsView(model, std::move(back), std::move(openLog), parent);
}

}  // namespace kestrova::app
