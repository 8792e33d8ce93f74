#pragma once

#include "app/views/home/HomeView.h"

class QDialog;

namespace kestrova::app {

// A plain sheet standing in for one the home opens until its real one exists; it
// has only its title and "Done".
QDialog* homeStubSheet(HomeView::Sheet sheet, QWidget* parent);

// The stand-in's title.
QString homeSheetTitle(HomeView::Sheet sheet);

}  // namespace kestrova::app
