#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Base64.h"
#include "foundation/Date.h"
#include "foundation/Uuid.h"

namespace kestrova {

class Calendar;

// Seconds each target was used on this machine, per day, for the last 14 days.
struct UsageHistory {
    // Day key to target to seconds.
    std::map<std::string, std::map<Uuid, double>> days;

    static constexpr int keptDays = 14;
    static constexpr std::string_view storeKey = "kestrova.mac.usageHistory.v1";

    struct Total {
        Uuid targetID;
        std::int64_t minutes = 0;
        double fraction = 0;

        friend bool operator==(const Total&, const Total&) = default;
    };

    struct DayBar {
        std::string key;
        int weekday = 0;
        std::int64_t minutes = 0;
        double fraction = 0;
        bool isToday = false;

        friend bool operator==(const DayBar&, const DayBar&) = default;
    };

    // Drops days before the moment's day and the 13 before it, comparing keys as text.
    void prune(Date on, const Calendar& calendar);
    // The targets with at least a minute, largest first, equal minutes by identifier
    // text descending.
    std::vector<Total> totals(const std::vector<Uuid>& targetIDs) const;
    // Fourteen days, oldest first, the moment's day last.
    std::vector<DayBar> bars(Date upTo, const Calendar& calendar) const;
    std::int64_t totalMinutes() const;
    std::int64_t recordedDays() const;
    // The calendar days from the oldest day with an entry through the moment's day
    // (gaps included, at most the kept days).
    std::int64_t spannedDays(Date upTo, const Calendar& calendar) const;
    // "Today, on this computer." or "The last n days, …" over spannedDays().
    std::string rangeLine(Date upTo, const Calendar& calendar) const;
    // Over the n days ending with the moment's day.
    std::int64_t minutes(int overLast, Date upTo, const Calendar& calendar) const;

    // The stored document; anything unreadable gives the empty history, but a null
    // count reads as 0 seconds.
    static UsageHistory decode(const Bytes& data);
    // A count that is not finite is written as 0 seconds.
    Bytes encode() const;

    friend bool operator==(const UsageHistory&, const UsageHistory&) = default;
};

}  // namespace kestrova
