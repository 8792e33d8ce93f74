#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/model/TimeWindow.h"

namespace kestrova {

class JsonReader;
using OrderedJson = nlohmann::ordered_json;

// When one target may be used: its windows, on their weekdays, and minutes per day.
// A budget of 1440 or more means no daily limit; 0 or less closes the day.
struct Rule {
    std::vector<TimeWindow> windows;  // none: the whole day, every day
    std::int64_t dailyBudgetMinutes = 0;
    // Entry w - 1 for weekday w; counts only with exactly seven entries.
    std::optional<std::vector<std::int64_t>> budgetByWeekday;

    // No windows, 1440 minutes, no per-weekday budgets: what a missing rule compares as.
    static const Rule unrestricted;

    // The budget of weekday w (1 = Sunday ... 7 = Saturday).
    std::int64_t dayBudget(std::int64_t weekday) const;

    bool isEverAllowed() const;
    bool isEverAllowed(std::int64_t weekday) const;
    // The windows in force on that weekday, sorted.
    std::vector<TimeWindow> windowsOn(std::int64_t weekday) const;
    // The window of windowsOn(weekday) that holds the minute.
    std::optional<TimeWindow> windowContaining(std::int64_t minute, std::int64_t weekday) const;
    std::array<bool, 1440> allowedMask(std::int64_t weekday) const;

    // Whether this (proposed) rule allows nothing that `other` (in force) does not.
    bool isTighterOrEqual(const Rule& other) const;
    // Same day budgets and the same windows in any order.
    bool isEquivalent(const Rule& other) const;
    Rule normalized() const;
    std::int64_t representativeBudget() const;
    // The first reason this rule may not be saved.
    std::optional<std::string> validationError() const;

    static Rule fromJson(const JsonReader& reader);
    OrderedJson toJson() const;

    friend bool operator==(const Rule&, const Rule&) = default;
};

// Constant-initialised, so other constants may use it whatever their order of initialisation.
inline constexpr Rule Rule::unrestricted{{}, 1440, std::nullopt};

}  // namespace kestrova

template <>
struct std::hash<kestrova::Rule> {
    std::size_t operator()(const kestrova::Rule& rule) const noexcept;
};
