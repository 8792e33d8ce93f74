#include "app/views/home/HomeSheets.h"

#include "app/views/adding/AddWebsiteFlow.h"
#include "app/views/home/HomeStubSheet.h"
#include "app/views/pending/PendingSheet.h"

namespace kestrova::app {

QDialog* makeHomeSheet(HomeView::Sheet sheet, AppModel& model, HomeView& home, Half destination) {
    (void)model;
    (void)destination;
    switch (sheet) {
        case HomeView::Sheet::addApplication: return homeStubSheet(sheet, &home);
        case HomeView::Sheet::addWebsite: return makeAddWebsiteSheet(model, home, destination);
        case HomeView::Sheet::pending: return new PendingSheet(model, &home);
        case HomeView::Sheet::settings: return homeStubSheet(sheet, &home);
    }
    return homeStubSheet(sheet, &home);
}

}  // namespace kestrova::app
