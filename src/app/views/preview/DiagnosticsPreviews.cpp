/*
 * Supplies one picture: the diagnostics page inside a sheet frame. The builder sets the filter
 * status and the browser answers first, then builds the page over that same model, so both are in
 * place when the page is made.
 */
#include <QVBoxLayout>

#include "app/views/diagnostics/DiagnosticsView.h"
#include "app/views/preview/PreviewModel.h"
#include "app/views/preview/ScreenPreviews.h"
#include "app/views/settings/SettingsRows.h"
#include "ui/SheetFrame.h"

namespace kestrova::app {

std::vector<ScreenPreview> diagnosticsPreviews() {
    return {
        {"diagnostics", {QSize(560, 640)},
         [](PreviewModel& preview) {
             // The model's hook reads this same object whenever it is called, so assigning here
             // reaches the page without rebuilding the model.
             preview.filterStatus() = WebFilterStatus::of(WebFilterStatus::Kind::awaitingApproval);
             preview.model().setBrowserAccess(
                 {{"firefox", "Firefox", BrowserAccess::Status::allowed},
                  {"chromium", "Chromium", BrowserAccess::Status::notAsked}});
             auto* holder = new QWidget;
             holder->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
             auto* column = new QVBoxLayout(holder);
             column->setContentsMargins(0, 0, 0, 0);  // the page keeps its own margins
             column->addWidget(new DiagnosticsView(preview.model(), {}, {}));
             // Under the title the settings sheet takes for the page.
             const std::string title = SettingsRows::title(SettingsRows::Page::diagnostics);
             // The frame repeats the 560 by 640 of the picture size above, so change both
             // together.
             return new SheetFrame(QString::fromStdString(title), 560, 640, holder);
         }},
    };
}

}  // namespace kestrova::app
