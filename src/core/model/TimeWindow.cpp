/*
 * Cuts, rejoins, merges, proposes and orders windows of minutes on weekdays. split() cuts an
 * overnight window at midnight and moves the morning piece to the following days; folded() undoes
 * this by pairing an evening piece with a morning piece whose days are one later. nextFree() marks
 * the taken minutes in a table with one flag per minute of the day, then scans it for a gap.
 */
#include "core/model/TimeWindow.h"

#include <algorithm>
#include <array>
#include <bit>
#include <iterator>
#include <tuple>

#include "foundation/Json.h"
#include "core/model/JsonForms.h"

namespace kestrova {

namespace {

constexpr std::int64_t minutesPerDay = 1440;
constexpr std::int64_t longestProposal = 60;

using Occupancy = std::array<bool, minutesPerDay>;

// Clips the window to the day so that the index stays inside the table. The end is excluded: 540
// to 600 marks minutes 540 through 599.
void mark(Occupancy& minutes, const TimeWindow& window) {
    const std::int64_t from = std::max<std::int64_t>(window.startMinute, 0);
    const std::int64_t to = std::min(window.endMinute, minutesPerDay);
    for (std::int64_t minute = from; minute < to; ++minute) {
        minutes[std::size_t(minute)] = true;
    }
}

// Finds the first gap of at least minimumLength from `from` on and returns up to 60 minutes of it.
// `from` must not be negative, as it becomes an index. With 0 to 600 and 610 to 700 taken, a scan
// from 0 passes over the 10-minute gap and proposes 700 to 760.
std::optional<TimeWindow> firstFreeRun(const Occupancy& occupied, std::int64_t from,
                                       Weekdays days) {
    std::int64_t start = from;
    while (start < minutesPerDay) {
        if (occupied[std::size_t(start)]) {
            ++start;
            continue;
        }
        std::int64_t run = 0;
        while (start + run < minutesPerDay && !occupied[std::size_t(start + run)] &&
               run < longestProposal) {
            ++run;
        }
        if (run >= TimeWindow::minimumLength) {
            return TimeWindow{start, start + run, days};
        }
        // A run this short ended at a taken minute or at the end of the day, so jumping past it
        // loses no candidate.
        start += run;
    }
    return std::nullopt;
}

// A window over the whole day is neither a morning nor an evening piece, so folded() leaves it
// alone.
bool isMorningPiece(const TimeWindow& window) {
    return window.startMinute == 0 && window.endMinute < minutesPerDay;
}

bool isEveningPiece(const TimeWindow& window) {
    return window.startMinute >= 1 && window.endMinute == minutesPerDay;
}

}  // namespace

std::string TimeWindow::id() const {
    return std::to_string(startMinute) + "-" + std::to_string(endMinute) + "-" +
           std::to_string(days.rawValue);
}

// 1320 to 360 becomes 1320 to 1440 on its own days and 0 to 360 on the next ones. An end of 0
// gives no morning piece, since that piece would be empty.
std::vector<TimeWindow> TimeWindow::split() const {
    if (endMinute >= startMinute) {
        return {*this};
    }
    std::vector<TimeWindow> pieces{{startMinute, minutesPerDay, days}};
    if (endMinute >= 1) {
        pieces.push_back({0, endMinute, days.shifted(1)});
    }
    return pieces;
}

std::vector<TimeWindow> TimeWindow::folded(const std::vector<TimeWindow>& windows) {
    std::vector<TimeWindow> sorted = windows;
    std::sort(sorted.begin(), sorted.end());
    std::vector<TimeWindow> mornings;
    std::copy_if(sorted.begin(), sorted.end(), std::back_inserter(mornings), isMorningPiece);

    std::vector<TimeWindow> result;
    for (const TimeWindow& window : sorted) {
        if (isMorningPiece(window)) {
            continue;
        }
        if (isEveningPiece(window)) {
            const Weekdays nextDays = window.days.shifted(1);
            auto morning = std::find_if(mornings.begin(), mornings.end(), [&](const auto& m) {
                // The morning must end before the evening starts, or the joined window would not
                // have its end below its start and would no longer read as overnight.
                return m.days == nextDays && m.endMinute < window.startMinute;
            });
            if (morning != mornings.end()) {
                result.push_back({window.startMinute, morning->endMinute, window.days});
                // Taken out so that a second evening piece cannot pair with the same morning.
                mornings.erase(morning);
                continue;
            }
        }
        result.push_back(window);
    }
    // Mornings without a partner are kept as they are, so the result may not be in order of start.
    result.insert(result.end(), mornings.begin(), mornings.end());
    return result;
}

std::vector<TimeWindow> TimeWindow::joined(const std::vector<TimeWindow>& windows) {
    std::vector<TimeWindow> sorted = windows;
    std::sort(sorted.begin(), sorted.end());
    std::vector<TimeWindow> result;
    for (const TimeWindow& window : sorted) {
        // Searches backwards because windows on other days may lie in between. Among those with
        // equal days, the latest result has the furthest end, so it alone can reach this window.
        // 540 to 600 and 600 to 660 become 540 to 660.
        auto last = std::find_if(result.rbegin(), result.rend(),
                                 [&](const auto& r) { return r.days == window.days; });
        if (last != result.rend() && last->endMinute >= window.startMinute) {
            // The earlier window may enclose this one: 540 to 720 followed by 600 to 660 must
            // still end at 720.
            last->endMinute = std::max(last->endMinute, window.endMinute);
        } else {
            result.push_back(window);
        }
    }
    return result;
}

// Looks first after the latest end among windows sharing a day with `days`, or from noon (720)
// when there are none, and then over the whole day. With 540 to 1020 taken, it proposes 1020 to
// 1080.
std::optional<TimeWindow> TimeWindow::nextFree(const std::vector<TimeWindow>& windows,
                                               Weekdays days) {
    Occupancy occupied{};
    std::optional<std::int64_t> latestEnd;
    for (const TimeWindow& window : windows) {
        if ((window.days & days).isEmpty()) {
            continue;
        }
        mark(occupied, window);
        latestEnd = std::max(latestEnd.value_or(window.endMinute), window.endMinute);
    }
    // A window ending before midnight of the previous day cannot start a scan below 0.
    const std::int64_t firstStart =
        latestEnd ? std::clamp<std::int64_t>(*latestEnd, 0, minutesPerDay) : 720;
    if (auto proposal = firstFreeRun(occupied, firstStart, days)) {
        return proposal;
    }
    return firstFreeRun(occupied, 0, days);
}

std::vector<TimeWindow> TimeWindow::grouped(std::vector<TimeWindow> windows,
                                            const Calendar& calendar) {
    // The negated bit count puts larger sets of days first among those with the same first
    // position. The raw value comes before the minutes so that windows with identical days stay
    // together.
    auto key = [&](const TimeWindow& window) {
        return std::tuple(window.days.firstPosition(calendar),
                          -std::popcount(unsigned(window.days.rawValue)), window.days.rawValue,
                          window.startMinute, window.endMinute);
    };
    std::sort(windows.begin(), windows.end(),
              [&](const TimeWindow& a, const TimeWindow& b) { return key(a) < key(b); });
    return windows;
}

TimeWindow TimeWindow::fromJson(const JsonReader& reader) {
    JsonForms::expectObject(reader);
    TimeWindow window;
    window.startMinute = reader.required("startMinute").integer();
    window.endMinute = reader.required("endMinute").integer();
    // A window stored without "days" keeps the default, every day.
    if (auto days = reader.optional("days")) {
        window.days = Weekdays::fromJson(*days);
    }
    return window;
}

OrderedJson TimeWindow::toJson() const {
    JsonForms::ObjectWriter json(3);
    json.add("startMinute", startMinute);
    json.add("endMinute", endMinute);
    json.add("days", days.toJson());
    return json.done();
}

}  // namespace kestrova

std::size_t std::hash<kestrova::TimeWindow>::operator()(
    const kestrova::TimeWindow& window) const noexcept {
    std::size_t seed = std::hash<std::int64_t>{}(window.startMinute);
    seed = seed * 31 + std::hash<std::int64_t>{}(window.endMinute);
    return seed * 31 + window.days.rawValue;
}
