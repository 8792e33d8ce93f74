/*
 * Decides which moment and which time zone to trust, using marks kept in the shared state. The
 * wall clock is compared with the stored mark moved forward by the elapsed uptime, and the size of
 * the difference selects the wall clock, the projection or the earlier of the two. A changed zone
 * leaves the old one in force for a hold measured in trusted time. A save refreshes both marks,
 * and the trusted moment has to be taken before the clock mark is replaced.
 */
#include "core/policy/Clock.h"

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/model/SharedState.h"
#include "core/policy/ClockFault.h"

namespace kestrova::Clock {

namespace {

// How far the wall clock is from the mark projected to `uptime`; none after a restart.
std::optional<double> deviation(const ClockMark& mark, Date wall, double uptime) {
    if (uptime < mark.uptime) {
        return std::nullopt;
    }
    // A mark of 12:00 at uptime 1000, read at uptime 1600, projects to 12:10. A wall clock showing
    // 12:30 then deviates by +1200 seconds.
    const Date expected = mark.wall.adding(uptime - mark.uptime);
    return wall.secondsSince(expected);
}

std::string number(long long value) {
    return std::to_string(value);
}

}  // namespace

bool noticeable(const Reading& reading) {
    return std::abs(reading.drift) > tolerance;
}

bool faulted(const SharedState& state, Date wall, double uptime) {
    if (!state.runtime.clock) {
        return false;
    }
    // Without a mark or a usable deviation there is nothing to compare, so no fault is reported.
    const auto d = deviation(*state.runtime.clock, wall, uptime);
    return d && std::abs(*d) > faultSpan;
}

Reading read(const SharedState& state, Date wall, double uptime) {
    if (!state.runtime.clock) {
        return {wall, 0};
    }
    const auto d = deviation(*state.runtime.clock, wall, uptime);
    // Small differences are accepted: the wall clock is used as it stands and the drift is
    // reported as 0.
    if (!d || std::abs(*d) <= agreement) {
        return {wall, 0};
    }
    const Date expected = wall.adding(-*d);
    if (std::abs(*d) > faultSpan) {
        // Whichever clock is wrong, the earlier moment hurries nothing along.
        const Date earlier = std::min(wall, expected);
        // If the wall clock is ahead, this is the projected moment with a positive drift; if it is
        // behind, it is the wall clock itself with drift 0.
        return {earlier, wall.secondsSince(earlier)};
    }
    return {expected, *d};
}

ClockMark stamp(const std::optional<ClockMark>& stored, Date wall, double uptime) {
    const ClockMark fresh{wall, uptime};
    if (!stored || *stored == fresh) {
        return fresh;
    }
    const auto d = deviation(*stored, wall, uptime);
    // Keeping the old mark preserves the evidence. A fresh one would make the moved wall clock the
    // new reference, and the next read would find no deviation.
    if (d && std::abs(*d) > agreement) {
        return *stored;
    }
    return fresh;
}

double holdSeconds(const Config& config) {
    // The lower bound turns a delay of 0 hours into a hold of 3600 seconds.
    return double(std::max<std::int64_t>(1, config.delayHours())) * 3600;
}

ZoneReading zone(const SharedState& state, Date now, const std::string& current) {
    const auto& mark = state.runtime.zone;
    if (!mark || mark->identifier == current) {
        return ZoneReading::settled();
    }
    // Until a save has recorded when the zone changed, the hold is counted from `now`, so the old
    // zone stays in force and the end moves along with each reading.
    const Date end = mark->movedAt.value_or(now).adding(holdSeconds(state.config));
    if (now < end) {
        return ZoneReading::moved(mark->identifier, end);
    }
    return ZoneReading::settled();
}

ZoneReading zone(const SharedState& state, const std::string& current, Date wall, double uptime) {
    return zone(state, read(state, wall, uptime).now, current);
}

ZoneMark rewriteZone(const std::optional<ZoneMark>& stored, const std::string& current, Date now,
                     double holdSeconds) {
    // Going back to the stored zone also clears movedAt, so a later move starts a full hold again.
    if (!stored || stored->identifier == current) {
        return {current, std::nullopt};
    }
    // The first save after a change records its time but keeps the old identifier. A move to a
    // third zone during the hold changes neither, so it cannot restart or shorten the hold.
    if (!stored->movedAt) {
        return {stored->identifier, now};
    }
    if (now < stored->movedAt->adding(holdSeconds)) {
        return *stored;
    }
    return {current, std::nullopt};
}

void refreshMarks(SharedState& state, Date wall, double uptime, const std::string& currentZone) {
    // Read before the stamp below replaces the mark, because the trusted moment depends on the old
    // mark and the zone hold is measured with it.
    const Date now = read(state, wall, uptime).now;
    state.runtime.clock = stamp(state.runtime.clock, wall, uptime);
    state.runtime.zone =
        rewriteZone(state.runtime.zone, currentZone, now, holdSeconds(state.config));
}

std::optional<Calendar> ZoneReading::heldCalendar(const Calendar& like) const {
    const Moved* hold = held();
    // The zone is checked before a Calendar is built from it, and a hold on the calendar's own
    // zone would add nothing.
    if (hold == nullptr || !Calendar::isKnownZone(hold->from) ||
        hold->from == like.timeZoneIdentifier()) {
        return std::nullopt;
    }
    return Calendar(hold->from, like.localeIdentifier(), like.firstWeekday());
}

std::string describe(double seconds) {
    constexpr double largest = 9.0e15;  // keeps the rounding exact and in range
    // NaN becomes 0 and infinity is capped, because llround has no defined result for them.
    const double magnitude = std::isnan(seconds) ? 0 : std::min(std::abs(seconds), largest);
    const long long s = std::llround(magnitude);
    constexpr long long hour = 3600;
    constexpr long long day = 86400;
    // Units are cut off, not rounded, after the seconds are rounded: 59 seconds gives "0 min",
    // 3599.6 gives "1 h 0 min".
    if (s < hour) {
        return number(s / 60) + " min";
    }
    if (s < day) {
        return number(s / hour) + " h " + number(s % hour / 60) + " min";
    }
    // A remainder under an hour is dropped: 88200 seconds is "1 day", while 90000 is "1 d 1 h".
    if (s % day < hour) {
        return s < 2 * day ? "1 day" : number(s / day) + " days";
    }
    return number(s / day) + " d " + number(s % day / hour) + " h";
}

std::string zoneName(const std::string& identifier, const std::string& localeIdentifier) {
    if (Calendar::isKnownZone(identifier)) {
        // createTimeZone hands ownership to the caller, hence the unique_ptr.
        const std::unique_ptr<icu::TimeZone> zone(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
                icu::StringPiece(identifier.data(), int32_t(identifier.size())))));
        icu::UnicodeString name;
        zone->getDisplayName(false, icu::TimeZone::LONG_GENERIC,
                             icu::Locale(localeIdentifier.c_str()), name);
        if (!name.isEmpty()) {
            std::string text;
            name.toUTF8String(text);
            return text;
        }
    }
    // Also reached when ICU returns an empty name. "America/New_York" becomes "New York"; an
    // identifier without a slash is used whole.
    const auto slash = identifier.rfind('/');
    std::string name = slash == std::string::npos ? identifier : identifier.substr(slash + 1);
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

}  // namespace kestrova::Clock
