/*
 * Previews the sheet for adding a website, empty and after an attempted add, and the companion
 * sheet with one app, five apps or two sites. The companion sheet's preview height depends on its
 * number of items, so the count given to CompanionOffer::height must match the items passed.
 */
#include <QLineEdit>

#include "app/browser/BrowserReach.h"
#include "app/catalogue/AppCatalog.h"
#include "app/views/adding/AddWebsiteSheet.h"
#include "app/views/adding/AddWebsiteText.h"
#include "app/views/adding/CompanionSheet.h"
#include "app/views/preview/PreviewModel.h"
#include "app/views/preview/ScreenPreviews.h"
#include "app/views/sheetkit/TileLookup.h"

namespace kestrova::app {

namespace {

Target added(TargetKind kind, std::string nickname) {
    Target target;
    target.kind = std::move(kind);
    target.nickname = std::move(nickname);
    return target;
}

// Offers the first `count` of five fixed apps beside one added site. A count of 1 leaves only
// Videos; above 5, resize would append blank items, so callers stay within 1 to 5.
CompanionSheet* companions(PreviewModel& preview, std::size_t count) {
    std::vector<CompanionItem> items = {
        {TargetKind::macApp("org.example.Videos"), "Videos", "org.example.Videos"},
        {TargetKind::macApp("org.example.VideosBeta"), "Videos Beta", "org.example.VideosBeta"},
        {TargetKind::macApp("org.example.Clips"), "Clips", "org.example.Clips"},
        {TargetKind::macApp("org.example.Stream"), "Stream", "org.example.Stream"},
        {TargetKind::macApp("org.example.Player"), "Player", "org.example.Player"},
    };
    items.resize(count);
    return new CompanionSheet(added(TargetKind::host("video.example.org"), ""), items, {},
                              tileLookup(preview.model().appInfo()));
}

}  // namespace

std::vector<ScreenPreview> addWebsitePreviews() {
    const QSize sheet(AddWebsiteText::width, AddWebsiteText::height);
    return {
        {"add-website", {sheet},
         [](PreviewModel& preview) {
             // This callback returns no message whatever is typed, and nothing reaches the model.
             return new AddWebsiteSheet([](const std::string&) { return std::nullopt; },
                                        BrowserReach::sentence(preview.model().catalog().installed()));
         }},
        {"add-website-refused", {sheet},
         [](PreviewModel& preview) {
             // Here the callback goes to the model's addHost and returns its message for the sheet
             // to use. It holds `preview` by reference, so the preview must outlive the sheet.
             auto* made = new AddWebsiteSheet(
                 [&preview](const std::string& text) { return preview.model().addHost(text).message; },
                 BrowserReach::sentence(preview.model().catalog().installed()));
             // The text has to be in the field before add() is called, as the call stands in for
             // the user's press and the preview shows the sheet as it is afterwards.
             made->field()->setText(QStringLiteral("https://www.news.example.com/today"));
             made->add();
             return made;
         }},
        {"companion-one", {QSize(CompanionOffer::width, CompanionOffer::height(1))},
         [](PreviewModel& preview) { return companions(preview, 1); }},
        {"companion-five", {QSize(CompanionOffer::width, CompanionOffer::height(5))},
         [](PreviewModel& preview) { return companions(preview, 5); }},
        {"companion-sites", {QSize(CompanionOffer::width, CompanionOffer::height(2))},
         [](PreviewModel&) {
             // The reverse offer: an app was added, with a nickname, and the sheet proposes sites.
             // Two items here go with the height(2) above.
             return new CompanionSheet(
                 added(TargetKind::macApp("org.example.Videos"), "Evening videos"),
                 {{TargetKind::host("video.example.org"), "video.example.org",
                   std::string(CompanionOffer::siteSubtitle)},
                  {TargetKind::host("clips.example.org"), "clips.example.org",
                   std::string(CompanionOffer::siteSubtitle)}},
                 {});
         }},
    };
}

}  // namespace kestrova::app
