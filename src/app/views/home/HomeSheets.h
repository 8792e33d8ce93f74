#pragma once

#include "app/views/home/HomeView.h"

class QDialog;

namespace kestrova::app {

class AppModel;

// The sheet the home shows for a request, made over the model; an add goes to the
// home's destination. The home opens it window-modal and deletes it once finished.
QDialog* makeHomeSheet(HomeView::Sheet sheet, AppModel& model, HomeView& home);

}  // namespace kestrova::app
