#pragma once

#include "foundation/Date.h"
#include "core/policy/Summary.h"

namespace kestrova {

// One dated status of the desktop widget: shown from `date` (wall clock) until the
// next entry's date. The summary's dates are in wall-clock terms too.
struct StatusEntry {
    Date date;
    Policy::Summary summary;

    friend bool operator==(const StatusEntry&, const StatusEntry&) = default;
};

}  // namespace kestrova
