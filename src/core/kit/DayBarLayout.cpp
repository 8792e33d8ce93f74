/*
 * Lays the day's windows out along a bar by scaling minutes to its width, and words the same
 * windows for assistive technologies. Drawing splits a window that passes midnight, while the
 * spoken text keeps it whole.
 */
#include "core/kit/DayBarLayout.h"

#include <algorithm>

#include "core/policy/TimeFormat.h"

namespace kestrova::DayBarLayout {

namespace {

constexpr double minutesPerDay = 1440;

double minuteX(std::int64_t minute, double width) {
    return width * std::clamp(double(minute), 0.0, minutesPerDay) / minutesPerDay;
}

Stretch stretch(std::int64_t start, std::int64_t end, double width) {
    const double x = minuteX(start, width);
    // On a bar 288 wide, 5 minutes would be 1 wide and is widened to 2 so that it stays visible.
    return {x, std::max(minuteX(end, width) - x, minimumStretch)};
}

}  // namespace

double hourX(int hour, double width) {
    return width * hour / 24;
}

std::vector<Stretch> stretches(const std::vector<TimeWindow>& spans, double width) {
    std::vector<Stretch> result;
    for (const TimeWindow& span : spans) {
        // For 22:00 to 06:00 on a bar 240 wide, the evening piece starts at 220 and is 20 wide,
        // the morning piece starts at 0 and is 60 wide. One window can therefore yield two
        // stretches.
        if (span.endMinute < span.startMinute) {
            result.push_back(stretch(span.startMinute, std::int64_t(minutesPerDay), width));
            result.push_back(stretch(0, span.endMinute, width));
        } else {
            result.push_back(stretch(span.startMinute, span.endMinute, width));
        }
    }
    return result;
}

std::array<std::string, 3> labels(const Calendar& calendar) {
    std::array<std::string, 3> texts;
    // The array of texts has a fixed size of three, so markHours must not grow without it.
    for (std::size_t i = 0; i < markHours.size(); ++i) {
        texts[i] = TimeFormat::shortMinute(markHours[i] * 60, calendar);
    }
    return texts;
}

std::string accessibilityValue(const std::vector<TimeWindow>& spans, const Calendar& calendar) {
    if (spans.empty()) {
        return "No windows";
    }
    std::string text;
    for (const TimeWindow& span : spans) {
        if (!text.empty()) {
            text += ", ";
        }
        text += TimeFormat::minute(span.startMinute, calendar) + "\u2013" +
                TimeFormat::minute(span.endMinute, calendar);
    }
    return text;
}

}  // namespace kestrova::DayBarLayout
