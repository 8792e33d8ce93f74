#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/model/Weekdays.h"

namespace kestrova {

class Calendar;
class JsonReader;
using OrderedJson = nlohmann::ordered_json;

// One stretch of allowed minutes of the day, [startMinute, endMinute), on some weekdays.
// Stored windows lie within 0 ... 1440 with the end above the start; only the editing
// screens hold an overnight window (end below start), which split() cuts in two.
struct TimeWindow {
    static constexpr std::int64_t minimumLength = 15;

    std::int64_t startMinute = 0;
    std::int64_t endMinute = 0;
    Weekdays days = Weekdays::everyDay;

    // "540-1020-62"
    std::string id() const;

    // One window, or an overnight window cut at midnight into its evening piece and
    // its morning piece on the following days.
    std::vector<TimeWindow> split() const;

    // Rejoins evening and morning pieces into overnight windows.
    static std::vector<TimeWindow> folded(const std::vector<TimeWindow>& windows);
    // Merges overlapping or touching windows that have the same days.
    static std::vector<TimeWindow> joined(const std::vector<TimeWindow>& windows);
    // A free 15 to 60 minute window on `days` beside the stored `windows`, if any.
    static std::optional<TimeWindow> nextFree(const std::vector<TimeWindow>& windows,
                                              Weekdays days);
    // Sorted for showing windows grouped by their days, in the calendar's week order.
    static std::vector<TimeWindow> grouped(std::vector<TimeWindow> windows,
                                           const Calendar& calendar);

    static TimeWindow fromJson(const JsonReader& reader);
    OrderedJson toJson() const;

    friend bool operator==(const TimeWindow&, const TimeWindow&) = default;
    // By start, then end, then the raw value of the days.
    friend std::strong_ordering operator<=>(const TimeWindow& a, const TimeWindow& b) {
        if (auto order = a.startMinute <=> b.startMinute; order != 0) {
            return order;
        }
        if (auto order = a.endMinute <=> b.endMinute; order != 0) {
            return order;
        }
        return a.days.rawValue <=> b.days.rawValue;
    }
};

}  // namespace kestrova

template <>
struct std::hash<kestrova::TimeWindow> {
    std::size_t operator()(const kestrova::TimeWindow& window) const noexcept;
};
