#pragma once

#include "core/model/Half.h"

class QDialog;

namespace kestrova::app {

class AppModel;
class HomeView;

// The add-application sheet as the home opens it: it lists the catalogue, and a pick
// adds toward `destination`; toward the rules the home then opens the first picked
// application's rule, toward the Anchor a refusal shows in the home's "Anchor" alert.
QDialog* homeAddAppSheet(AppModel& model, HomeView& home, Half destination);

}  // namespace kestrova::app
