/*
 * Maps a status to a chip's colour and optional text. Both are chosen from the status kind, the
 * colour by toneOf and the text by a second switch, so a new kind needs a place in each. Closed
 * and exhausted targets share one text, the next opening, which a helper words by how far off it
 * is.
 */
#include "core/kit/StatusChipFace.h"

#include "core/policy/TimeFormat.h"

namespace kestrova {

namespace {

constexpr std::int64_t minutesPerDay = 1440;

std::optional<std::string> opening(const std::optional<NextOpen>& next, Date now,
                                   const Calendar& calendar) {
    if (!next) {
        return std::nullopt;
    }
    // Must come before the next test, which would show tomorrow's minute 0 as a clock time.
    // Tomorrow at minute 540 still gets its time; from two days ahead the weekday name is used.
    if (next->daysAhead == 1 && next->minuteOfDay == 0) {
        return "midnight";
    }
    if (next->daysAhead <= 1) {
        return TimeFormat::minute(next->minuteOfDay, calendar);
    }
    return TimeFormat::weekdayName(next->daysAhead, true, now, calendar);
}

}  // namespace

StatusChipFace::Tone StatusChipFace::toneOf(const TargetStatus& status) {
    switch (status.kind()) {
        case TargetStatus::Kind::open:
            return Tone::moss;
        case TargetStatus::Kind::anchored:
            return Tone::ember;
        case TargetStatus::Kind::unconfigured:
            return Tone::pending;
        case TargetStatus::Kind::exhausted:
        case TargetStatus::Kind::closed:
        case TargetStatus::Kind::blockedAllDay:
            return Tone::muted;
    }
    return Tone::muted;
}

StatusChipFace StatusChipFace::of(const TargetStatus& status, bool allDay, Date now,
                                  const Calendar& calendar) {
    StatusChipFace face;
    face.tone = toneOf(status);
    switch (status.kind()) {
        case TargetStatus::Kind::open: {
            const std::int64_t until = status.until();
            // An end past midnight is counted on from today, so 1500 becomes minute 60 of the next
            // day. Exactly 1440 is passed on unchanged.
            face.text = allDay ? "All day"
                               : TimeFormat::minute(
                                     until > minutesPerDay ? until - minutesPerDay : until,
                                     calendar);
            break;
        }
        case TargetStatus::Kind::closed:
        case TargetStatus::Kind::exhausted:
            face.text = opening(status.nextOpen(), now, calendar);
            break;
        case TargetStatus::Kind::anchored:
            face.text = "Anchored";
            break;
        case TargetStatus::Kind::unconfigured:
            face.text = "Set up";
            break;
        case TargetStatus::Kind::blockedAllDay:
            break;
    }
    return face;
}

}  // namespace kestrova
