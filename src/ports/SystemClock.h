#pragma once

#include <string>

#include "foundation/Date.h"

namespace kestrova {

// The machine's clocks and the user's time zone and locale.
class SystemClock {
public:
    virtual ~SystemClock() = default;

    // The wall clock, which the user can move.
    virtual Date now() const = 0;
    // Seconds since boot, counting while the machine sleeps (CLOCK_BOOTTIME).
    virtual double uptime() const = 0;
    // The current IANA time-zone identifier, read afresh on every call.
    virtual std::string timeZoneIdentifier() const = 0;
    // The user's locale as an ICU identifier ("en_US").
    virtual std::string localeIdentifier() const = 0;
};

}  // namespace kestrova
