/*
 * Describes the settings screens for the preview program: the sheet itself, and its bare card list
 * in several states. Each `make` first brings the model to the state it shows and then builds the
 * widgets, since the cards read the model in their constructor.
 */
#include <QVBoxLayout>

#include "app/browser/Browsers.h"
#include "app/views/preview/PreviewModel.h"
#include "app/views/preview/ScreenPreviews.h"
#include "app/views/settings/SettingsCards.h"
#include "app/views/settings/SettingsSheet.h"
#include "ui/EmberWall.h"

namespace kestrova::app {

namespace {

// Two running browsers: one whose add-on answers, one whose add-on went away.
void twoBrowsers(PreviewModel& preview) {
    // One allowed and one denied entry, so the browsers card shows two rows with different
    // statuses.
    preview.model().setBrowserAccess(
        {{"brave-browser", "Brave", BrowserAccess::Status::allowed},
         {"chromium", "Chromium", BrowserAccess::Status::denied}});
}

// The whole card list at once, on the sheet's wall, so every card can be looked at.
QWidget* wholeList(PreviewModel& preview) {
    auto* wall = new EmberWall;
    auto* column = new QVBoxLayout(wall);
    column->setContentsMargins(0, 0, 0, 0);
    // No actions are given; the cards test each one before calling it, so those buttons do nothing
    // here.
    column->addWidget(new SettingsCards(preview.model(), {}));
    return wall;
}

}  // namespace

std::vector<ScreenPreview> settingsPreviews() {
    return {
        {.name = "settings",
         .sizes = {QSize(560, 640)},
         .make =
             [](PreviewModel& preview) {
                 // Runs when the screen is made, not when the list is.
                 preview.model().setNotificationsGranted(true);
                 twoBrowsers(preview);
                 return new SettingsSheet(preview.model(), nullptr, {});
             },
         .tallAsContent = true},
        {"settings-card-list", {QSize(560, 2400)},
         [](PreviewModel& preview) {
             preview.model().setNotificationsGranted(true);
             twoBrowsers(preview);
             return wholeList(preview);
         }},
        {"settings-filter-on-notifications-off", {QSize(560, 2400)},
         [](PreviewModel& preview) {
             preview.filterStatus() = WebFilterStatus::of(WebFilterStatus::Kind::on);
             preview.model().setNotificationsGranted(false);
             // Mutes the digest as well, so its switch is drawn off while permission is missing
             // too.
             preview.model().setNotification(NotificationKind::weeklyDigest, false);
             // One half in the finished set, where the guide row's own press writes an empty one.
             preview.model().write(HalfSet{Half::anchor});
             return wholeList(preview);
         }},
        {"settings-filter-off", {QSize(560, 2400)},
         [](PreviewModel& preview) {
             preview.filterStatus() = WebFilterStatus::of(WebFilterStatus::Kind::filterOff);
             return wholeList(preview);
         }},
    };
}

}  // namespace kestrova::app
