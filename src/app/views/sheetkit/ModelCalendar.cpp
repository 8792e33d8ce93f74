/*
 * Builds a new Calendar on each call, from the clock's identifiers at that moment.
 */
#include "app/views/sheetkit/ModelCalendar.h"

#include "app/model/AppModel.h"

namespace kestrova::app {

Calendar calendarOf(const AppModel& model) {
    return Calendar(model.clock().timeZoneIdentifier(), model.clock().localeIdentifier());
}

}  // namespace kestrova::app
