/*
 * Answers when and how long a rule permits use, compares two rules, and reads, checks and writes
 * them. The weekday questions rest on `dayBudget`, which chooses between the weekday list and the
 * daily figure, and on `windowsOn`, which turns windows and budget into the spans of one day. The
 * minute mask is built from those spans and `isTighterOrEqual` compares masks, so rules divided
 * into windows differently can still be weighed. Minutes count from midnight and window ends are
 * exclusive.
 */
#include "core/model/Rule.h"

#include <algorithm>
#include <map>

#include "foundation/Json.h"
#include "core/model/JsonForms.h"

namespace kestrova {

namespace {

constexpr std::int64_t minutesPerDay = 1440;

// A list of another length counts as none, which keeps the index in `dayBudget` within bounds.
bool hasSevenBudgets(const Rule& rule) {
    return rule.budgetByWeekday && rule.budgetByWeekday->size() == 7;
}

std::vector<TimeWindow> sorted(std::vector<TimeWindow> windows) {
    std::sort(windows.begin(), windows.end());
    return windows;
}

// A window lies within one day, its end at most 1440, so a night past midnight takes two windows.
bool isWellFormed(const TimeWindow& window) {
    return window.startMinute >= 0 && window.endMinute <= minutesPerDay &&
           window.endMinute - window.startMinute >= TimeWindow::minimumLength;
}

// Needs a shared weekday and strictly crossing minutes: 540 to 600 and 600 to 660 only touch, so
// they do not overlap.
bool overlap(const TimeWindow& a, const TimeWindow& b) {
    return !(a.days & b.days).isEmpty() && a.startMinute < b.endMinute &&
           b.startMinute < a.endMinute;
}

// Any value that is not a list of integers means "no per-weekday budgets".
std::optional<std::vector<std::int64_t>> readBudgets(const JsonReader& reader) {
    // Refuse the plain misfits without throwing: a failure works out its member path,
    // which costs a walk of the document.
    if (!reader.isArray()) {
        return std::nullopt;
    }
    const std::vector<JsonReader> elements = reader.array();
    if (!std::all_of(elements.begin(), elements.end(),
                     [](const JsonReader& e) { return e.isNumber(); })) {
        return std::nullopt;
    }
    // A number that `integer` refuses raises DecodingError; caught here, it costs the rule its
    // weekday list, not the whole rule.
    try {
        std::vector<std::int64_t> budgets;
        for (const JsonReader& element : elements) {
            budgets.push_back(element.integer());
        }
        if (budgets.size() != 7) {
            return std::nullopt;
        }
        return budgets;
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

}  // namespace

// With seven budgets, weekday 3 reads entry 2; a weekday outside 1 to 7 gets the daily figure.
std::int64_t Rule::dayBudget(std::int64_t weekday) const {
    if (hasSevenBudgets(*this) && weekday >= 1 && weekday <= 7) {
        return (*budgetByWeekday)[std::size_t(weekday - 1)];
    }
    return dailyBudgetMinutes;
}

bool Rule::isEverAllowed(std::int64_t weekday) const {
    // A budget below one closes the day whatever its windows say.
    if (dayBudget(weekday) < 1) {
        return false;
    }
    return windows.empty() || std::any_of(windows.begin(), windows.end(),
                                          [&](const auto& w) { return w.days.contains(weekday); });
}

bool Rule::isEverAllowed() const {
    for (std::int64_t weekday = 1; weekday <= 7; ++weekday) {
        if (isEverAllowed(weekday)) {
            return true;
        }
    }
    return false;
}

std::vector<TimeWindow> Rule::windowsOn(std::int64_t weekday) const {
    if (dayBudget(weekday) < 1) {
        return {};
    }
    if (windows.empty()) {
        // Having no windows becomes one span of 0 to 1440, so callers need no special case for it.
        return {TimeWindow{0, minutesPerDay, Weekdays::everyDay}};
    }
    std::vector<TimeWindow> result;
    std::copy_if(windows.begin(), windows.end(), std::back_inserter(result),
                 [&](const auto& w) { return w.days.contains(weekday); });
    return sorted(std::move(result));
}

// The end is exclusive: a window of 540 to 600 holds minute 599 but not 600.
std::optional<TimeWindow> Rule::windowContaining(std::int64_t minute, std::int64_t weekday) const {
    if (!isEverAllowed(weekday)) {
        return std::nullopt;
    }
    for (const TimeWindow& window : windowsOn(weekday)) {
        if (window.startMinute <= minute && minute < window.endMinute) {
            return window;
        }
    }
    return std::nullopt;
}

std::array<bool, 1440> Rule::allowedMask(std::int64_t weekday) const {
    std::array<bool, 1440> mask{};
    if (!isEverAllowed(weekday)) {
        return mask;
    }
    for (const TimeWindow& window : windowsOn(weekday)) {
        // Clamped, as a minute outside 0 to 1439 would write past the mask.
        const std::int64_t from = std::max<std::int64_t>(window.startMinute, 0);
        const std::int64_t to = std::min(window.endMinute, minutesPerDay);
        for (std::int64_t minute = from; minute < to; ++minute) {
            mask[std::size_t(minute)] = true;
        }
    }
    return mask;
}

bool Rule::isTighterOrEqual(const Rule& other) const {
    for (std::int64_t weekday = 1; weekday <= 7; ++weekday) {
        const auto proposed = allowedMask(weekday);
        const auto current = other.allowedMask(weekday);
        for (std::size_t minute = 0; minute < proposed.size(); ++minute) {
            // One newly opened minute makes the proposal looser; a window split at 600 changes
            // nothing, as both halves fill the same minutes.
            if (proposed[minute] && !current[minute]) {
                return false;
            }
        }
        // A day the proposal closes passes whatever its budget. On an open day, 30 minutes against
        // a current 60 pass, and 90 do not.
        if (isEverAllowed(weekday) &&
            (!other.isEverAllowed(weekday) || other.dayBudget(weekday) < dayBudget(weekday))) {
            return false;
        }
    }
    return true;
}

// Compares windows as sorted lists, not masks: 540 to 660 differs from the same span split at 600.
bool Rule::isEquivalent(const Rule& other) const {
    for (std::int64_t weekday = 1; weekday <= 7; ++weekday) {
        if (dayBudget(weekday) != other.dayBudget(weekday)) {
            return false;
        }
    }
    return sorted(windows) == sorted(other.windows);
}

Rule Rule::normalized() const {
    if (!budgetByWeekday) {
        return *this;
    }
    Rule rule = *this;
    if (!hasSevenBudgets(*this)) {
        rule.budgetByWeekday.reset();
        return rule;
    }
    const auto& budgets = *budgetByWeekday;
    // Seven equal budgets fold into the daily figure: seven times 45 becomes a daily budget of 45
    // and no list.
    if (std::all_of(budgets.begin(), budgets.end(),
                    [&](std::int64_t budget) { return budget == budgets.front(); })) {
        rule.dailyBudgetMinutes = budgets.front();
        rule.budgetByWeekday.reset();
    }
    return rule;
}

std::int64_t Rule::representativeBudget() const {
    if (!budgetByWeekday) {
        return dailyBudgetMinutes;
    }
    // Five days of 60 and two of 120 give 60. A list of the wrong length gives the daily figure,
    // since `dayBudget` falls back to it seven times.
    std::map<std::int64_t, int> counts;
    for (std::int64_t weekday = 1; weekday <= 7; ++weekday) {
        ++counts[dayBudget(weekday)];
    }
    // Ascending keys, and only a strictly larger count replaces: the smallest wins ties.
    auto best = counts.begin();
    for (auto entry = counts.begin(); entry != counts.end(); ++entry) {
        if (entry->second > best->second) {
            best = entry;
        }
    }
    return best->first;
}

// Shape comes first, then days, then overlaps, so only the first failing check is reported and
// overlaps are sought among well-formed windows.
std::optional<std::string> Rule::validationError() const {
    if (!std::all_of(windows.begin(), windows.end(), isWellFormed)) {
        return "Each window must be at least " + std::to_string(TimeWindow::minimumLength) +
               " minutes long, and a night that runs past midnight needs that much on each "
               "side of it.";
    }
    if (std::any_of(windows.begin(), windows.end(),
                    [](const auto& w) { return w.days.isEmpty(); })) {
        return "Each window needs at least one day.";
    }
    const auto ordered = sorted(windows);
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        for (std::size_t j = i + 1; j < ordered.size(); ++j) {
            if (overlap(ordered[i], ordered[j])) {
                return "Windows on the same day must not overlap.";
            }
        }
    }
    return std::nullopt;
}

Rule Rule::fromJson(const JsonReader& reader) {
    JsonForms::expectObject(reader);
    Rule rule;
    if (auto windows = reader.optional("windows")) {
        rule.windows = JsonForms::readList<TimeWindow>(*windows);
    }
    rule.dailyBudgetMinutes = reader.required("dailyBudgetMinutes").integer();
    if (auto budgets = reader.optional("budgetByWeekday")) {
        rule.budgetByWeekday = readBudgets(*budgets);
    }
    return rule;
}

OrderedJson Rule::toJson() const {
    JsonForms::ObjectWriter json(3);
    json.add("windows", JsonForms::writeList(windows));
    json.add("dailyBudgetMinutes", dailyBudgetMinutes);
    if (budgetByWeekday) {
        json.add("budgetByWeekday", *budgetByWeekday);
    }
    return json.done();
}

}  // namespace kestrova

// Mixes the same fields that equality compares, in stored order, so equal rules hash alike;
// equivalent rules with reordered windows need not.
std::size_t std::hash<kestrova::Rule>::operator()(const kestrova::Rule& rule) const noexcept {
    std::size_t seed = rule.windows.size();
    for (const auto& window : rule.windows) {
        seed = seed * 31 + std::hash<kestrova::TimeWindow>{}(window);
    }
    seed = seed * 31 + std::hash<std::int64_t>{}(rule.dailyBudgetMinutes);
    seed = seed * 31 + (rule.budgetByWeekday ? 1 : 0);
    if (rule.budgetByWeekday) {
        seed = seed * 31 + rule.budgetByWeekday->size();
        for (std::int64_t budget : *rule.budgetByWeekday) {
            seed = seed * 31 + std::hash<std::int64_t>{}(budget);
        }
    }
    return seed;
}
