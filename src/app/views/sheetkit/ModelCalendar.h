#pragma once

#include "foundation/Calendar.h"

namespace kestrova::app {

class AppModel;

// The calendar the model's clock reads in: its time zone and locale.
Calendar calendarOf(const AppModel& model);

}  // namespace kestrova::app
