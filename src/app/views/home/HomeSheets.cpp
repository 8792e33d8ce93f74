#include "app/views/home/HomeSheets.h"

#include "app/views/adding/HomeAddApp.h"
#include "app/views/home/HomeStubSheet.h"
#include "app/views/settings/SettingsSheet.h"

namespace kestrova::app {

QDialog* makeHomeSheet(HomeView::Sheet sheet, AppModel& model, HomeView& home, Half destination) {
    (void)model;
    (void)destination;
    switch (sheet) {
        case HomeView::Sheet::addApplication: return homeAddAppSheet(model, home, destination);
        case HomeView::Sheet::addWebsite: return homeStubSheet(sheet, &home);
        case HomeView::Sheet::pending: return homeStubSheet(sheet, &home);
        case HomeView::Sheet::settings: return new SettingsSheet(model, &home);
        case HomeView::Sheet::companion: return homeStubSheet(sheet, &home);
        case HomeView::Sheet::webFilterOffer: return homeStubSheet(sheet, &home);
    }
    return homeStubSheet(sheet, &home);
}

}  // namespace kestrova::app
