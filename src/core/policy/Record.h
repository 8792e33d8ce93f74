#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Date.h"
#include "core/model/DayRecord.h"
#include "core/model/SharedState.h"

namespace kestrova {

class Calendar;

// The daily record: minutes open, held shut and anchored per target and day, and what
// the screens and the weekly digest say about them. Stateless operations.
namespace Record {

using Days = std::map<std::string, DayRecord>;

// How many days of records are kept: the moment's day and the days before it.
inline constexpr int keptDays = 60;
// At most this many pieces are counted in one call, whatever the interval.
inline constexpr int maxSpans = 128;

struct Card {
    std::int64_t streakDays = 0;
    bool brokeYesterday = false;
    std::int64_t shieldedMinutes = 0;
    std::int64_t anchoredMinutes = 0;
    std::int64_t cancelled = 0;
    std::int64_t landed = 0;
    std::int64_t longestAnchorMinutes = 0;
    std::int64_t recordedDays = 0;

    friend bool operator==(const Card&, const Card&) = default;
};

struct DayBar {
    std::string key;
    int weekday = 0;
    std::int64_t shieldedMinutes = 0;
    double fraction = 0;
    bool isToday = false;

    friend bool operator==(const DayBar&, const DayBar&) = default;
};

struct Digest {
    std::string title;
    std::string body;

    friend bool operator==(const Digest&, const Digest&) = default;
};

// Drops the records of days before the kept ones, comparing day keys as text; a key
// of a later day than the moment's stays.
void prune(Days& days, Date on, const Calendar& calendar);

// Charges the whole minutes since `recordedThrough` (at most the last day) to the
// targets' days, cut at every moment an evaluation can change.
void accumulate(SharedState& state, Date now, const Calendar& calendar);
// Whether accumulate would change the state at `now`.
bool accumulates(const SharedState& state, Date now, const Calendar& calendar);

// Days in a row without a spent budget, back from the moment's day; never more than
// the days kept, so a malformed key cannot make the walk run on.
std::int64_t streak(const Days& days, Date upTo, const Calendar& calendar);
bool brokeYesterday(const Days& days, Date upTo, const Calendar& calendar);
bool spentAnything(const DayRecord* record);
// Yesterday first, back seven days.
std::vector<std::string> lastSevenDayKeys(Date before, const Calendar& calendar);
// Today first, back to the calendar's first weekday.
std::vector<std::string> weekKeys(Date upTo, const Calendar& calendar);
// The last seven days, oldest first.
std::vector<DayBar> week(const Days& days, Date upTo, const Calendar& calendar);
Card card(const SharedState& state, Date now, const Calendar& calendar);

std::string streakLine(const Card& card);
std::string looseningLine(const Card& card);
std::string rangeLine(const Card& card);
// None when the seven days before the moment's day hold nothing to report.
std::optional<Digest> weeklyDigest(const Days& days, Date upTo, const Calendar& calendar);

}  // namespace Record

}  // namespace kestrova
