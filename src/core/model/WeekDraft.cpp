/*
 * Spreads a rule's windows over the seven weekdays for editing and folds them back afterwards. The
 * constructor unfolds them, set and apply change a day's list, and windows() regroups equal spans.
 * The static functions edit one day's list by value, so a draft changes only when the result is
 * passed to set. Moving and resizing expect that list sorted, because their limits come from the
 * entries beside the index.
 */
#include "core/model/WeekDraft.h"

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

// Gives all spans the same days, so that windows() can match spans of different weekdays by their
// minutes alone.
std::vector<TimeWindow> dayless(std::vector<TimeWindow> windows) {
    for (TimeWindow& window : windows) {
        window.days = Weekdays::everyDay;
    }
    return windows;
}

bool validIndex(const std::vector<TimeWindow>& spans, std::int64_t index) {
    return index >= 0 && index < std::int64_t(spans.size());
}

std::int64_t endBefore(const std::vector<TimeWindow>& spans, std::size_t index) {
    return index > 0 ? spans[index - 1].endMinute : 0;
}

std::int64_t startAfter(const std::vector<TimeWindow>& spans, std::size_t index) {
    return index + 1 < spans.size() ? spans[index + 1].startMinute : 1440;
}

}  // namespace

WeekDraft::WeekDraft(const std::vector<TimeWindow>& windows) {
    for (int weekday = 1; weekday <= 7; ++weekday) {
        std::vector<TimeWindow> day;
        for (const TimeWindow& window : windows) {
            if (window.days.contains(std::int64_t(weekday))) {
                day.push_back(TimeWindow{window.startMinute, window.endMinute, Weekdays::everyDay});
            }
        }
        spans[weekday] = TimeWindow::joined(day);
    }
}

// The span is the map key and its days grow from the empty set. With 540-600 on weekdays 2 and 3,
// the key is found twice and gathers 2 | 4 = 6, giving one window.
std::vector<TimeWindow> WeekDraft::windows() const {
    std::map<TimeWindow, Weekdays> daysBySpan;
    for (int weekday = 1; weekday <= 7; ++weekday) {
        auto day = spans.find(weekday);
        if (day == spans.end()) {
            continue;
        }
        for (const TimeWindow& span : day->second) {
            daysBySpan[span].insert(Weekdays::weekday(weekday));
        }
    }
    std::vector<TimeWindow> result;
    for (const auto& [span, days] : daysBySpan) {
        result.push_back(TimeWindow{span.startMinute, span.endMinute, days});
    }
    std::sort(result.begin(), result.end());
    return result;
}

void WeekDraft::set(const std::vector<TimeWindow>& windows, int weekday) {
    spans[weekday] = TimeWindow::joined(dayless(windows));
}

void WeekDraft::apply(int source, Weekdays days) {
    // A source day with no entry yet reads as an empty list, so the other days gain nothing.
    const std::vector<TimeWindow> copied = spans[source];
    for (int weekday = 1; weekday <= 7; ++weekday) {
        if (weekday == source || !days.contains(std::int64_t(weekday))) {
            continue;
        }
        std::vector<TimeWindow> merged = spans[weekday];
        merged.insert(merged.end(), copied.begin(), copied.end());
        spans[weekday] = TimeWindow::joined(merged);
    }
}

std::int64_t WeekDraft::snapped(std::int64_t minute) {
    // With a step of 15, minute 22 gives 1 * 15 = 15 and minute 23 gives 2 * 15 = 30.
    const std::int64_t grid = std::llround(double(minute) / double(step)) * step;
    return std::clamp<std::int64_t>(grid, 0, 1440);
}

std::vector<TimeWindow> WeekDraft::moved(std::vector<TimeWindow> spans, std::int64_t index,
                                         std::int64_t minute) {
    if (!validIndex(spans, index)) {
        return spans;
    }
    const std::size_t i = std::size_t(index);
    const std::int64_t floor = endBefore(spans, i);
    const std::int64_t ceiling = startAfter(spans, i);
    const std::int64_t length = spans[i].endMinute - spans[i].startMinute;
    std::int64_t start = std::max(snapped(minute), floor);
    // The latest start still leaves room for the whole length. A 60-minute span between 600 and
    // 720, moved to 700, snaps to 705 and is held at 660. The inner max keeps the start from
    // dropping below floor.
    start = std::min(start, std::max(floor, ceiling - length));
    spans[i] = TimeWindow{start, start + length, Weekdays::everyDay};
    return spans;
}

std::vector<TimeWindow> WeekDraft::resizedStart(std::vector<TimeWindow> spans, std::int64_t index,
                                                std::int64_t minute) {
    if (!validIndex(spans, index)) {
        return spans;
    }
    const std::size_t i = std::size_t(index);
    std::int64_t start = std::max(snapped(minute), endBefore(spans, i));
    // Applied last, so at least one step of length remains: 540-600 with its start dragged to 596
    // becomes 585-600.
    start = std::min(start, spans[i].endMinute - step);
    spans[i] = TimeWindow{start, spans[i].endMinute, Weekdays::everyDay};
    return spans;
}

std::vector<TimeWindow> WeekDraft::resizedEnd(std::vector<TimeWindow> spans, std::int64_t index,
                                              std::int64_t minute) {
    if (!validIndex(spans, index)) {
        return spans;
    }
    const std::size_t i = std::size_t(index);
    std::int64_t end = std::min(snapped(minute), startAfter(spans, i));
    // The same minimum from the other side: 540-600 with its end dragged to 500 becomes 540-555.
    end = std::max(end, spans[i].startMinute + step);
    spans[i] = TimeWindow{spans[i].startMinute, end, Weekdays::everyDay};
    return spans;
}

std::optional<std::vector<TimeWindow>> WeekDraft::added(std::vector<TimeWindow> spans,
                                                        std::int64_t minute, std::int64_t length) {
    if (minute >= 1440) {
        return std::nullopt;
    }
    std::int64_t gapStart = 0;
    std::int64_t gapEnd = 1440;
    for (const TimeWindow& span : spans) {
        // The end minute is free, so a span may be added exactly where another one stops.
        if (span.startMinute <= minute && minute < span.endMinute) {
            return std::nullopt;
        }
        if (span.endMinute <= minute) {
            gapStart = std::max(gapStart, span.endMinute);
        }
        if (span.startMinute > minute) {
            gapEnd = std::min(gapEnd, span.startMinute);
        }
    }
    const std::int64_t gap = gapEnd - gapStart;
    if (gap < step) {
        return std::nullopt;
    }
    const std::int64_t size = length <= step ? step : std::min(length, gap);
    // Centres the span on the minute, then pushes it into the gap. For minute 610 and length 60 in
    // the gap 600-660, 580 snaps to 585 and is raised to 600.
    std::int64_t start = std::max(snapped(minute - size / 2), gapStart);
    start = std::min(start, gapEnd - size);
    spans.push_back(TimeWindow{start, start + size, Weekdays::everyDay});
    std::sort(spans.begin(), spans.end());
    return spans;
}

}  // namespace kestrova
