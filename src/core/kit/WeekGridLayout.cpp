/*
 * Computes the week grid's geometry and texts without holding any state. Columns and blocks are
 * laid out from a width and a scale, and hit goes the other way, from a point to a column and then
 * a block. It measures blocks with the same function that lays them out, so a block is hit where
 * it is placed, minimum height included. A draft with no windows at all is treated throughout as
 * open all day.
 */
#include "core/kit/WeekGridLayout.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>

#include "foundation/Calendar.h"
#include "core/kit/DayBarLayout.h"
#include "core/model/Weekdays.h"
#include "core/policy/TimeFormat.h"

namespace kestrova::WeekGridLayout {

double hourLabelY(int hour, const WeekMetrics& metrics) {
    return metrics.hourHeight * hour - labelLift;
}

double hourLineY(int hour, const WeekMetrics& metrics) {
    return metrics.hourHeight * hour;
}

std::array<std::string, 8> hourLabels(const Calendar& calendar) {
    std::array<std::string, 8> texts;
    for (std::size_t i = 0; i < labelHours.size(); ++i) {
        texts[i] = TimeFormat::shortMinute(labelHours[i] * 60, calendar);
    }
    return texts;
}

std::array<Column, 7> columns(double width, int today, const Calendar& calendar) {
    const std::array<int, 7> days = Weekdays::ordered(calendar);
    // Six dividers stand between seven columns: a width of 706 leaves 700, so columns are 100 wide
    // and start at 0, 101, 202 and so on. A width too small for the dividers gives zero, not a
    // negative value.
    const double each = std::max(0.0, width - 6 * dividerWidth) / 7;
    std::array<Column, 7> result;
    for (std::size_t i = 0; i < days.size(); ++i) {
        result[i] = {days[i], double(i) * (each + dividerWidth), each, days[i] == today};
    }
    return result;
}

// Very short windows are drawn taller than their time. At 17 points an hour, 10 minutes would be
// under 3 points and is raised to 4. Two hours make 34 points, enough for the start label only;
// three hours make 51, enough for both.
Block block(const TimeWindow& span, const WeekMetrics& metrics) {
    const double height = std::max(metrics.y(span.endMinute - span.startMinute), minimumBlock);
    return {metrics.y(span.startMinute), height, height >= startLabelHeight,
            height >= endLabelHeight};
}

double edgeZone(double height) {
    // Taking no more than a third at either edge leaves a middle part that moves the block: 24
    // points give bands of 8, and from 27 up they stay at 9.
    return std::min(height / 3, edgeZoneLimit);
}

// Blocks too low for edge bands can only be moved. On one 34 points high, a press down to 9 takes
// the start, from 25 the end, and between them the whole block.
WindowGrab grab(double startY, double height) {
    if (height < startLabelHeight) {
        return WindowGrab::move;
    }
    const double zone = edgeZone(height);
    if (startY <= zone) {
        return WindowGrab::start;
    }
    return startY >= height - zone ? WindowGrab::end : WindowGrab::move;
}

bool wantsResizeCursor(bool isLive, double height, double y) {
    return isLive && height >= startLabelHeight && grab(y, height) != WindowGrab::move;
}

// Days stored with an empty list do not count, so a draft made up of such days has no windows.
bool hasWindows(const WeekDraft& week) {
    return std::any_of(week.spans.begin(), week.spans.end(),
                       [](const auto& day) { return !day.second.empty(); });
}

std::vector<TimeWindow> shown(const WeekDraft& week, int weekday) {
    if (!hasWindows(week)) {
        return {TimeWindow{0, 1440, Weekdays::everyDay}};
    }
    // Once some other day has windows, a day without them is empty and not open all day.
    auto day = week.spans.find(weekday);
    return day == week.spans.end() ? std::vector<TimeWindow>{} : day->second;
}

std::string accessibilityValue(const WeekDraft& week, int weekday, const Calendar& calendar) {
    if (!hasWindows(week)) {
        return "All day";
    }
    // A day without windows reads as the day bar reads it.
    return DayBarLayout::accessibilityValue(shown(week, weekday), calendar);
}

DayHeader dayHeader(const WeekDraft& week, int weekday, int today, const Calendar& calendar) {
    const std::string shortName = TimeFormat::weekdaySymbol(weekday, true, calendar);
    // Capitals by the locale's own rules.
    icu::UnicodeString upper = icu::UnicodeString::fromUTF8(shortName);
    // The locale matters for letters such as the Turkish i, whose capital keeps its dot.
    upper.toUpper(icu::Locale(calendar.localeIdentifier().c_str()));
    DayHeader header;
    upper.toUTF8String(header.label);
    header.name = TimeFormat::weekdaySymbol(weekday, false, calendar);
    header.hours = accessibilityValue(week, weekday, calendar);
    header.isToday = weekday == today;
    return header;
}

Hit hit(double x, double y, const std::array<Column, 7>& layout,
        const std::array<std::vector<TimeWindow>, 7>& spans, const WeekMetrics& metrics) {
    // Written as a negated range so that a coordinate that is not a number is rejected too. The
    // bottom edge still belongs to the day.
    if (!(y >= 0 && y <= metrics.dayHeight())) {
        return {};
    }
    for (std::size_t c = 0; c < layout.size(); ++c) {
        const Column& column = layout[c];
        // The right edge is excluded, so a point on a divider belongs to no column and ends as no
        // hit.
        if (!(x >= column.x && x < column.x + column.width)) {
            continue;
        }
        // A strip of two points along either side of a column counts as empty even next to a
        // block.
        const bool besideBlocks =
            x < column.x + blockInset || x >= column.x + column.width - blockInset;
        for (std::size_t i = 0; i < spans[c].size() && !besideBlocks; ++i) {
            const Block shape = block(spans[c][i], metrics);
            // Both edges count as inside, so where blocks touch or overlap, the earlier one in the
            // list is taken.
            if (y >= shape.top && y <= shape.top + shape.height) {
                const double startY = y - shape.top;
                return {Hit::Kind::block,           column.weekday, int(i),
                        grab(startY, shape.height), startY,         0};
            }
        }
        const std::int64_t minute = std::clamp<std::int64_t>(minutes(y, metrics), 0, 1440);
        return {Hit::Kind::empty, column.weekday, -1, WindowGrab::move, 0, minute};
    }
    return {};
}

std::int64_t minutes(double points, const WeekMetrics& metrics) {
    // Inverse of the metrics' y, up to rounding, and it needs an hour height other than zero. Drag
    // distances pass through as well, so the result may be negative or exceed a day.
    return std::llround(points / metrics.hourHeight * 60);
}

}  // namespace kestrova::WeekGridLayout
