#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/model/TimeWindow.h"

namespace kestrova {

class Calendar;

// The allowed windows of one day as stretches on a bar that stands for midnight to
// midnight, with marks and labels at 6, 12 and 18 hours.
namespace DayBarLayout {

inline constexpr double barHeight = 26;
inline constexpr double labelHeight = 12;
inline constexpr double spacing = 4;  // bar to labels
inline constexpr double height = barHeight + spacing + labelHeight;
inline constexpr double trackRadius = 7;
inline constexpr double trackOpacity = 0.07;  // of white
inline constexpr double stretchRadius = 6;
inline constexpr double stretchOpacity = 0.92;
inline constexpr double minimumStretch = 2;
inline constexpr double markWidth = 1;
inline constexpr double labelSize = 9;
inline constexpr double labelMinimumScale = 0.7;
inline constexpr std::array<int, 3> markHours{6, 12, 18};

// The left edge of the mark, and the centre of the label, of an hour.
double hourX(int hour, double width);

struct Stretch {
    double x = 0;
    double width = 0;
    friend bool operator==(const Stretch&, const Stretch&) = default;
};

// One stretch per window in the order given (nothing merged or sorted), at least
// `minimumStretch` wide; a window running past midnight (end before start) is drawn
// as its evening and its morning piece.
std::vector<Stretch> stretches(const std::vector<TimeWindow>& spans, double width);

// The three hour labels, in the locale's 12- or 24-hour convention.
std::array<std::string, 3> labels(const Calendar& calendar);

// What assistive technologies read: "No windows", or every window's times.
std::string accessibilityValue(const std::vector<TimeWindow>& spans, const Calendar& calendar);

}  // namespace DayBarLayout

}  // namespace kestrova
