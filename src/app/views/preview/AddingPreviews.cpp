/*
 * Previews the sheet for adding an application with an empty search, the query "mu", and the query
 * "zzz" for the case with no match. All three share one helper and differ only in the text put in
 * the search field.
 */
#include <QLineEdit>

#include "app/views/adding/AddAppSheet.h"
#include "app/views/preview/PreviewModel.h"
#include "app/views/preview/ScreenPreviews.h"

namespace kestrova::app {

namespace {

// Two of the sample's applications running, so both sections show.
AddAppSheet* sheet(PreviewModel& preview, const QString& query) {
    // Set before the sheet is made and the catalogue read, so the running applications are in
    // place by then.
    preview.workspace().setRunning(
        {RunningApplication{"org.example.Chat", 4101, "Chat", 4000, true},
         RunningApplication{"org.example.Music", 4102, "Music", 4000, true}});
    // The callback ignores the chosen apps, so adding from this sheet changes nothing.
    auto* made = new AddAppSheet([](const std::vector<InstalledApp>&) {});
    made->setApps(preview.model().catalog().installed());
    made->searchField()->setText(query);
    return made;
}

}  // namespace

std::vector<ScreenPreview> addingPreviews() {
    const QSize size(AddAppSheet::width, AddAppSheet::height);
    return {
        {"add-application",
         {size},
         [](PreviewModel& preview) { return sheet(preview, QString()); }},
        {"add-application-search",
         {size},
         [](PreviewModel& preview) { return sheet(preview, QStringLiteral("mu")); }},
        {"add-application-no-match",
         {size},
         [](PreviewModel& preview) { return sheet(preview, QStringLiteral("zzz")); }},
    };
}

}  // namespace kestrova::app
