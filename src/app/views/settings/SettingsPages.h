#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "core/setup/ImportPlan.h"

namespace kestrova::app {

class AppModel;

// The pages the settings sheet shows in place of its cards. Each page brings its own
// way back; the sheet only swaps them.

// The diagnostic log; `backTitle` names the page the back action returns to.
QWidget* makeActivityLogPage(AppModel& model, const std::string& backTitle,
                             std::function<void()> back, QWidget* parent);
QWidget* makeDiagnosticsPage(AppModel& model, std::function<void()> back,
                             std::function<void()> openLog, QWidget* parent);
QWidget* makeDevicesPage(AppModel& model, std::function<void()> back, QWidget* parent);
// What restoring `plan` would change; `apply` restores it.
QWidget* makeImportReviewPage(AppModel& model, const ImportPlan& plan, std::function<void()> back,
                              std::function<void()> apply, QWidget* parent);

}  // namespace kestrova::app
