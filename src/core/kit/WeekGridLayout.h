#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/TimeWindow.h"
#include "core/model/WeekDraft.h"

namespace kestrova {

class Calendar;

// The grid's scale: points per hour of the day, and the width of the hour-label column.
struct WeekMetrics {
    double hourHeight = 17;
    double gutter = 44;

    double dayHeight() const { return 24 * hourHeight; }
    double y(std::int64_t minute) const { return double(minute) / 60 * hourHeight; }

    friend bool operator==(const WeekMetrics&, const WeekMetrics&) = default;
};

// Where the week grid draws its hours, columns and window blocks, and what a point
// inside its body falls on. The body's origin is the top-left of the first column, at 0:00.
namespace WeekGridLayout {

inline constexpr double spacing = 8;  // header row to body row
inline constexpr double headerMinimumHeight = 26;
inline constexpr double dividerWidth = 1;
inline constexpr double lineHeight = 1;
inline constexpr double labelInset = 8;  // gutter width less the hour label's width
inline constexpr double labelLift = 5;
inline constexpr double minimumBlock = 4;
inline constexpr double startLabelHeight = 24;  // also the least height that resizes
inline constexpr double endLabelHeight = 48;
inline constexpr double edgeZoneLimit = 9;
inline constexpr double blockInset = 2;  // clear of the column dividers
inline constexpr double todayOpacity = 0.07;
inline constexpr std::array<int, 8> labelHours{0, 3, 6, 9, 12, 15, 18, 21};
inline constexpr std::array<int, 9> lineHours{0, 3, 6, 9, 12, 15, 18, 21, 24};

// Top of an hour label, and of an hour line, in the body.
double hourLabelY(int hour, const WeekMetrics& metrics);
double hourLineY(int hour, const WeekMetrics& metrics);
std::array<std::string, 8> hourLabels(const Calendar& calendar);

struct Column {
    int weekday = 0;
    double x = 0;
    double width = 0;
    bool isToday = false;
    friend bool operator==(const Column&, const Column&) = default;
};

// Seven columns of equal width in the calendar's week order, a divider before every
// column but the first; `width` is the body's width right of the gutter.
std::array<Column, 7> columns(double width, int today, const Calendar& calendar);

struct Block {
    double top = 0;
    double height = 0;
    bool showsStart = false;
    bool showsEnd = false;
    friend bool operator==(const Block&, const Block&) = default;
};

Block block(const TimeWindow& span, const WeekMetrics& metrics);

// The band at a block's top and bottom edge that stretches it rather than moving it.
double edgeZone(double height);

enum class WindowGrab { move, start, end };
// What a press `startY` points below a block's top grabs.
WindowGrab grab(double startY, double height);
// Whether the pointer at `y` inside a block asks for the up-down resize cursor.
bool wantsResizeCursor(bool isLive, double height, double y);

bool hasWindows(const WeekDraft& week);
// The windows a column draws when no drag is in progress: a draft without windows is
// open all day.
std::vector<TimeWindow> shown(const WeekDraft& week, int weekday);
// The day's spoken summary, always from the draft.
std::string accessibilityValue(const WeekDraft& week, int weekday, const Calendar& calendar);

// The texts of one day's header cell.
struct DayHeader {
    std::string label;  // the short standalone name in capitals, as shown
    std::string name;   // the full standalone name, spoken
    std::string hours;  // the day's spoken summary
    bool isToday = false;
    friend bool operator==(const DayHeader&, const DayHeader&) = default;
};
DayHeader dayHeader(const WeekDraft& week, int weekday, int today, const Calendar& calendar);

// What a point in the body falls on.
struct Hit {
    enum class Kind { none, block, empty };
    Kind kind = Kind::none;
    int weekday = 0;
    int index = -1;  // the block's position in the column's list
    WindowGrab grab = WindowGrab::move;
    double startY = 0;        // offset of the point below the block's top
    std::int64_t minute = 0;  // on an empty spot: the minute clicked, within 0 ... 1440
    friend bool operator==(const Hit&, const Hit&) = default;
};

// `spans` holds what each column of `layout` draws, in the same order.
Hit hit(double x, double y, const std::array<Column, 7>& layout,
        const std::array<std::vector<TimeWindow>, 7>& spans, const WeekMetrics& metrics);

// Points to whole minutes, halves away from zero.
std::int64_t minutes(double points, const WeekMetrics& metrics);

}  // namespace WeekGridLayout

}  // namespace kestrova
