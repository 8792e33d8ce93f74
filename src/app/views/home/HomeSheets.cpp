#include "app/views/home/HomeSheets.h"

#include "app/model/AppModel.h"
#include "app/views/adding/AddWebsiteFlow.h"
#include "app/views/adding/CompanionSheet.h"
#include "app/views/adding/HomeAddApp.h"
#include "app/views/home/HomeStubSheet.h"
#include "app/views/pending/PendingSheet.h"
#include "app/views/settings/SettingsSheet.h"
#include "app/views/webfilter/WebFilterOfferSheet.h"

namespace kestrova::app {

namespace {

QDialog* companionSheet(HomeView& home) {
    const auto& prompt = home.offers().companionPrompt();
    if (!prompt) {
        return homeStubSheet(HomeView::Sheet::companion, &home);
    }
    HomeView* owner = &home;
    return new CompanionSheet(
        prompt->added, prompt->items,
        [owner](const std::vector<CompanionItem>& chosen) { owner->addCompanions(chosen); },
        &home);
}

QDialog* webFilterOfferSheet(AppModel& model, HomeView& home) {
    const auto& host = home.offers().filterOfferHost();
    if (!host || model.webFilter() == nullptr) {
        return homeStubSheet(HomeView::Sheet::webFilterOffer, &home);
    }
    return new WebFilterOfferSheet(*host, *model.webFilter(), model, &home);
}

}  // namespace

QDialog* makeHomeSheet(HomeView::Sheet sheet, AppModel& model, HomeView& home, Half destination) {
    switch (sheet) {
        case HomeView::Sheet::addApplication: return homeAddAppSheet(model, home, destination);
        case HomeView::Sheet::addWebsite: return makeAddWebsiteSheet(model, home, destination);
        case HomeView::Sheet::pending: return new PendingSheet(model, &home);
        case HomeView::Sheet::settings: return new SettingsSheet(model, &home);
        case HomeView::Sheet::companion: return companionSheet(home);
        case HomeView::Sheet::webFilterOffer: return webFilterOfferSheet(model, home);
    }
    return homeStubSheet(sheet, &home);
}

}  // namespace kestrova::app
