/*
 * Builds the dialog for whichever sheet the home asks for and wires it to the model and back to
 * the home. `makeHomeSheet` chooses the builder; the dialog is returned without being shown here.
 * Two sheets depend on an offer the home holds at that moment, and a stub dialog takes their place
 * when it is missing, so the caller gets a dialog in either case.
 */
#include "app/views/home/HomeSheets.h"

#include <QPointer>

#include "app/browser/BrowserReach.h"
#include "app/catalogue/AppCatalog.h"
#include "app/model/AppModel.h"
#include "app/views/adding/AddAppSheet.h"
#include "app/views/adding/AddWebsiteSheet.h"
#include "app/views/adding/CompanionSheet.h"
#include "app/views/home/HomeStubSheet.h"
#include "app/views/pending/PendingSheet.h"
#include "app/views/settings/SettingsSheet.h"
#include "app/views/sheetkit/TileLookup.h"
#include "app/views/webfilter/WebFilterOfferSheet.h"

namespace kestrova::app {

namespace {

// The add sheets hand what the user picked or typed to the home, which adds it and
// leaves the offers that follow for when the sheet has closed.
QDialog* addAppSheet(AppModel& model, HomeView& home) {
    // A QPointer turns null when the home is destroyed, so a late callback finds nothing to call
    // instead of a dangling pointer.
    QPointer<HomeView> owner(&home);
    auto* sheet = new AddAppSheet(
        [owner](const std::vector<InstalledApp>& apps) {
            if (owner) {
                owner->pickApplications(apps);
            }
        },
        &home);
    // The list comes through a callback, so the sheet is created without it and filled by
    // `setApps`.
    model.withInstalledApps(sheet, [sheet](const std::vector<InstalledApp>& apps) { sheet->setApps(apps); });
    return sheet;
}

QDialog* addWebsiteSheet(AppModel& model, HomeView& home) {
    QPointer<HomeView> owner(&home);
    auto* sheet = new AddWebsiteSheet(
        [owner](const std::string& text) -> std::optional<std::string> {
            // With the home gone nothing is added, and the sheet gets the empty answer.
            return owner ? owner->addWebsite(text) : std::nullopt;
        },
        {}, &home);
    // Only the sentence about browsers waits for the list of applications; the rest of the sheet
    // is built without it.
    model.withListedApps(sheet, [sheet](const std::vector<InstalledApp>& apps) {
        sheet->setBrowsers(BrowserReach::sentence(apps));
    });
    return sheet;
}

QDialog* companionSheet(AppModel& model, HomeView& home) {
    const auto& prompt = home.offers().companionPrompt();
    // The prompt is optional and is dereferenced below, so its absence has to be caught first.
    if (!prompt) {
        return homeStubSheet(HomeView::Sheet::companion, &home);
    }
    HomeView* owner = &home;
    return new CompanionSheet(
        prompt->added, prompt->items,
        [owner](const std::vector<CompanionItem>& chosen) { owner->addCompanions(chosen); },
        tileLookup(model.appInfo()), &home);
}

QDialog* webFilterOfferSheet(AppModel& model, HomeView& home) {
    const auto& host = home.offers().filterOfferHost();
    // Both are dereferenced below: the host whose addition led to the offer may be absent, and the
    // model may have no web filter.
    if (!host || model.webFilter() == nullptr) {
        return homeStubSheet(HomeView::Sheet::webFilterOffer, &home);
    }
    return new WebFilterOfferSheet(*host, *model.webFilter(), model, &home);
}

}  // namespace

QDialog* makeHomeSheet(HomeView::Sheet sheet, AppModel& model, HomeView& home) {
    switch (sheet) {
        case HomeView::Sheet::addApplication: return addAppSheet(model, home);
        case HomeView::Sheet::addWebsite: return addWebsiteSheet(model, home);
        case HomeView::Sheet::pending: return new PendingSheet(model, &home);
        case HomeView::Sheet::settings: return new SettingsSheet(model, &home);
        case HomeView::Sheet::companion: return companionSheet(model, home);
        case HomeView::Sheet::webFilterOffer: return webFilterOfferSheet(model, home);
    }
    // There is no default case, so compilers that check switches can point out a sheet added to
    // the enum but not handled here; at run time such a value gets the stub.
    return homeStubSheet(sheet, &home);
}

}  // namespace kestrova::app
