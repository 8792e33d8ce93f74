/*
 * Sums, ranks and charts the seconds recorded per day and target, and converts the record to and
 * from JSON. Seconds are added first and cut to whole minutes last, so part minutes from several
 * days or targets combine. Some queries read whatever days are stored, others ask the calendar for
 * the key of each day back from a moment. The first kind goes on counting old days until prune()
 * has dropped them.
 */
#include "core/policy/UsageHistory.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "foundation/Calendar.h"
#include "core/model/Saturating.h"

namespace kestrova {

namespace {

double daySeconds(const std::map<Uuid, double>& day) {
    double sum = 0;
    for (const auto& [id, seconds] : day)
        sum += seconds;
    return sum;
}

// Floors, so a started minute doesn't count: 119 seconds give 1, 59 give 0.
std::int64_t wholeMinutes(double seconds) {
    return Saturating::roundedInteger(std::floor(seconds / 60));
}

// JSON has no form for a non-finite number: written, it would read back as null.
double storable(double seconds) {
    return std::isfinite(seconds) ? seconds : 0;
}

}  // namespace

// The map is ordered by key, so the days to drop are a run at its start. With `on` at the 20th the
// cutoff is the 7th, and lower_bound leaves the cutoff day itself in place. This needs day keys
// whose text order is their date order.
void UsageHistory::prune(Date on, const Calendar& calendar) {
    const std::string cutoff = calendar.dayKey(calendar.addingDays(-(keptDays - 1), on));
    days.erase(days.begin(), days.lower_bound(cutoff));
}

std::vector<UsageHistory::Total> UsageHistory::totals(const std::vector<Uuid>& targetIDs) const {
    std::vector<Total> list;
    // An identifier passed twice is listed twice.
    for (const Uuid& id : targetIDs) {
        double seconds = 0;
        for (const auto& [key, day] : days) {
            if (auto found = day.find(id); found != day.end())
                seconds += found->second;
        }
        // Tested on the sum over days: 40 seconds on each of two days make 80, listed as 1 minute.
        // It also keeps the divisor below at 1 or more.
        if (const std::int64_t minutes = wholeMinutes(seconds); minutes >= 1) {
            list.push_back({id, minutes, 0});
        }
    }
    // The tie-break makes the order independent of the order of `targetIDs`.
    std::ranges::stable_sort(list, [](const Total& a, const Total& b) {
        if (a.minutes != b.minutes)
            return a.minutes > b.minutes;
        return a.targetID.text() > b.targetID.text();
    });
    if (!list.empty()) {
        // The sort put the largest first, so minutes of 60, 30 and 15 get fractions 1, 0.5 and
        // 0.25.
        const double largest = double(list.front().minutes);
        for (Total& total : list)
            total.fraction = double(total.minutes) / largest;
    }
    return list;
}

std::vector<UsageHistory::DayBar> UsageHistory::bars(Date upTo, const Calendar& calendar) const {
    const Date today = calendar.startOfDay(upTo);
    std::vector<DayBar> list;
    // Counts down from 13 to 0, which puts the oldest day first. A day without a record still gets
    // a bar, with 0 minutes.
    for (int offset = keptDays - 1; offset >= 0; --offset) {
        const Date day = calendar.addingDays(-offset, today);
        const std::string key = calendar.dayKey(day);
        const auto found = days.find(key);
        const double seconds = found == days.end() ? 0 : daySeconds(found->second);
        list.push_back({key, calendar.weekday(day), wholeMinutes(seconds), 0, offset == 0});
    }
    const auto largest =
        std::ranges::max_element(list, {}, [](const DayBar& bar) { return bar.minutes; });
    // The list always has keptDays entries, so max_element finds one to dereference. When every
    // bar is 0 the fractions stay 0 and nothing is divided by zero.
    if (largest->minutes > 0) {
        const double most = double(largest->minutes);
        for (DayBar& bar : list)
            bar.fraction = double(bar.minutes) / most;
    }
    return list;
}

std::int64_t UsageHistory::totalMinutes() const {
    double seconds = 0;
    for (const auto& [key, day] : days)
        seconds += daySeconds(day);
    // Floored once over everything, so this can exceed the sum of the minutes in totals(): three
    // targets of 40 seconds give 2 here and none there.
    return wholeMinutes(seconds);
}

std::int64_t UsageHistory::recordedDays() const {
    // A day can be stored with no targets, since decode() keeps an empty object as a day; such
    // days are skipped.
    return std::ranges::count_if(days, [](const auto& day) { return !day.second.empty(); });
}

std::int64_t UsageHistory::spannedDays(Date upTo, const Calendar& calendar) const {
    const auto oldest =
        std::ranges::find_if(days, [](const auto& day) { return !day.second.empty(); });
    if (oldest == days.end())
        return 0;
    // Walk back by calendar days, so a day of 23 or 25 hours still counts once.
    const Date today = calendar.startOfDay(upTo);
    // Starts at 1 for the moment's own day. With the oldest entry on the 10th and today the 12th,
    // the 11th and 10th pass and the 9th stops the walk, giving 3. An oldest key later than today
    // also gives 1.
    std::int64_t n = 1;
    while (n < keptDays && calendar.dayKey(calendar.addingDays(-int(n), today)) >= oldest->first)
        ++n;
    return n;
}

std::string UsageHistory::rangeLine(Date upTo, const Calendar& calendar) const {
    const std::int64_t n = spannedDays(upTo, calendar);
    if (n == 0)
        return "Nothing measured yet.";
    if (n == 1)
        return "Today, on this computer.";
    return "The last " + std::to_string(n) + " days, on this computer.";
}

std::int64_t UsageHistory::minutes(int overLast, Date upTo, const Calendar& calendar) const {
    if (overLast < 1)
        return 0;
    const Date today = calendar.startOfDay(upTo);
    double seconds = 0;
    for (int i = 0; i < overLast; ++i) {
        const auto found = days.find(calendar.dayKey(calendar.addingDays(-i, today)));
        if (found != days.end())
            seconds += daySeconds(found->second);
    }
    return wholeMinutes(seconds);
}

UsageHistory UsageHistory::decode(const Bytes& data) {
    const auto json = nlohmann::json::parse(data.begin(), data.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return {};
    const auto found = json.find("days");
    if (found == json.end() || !found->is_object())
        return {};
    UsageHistory history;
    for (const auto& [key, day] : found->items()) {
        if (!day.is_object())
            return {};
        // Creates the day even if its object is empty, so it survives being read and written
        // again.
        auto& targets = history.days[key];
        for (const auto& [idText, seconds] : day.items()) {
            const auto id = Uuid::parse(idText);
            // Null is how a non-finite count was once written; it counts nothing.
            if (!id || !(seconds.is_number() || seconds.is_null()))
                return {};
            targets[*id] = seconds.is_null() ? 0 : seconds.get<double>();
        }
    }
    return history;
}

Bytes UsageHistory::encode() const {
    nlohmann::ordered_json daysJson = nlohmann::ordered_json::object();
    for (const auto& [key, day] : days) {
        nlohmann::ordered_json targets = nlohmann::ordered_json::object();
        for (const auto& [id, seconds] : day)
            targets[id.text()] = storable(seconds);
        daysJson[key] = std::move(targets);
    }
    const std::string text = nlohmann::ordered_json{{"days", std::move(daysJson)}}.dump();
    return Bytes(text.begin(), text.end());
}

}  // namespace kestrova
