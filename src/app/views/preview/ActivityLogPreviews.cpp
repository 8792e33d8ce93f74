/*
 * Previews the activity log page inside a settings-style sheet, once with 300 entries and once
 * with its stored log removed. Each maker prepares the preview's store or defaults first, then
 * builds the view and wraps it through inSettings.
 */
#include <QVBoxLayout>

#include "app/views/log/ActivityLogView.h"
#include "app/views/preview/PreviewModel.h"
#include "app/views/preview/ScreenPreviews.h"
#include "app/views/settings/SettingsRows.h"
#include "ui/SheetFrame.h"

namespace kestrova::app {

namespace {

// The page as the settings sheet holds it, under the title the sheet takes for it.
QWidget* inSettings(QWidget* page) {
    // The expanding height policy lets the page take the room the sheet has to give.
    auto* holder = new QWidget;
    holder->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);  // the page keeps its own margins
    column->addWidget(page);
    const std::string title = SettingsRows::title(SettingsRows::Page::activityLog);
    return new SheetFrame(QString::fromStdString(title), 560, 640, holder);
}

}  // namespace

std::vector<ScreenPreview> activityLogPreviews() {
    return {
        {"activity-log", {QSize(560, 640)},
         [](PreviewModel& preview) {
             // Enough lines to need scrolling. Those whose number divides by 7, such as 0, 7 and
             // 294, carry markup, which should appear as plain characters.
             for (int n = 0; n < 300; ++n) {
                 preview.store().log("enforce: launch pass " + std::to_string(n) +
                                     (n % 7 == 0 ? " <b>not bold</b>" : ""));
             }
             return inSettings(new ActivityLogView(preview.defaults(),
                                                   QStringLiteral("Diagnostics"), {}));
         }},
        {"activity-log-empty", {QSize(560, 640)},
         [](PreviewModel& preview) {
             // Removed before the view is made, so the page is built with no stored log.
             preview.defaults().remove("kestrova.log.v1");
             return inSettings(
                 new ActivityLogView(preview.defaults(), QStringLiteral("Settings"), {}));
         }},
    };
}

}  // namespace kestrova::app
