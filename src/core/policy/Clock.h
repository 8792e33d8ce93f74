#pragma once

#include <optional>
#include <string>
#include <variant>

#include "foundation/Calendar.h"
#include "foundation/Date.h"
#include "core/model/ClockMark.h"
#include "core/model/ZoneMark.h"

namespace kestrova {

struct Config;
struct SharedState;

// Trusted time: the wall clock unless it has moved away from the last mark projected
// along the monotonic clock, and the time zone, which keeps the old zone for a while
// after a change. Pure operations: callers read the clocks and pass them in (`wall`:
// the wall clock; `uptime`: seconds since boot from the clock that counts during sleep).
namespace Clock {

// A drift larger than this is told to the user; what is trusted is in ClockFault.h.
inline constexpr double tolerance = 600;

struct Reading {
    Date now;          // the trusted now
    double drift = 0;  // wall clock minus trusted now: positive when the wall clock is ahead

    friend bool operator==(const Reading&, const Reading&) = default;
};

struct ZoneReading {
    // Only the current zone counts.
    struct Settled {
        friend bool operator==(const Settled&, const Settled&) = default;
    };
    // The old zone is still in force beside the current one.
    struct Moved {
        std::string from;  // the held zone's identifier
        Date until;        // when the hold ends

        friend bool operator==(const Moved&, const Moved&) = default;
    };

    std::variant<Settled, Moved> value;

    static ZoneReading settled() { return {Settled{}}; }
    static ZoneReading moved(std::string from, Date until) {
        return {Moved{std::move(from), until}};
    }

    bool isSettled() const { return std::holds_alternative<Settled>(value); }
    // The hold, or null when settled.
    const Moved* held() const { return std::get_if<Moved>(&value); }

    // `like` moved to the held zone (everything else kept); none when settled, when the
    // held zone is unknown, or when it is `like`'s own zone.
    std::optional<Calendar> heldCalendar(const Calendar& like) const;

    friend bool operator==(const ZoneReading&, const ZoneReading&) = default;
};

// The trusted now of a state, from its clock mark.
Reading read(const SharedState& state, Date wall, double uptime);

// The clock mark to store: a fresh one while the wall clock agrees with the stored mark
// (or after a restart), else the stored mark unchanged.
ClockMark stamp(const std::optional<ClockMark>& stored, Date wall, double uptime);

// Seconds an old zone stays in force after a change: the base loosening delay (one hour
// during the starting period), never under an hour.
double holdSeconds(const Config& config);

// The zone reading at `now` for the system's current zone identifier.
ZoneReading zone(const SharedState& state, Date now, const std::string& current);
// The same at the state's trusted now.
ZoneReading zone(const SharedState& state, const std::string& current, Date wall, double uptime);

// The zone mark a save writes, from the stored one, the current zone, the trusted now
// and the hold.
ZoneMark rewriteZone(const std::optional<ZoneMark>& stored, const std::string& current, Date now,
                     double holdSeconds);

// Refreshes both marks of `state` as a save does, in order: the trusted now from the
// stored mark, the clock mark, then the zone mark.
void refreshMarks(SharedState& state, Date wall, double uptime, const std::string& currentZone);

// A drift as a short duration without sign: "12 min", "2 h 0 min", "1 day", "3 days",
// "1 d 2 h". Callers add "ahead" or "behind".
std::string describe(double seconds);

// The zone's generic name in the locale ("Central European Time"); for a zone the system
// does not know, the identifier's last part with spaces for underscores.
std::string zoneName(const std::string& identifier, const std::string& localeIdentifier);

}  // namespace Clock

}  // namespace kestrova
