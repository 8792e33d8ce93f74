#pragma once

#include "app/views/home/HomeView.h"

class QDialog;

namespace kestrova::app {

class AppModel;

// The sheet the home shows for a request, made over the model; `destination` is the
// half an add goes to. The home opens it window-modal and deletes it once finished.
QDialog* makeHomeSheet(HomeView::Sheet sheet, AppModel& model, HomeView& home, Half destination);

}  // namespace kestrova::app
