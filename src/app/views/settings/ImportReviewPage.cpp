/*
 * Makes the import review page for a plan, with a calendar in the time zone and locale of the
 * model's clock, so that it follows the model and not the machine.
 */
#include "app/model/AppModel.h"
#include "app/views/importreview/ImportReviewList.h"
#include "app/views/settings/SettingsPages.h"
#include "foundation/Calendar.h"

namespace kestrova::app {

QWidget* makeImportReviewPage(AppModel& model, const ImportPlan& plan, std::function<void()> back,
                              std::function<void()> apply, QWidget* parent) {
    const Calendar calendar(model.clock().timeZoneIdentifier(), model.clock().localeIdentifier());
    return new ImportReview(plan, calendar, std::move(back), std::move(apply), parent);
}

}  // namespace kestrova::app
