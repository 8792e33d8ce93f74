/*
 * Builds the small values the policy tests share: windows, rules, targets and moments. Times are
 * minutes of the day, and targets get their ids from a small number, so a test can look a status
 * up again by uuid(n).
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "foundation/Calendar.h"
#include "foundation/Date.h"
#include "foundation/Uuid.h"
#include "core/model/Rule.h"
#include "core/model/Target.h"
#include "core/model/TimeWindow.h"

namespace kestrova::testing {

// 9_h is 540; 24_h is 1440, the end of the day.
constexpr std::int64_t operator""_h(unsigned long long hours) {
    return std::int64_t(hours) * 60;
}

inline TimeWindow window(std::int64_t start, std::int64_t end, Weekdays days = Weekdays::everyDay) {
    return TimeWindow{start, end, days};
}

// The default of 1440 minutes is a full day, so a rule made without a budget is limited by its
// windows alone.
inline Rule rule(std::vector<TimeWindow> windows, std::int64_t budget = 1440) {
    Rule made;
    made.windows = std::move(windows);
    made.dailyBudgetMinutes = budget;
    return made;
}

// With one budget per weekday, Sunday first.
inline Rule rule(std::vector<TimeWindow> windows, std::int64_t budget,
                 std::vector<std::int64_t> byWeekday) {
    Rule made = rule(std::move(windows), budget);
    made.budgetByWeekday = std::move(byWeekday);
    return made;
}

// Identifiers 00000000-0000-0000-0000-0000000000NN, in the order targets are made.
inline Uuid uuid(int n) {
    // Just the last byte is set, so n must stay within 0 to 255 for ids to differ; 101 prints as
    // 65.
    Uuid::Bytes bytes{};
    bytes[15] = std::uint8_t(n);
    return Uuid(bytes);
}

inline Target app(int n, std::optional<Rule> rule = std::nullopt, std::string name = "") {
    Target target;
    target.id = uuid(n);
    target.kind = TargetKind::macApp("app" + std::to_string(n));
    target.rule = std::move(rule);
    target.nickname = std::move(name);
    return target;
}

inline Target site(int n, std::string host, std::optional<Rule> rule = std::nullopt) {
    Target target;
    target.id = uuid(n);
    target.kind = TargetKind::host(std::move(host));
    target.rule = std::move(rule);
    return target;
}

// A wall-clock moment in the calendar's zone.
inline Date at(const Calendar& calendar, int year, int month, int day, int hour, int minute,
               int second = 0) {
    // The result is dereferenced at once, so callers must pass a wall time that the calendar can
    // resolve.
    return *calendar.date(DateComponents{year, month, day, hour, minute, second, 0});
}

}  // namespace kestrova::testing
