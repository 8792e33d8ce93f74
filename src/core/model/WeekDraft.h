#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "core/model/TimeWindow.h"
#include "core/model/Weekdays.h"

namespace kestrova {

// A rule's windows spread out into one list of spans per weekday, for the week editor.
// Each day's spans carry every day (127) as their own days, and are kept sorted and
// merged; the static operations work on one day's list on the 15-minute grid.
struct WeekDraft {
    static constexpr std::int64_t step = 15;

    std::map<int, std::vector<TimeWindow>> spans;  // weekday 1 = Sunday ... 7 = Saturday

    WeekDraft() = default;
    explicit WeekDraft(const std::vector<TimeWindow>& windows);

    // Folded back: identical spans on several days become one window on those days.
    std::vector<TimeWindow> windows() const;

    void set(const std::vector<TimeWindow>& windows, int weekday);
    // Adds the source day's spans to each other day in `days`; never changes the source.
    void apply(int source, Weekdays days);

    // The nearest grid minute within 0 ... 1440.
    static std::int64_t snapped(std::int64_t minute);
    // Span `index` keeps its length and moves as near `minute` as its neighbours allow.
    static std::vector<TimeWindow> moved(std::vector<TimeWindow> spans, std::int64_t index,
                                         std::int64_t minute);
    static std::vector<TimeWindow> resizedStart(std::vector<TimeWindow> spans, std::int64_t index,
                                                std::int64_t minute);
    static std::vector<TimeWindow> resizedEnd(std::vector<TimeWindow> spans, std::int64_t index,
                                              std::int64_t minute);
    // A new span around `minute` in the free gap there; none without 15 free minutes.
    static std::optional<std::vector<TimeWindow>> added(std::vector<TimeWindow> spans,
                                                        std::int64_t minute, std::int64_t length);

    friend bool operator==(const WeekDraft&, const WeekDraft&) = default;
};

}  // namespace kestrova
