#include "app/views/settings/SettingsPages.h"
#include "app/views/settings/SettingsStandInPage.h"

namespace kestrova::app {

QWidget* makeImportReviewPage(AppModel& model, const ImportPlan& plan, std::function<void()> back,
                              std::function<void()> apply, QWidget* parent) {
    (void)model;
    (void)plan;
    return settingsStandInPage(QStringLiteral("What the file would change."),
                               {{QStringLiteral("Settings"), std::move(back)},
                                {QStringLiteral("Restore"), std::move(apply)}},
                               parent);
}

}  // namespace kestrova::app
