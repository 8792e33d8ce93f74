/*
 * Supplies fixed, repeatable inputs for table tests: every moment is read in one New York calendar
 * in 2026, and ids come from small numbers. The profile builders fill in just the fields a case
 * varies and leave the rest at their defaults.
 */
#pragma once

// The moments, schedules and profiles the Anchor's view-model tables are written in.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Calendar.h"
#include "core/model/Config.h"

namespace kestrova::app::testing {

inline const Calendar& newYork() {
    static const Calendar calendar{"America/New_York", "en_US"};
    return calendar;
}

// The result is dereferenced unchecked, so the parts must name a real date and time.
inline Date at(int month, int day, int hour, int minute) {
    return *newYork().date({2026, month, day, hour, minute, 0, 0});
}

// 10:00 on Monday 14 December 2026.
inline Date monday10() { return at(12, 14, 10, 0); }

// The number goes into the last byte, so 0 to 255 give distinct ids and 256 would wrap round to 0.
inline Uuid numbered(int n) {
    Uuid::Bytes bytes{};
    bytes[15] = std::uint8_t(n);
    return Uuid(bytes);
}

inline AnchorSchedule schedule(int n, std::int64_t minute, Weekdays days,
                               std::optional<std::int64_t> lift = std::nullopt) {
    return AnchorSchedule{numbered(n), minute, days, lift};
}

// A profile of `listed` websites.
inline AnchorProfile anchor(AnchorProfile::Scope scope, std::size_t listed, bool anchored = false,
                            std::optional<Date> since = std::nullopt,
                            std::optional<Date> until = std::nullopt) {
    AnchorProfile profile;
    profile.scope = scope;
    for (std::size_t i = 0; i < listed; ++i) {
        profile.kinds.push_back(TargetKind::host("site" + std::to_string(i) + ".example"));
    }
    // The flag and the end are set independently, so a profile can be marked as anchored with an
    // end already passed.
    profile.isAnchored = anchored;
    profile.anchoredAt = since;
    profile.until = until;
    return profile;
}

// One website on the Anchor, with these schedules.
inline AnchorProfile withSchedules(std::vector<AnchorSchedule> schedules, bool anchored = false,
                                   std::optional<Date> until = std::nullopt) {
    AnchorProfile profile;
    profile.kinds = {TargetKind::host("video.example")};
    profile.schedules = std::move(schedules);
    profile.isAnchored = anchored;
    profile.until = until;
    return profile;
}

}  // namespace kestrova::app::testing
