#pragma once

#include <optional>
#include <vector>

#include "core/hourglass/HourglassGeometry.h"

namespace kestrova {

// The one-line row of tiny hourglasses that pages the hero: when the row is too wide
// it first closes the gaps, then shrinks the glasses.
namespace IndicatorStrip {

inline constexpr double slotWidth = 19;
inline constexpr double slotHeight = 23;
inline constexpr double naturalGap = 9;
inline constexpr double topInset = 2;
inline constexpr double bottomInset = 6;
// Glass height over slot height, featured and not.
inline constexpr double featuredScale = 20.25 / 23;
inline constexpr double restingScale = 15.0 / 23;
inline constexpr double restingOpacity = 0.5;

struct Fit {
    double slotWidth = 0;
    double slotHeight = 0;
    double gap = 0;
    double width = 0;  // of the whole row

    friend bool operator==(const Fit&, const Fit&) = default;
};

// The row of `count` slots in an available width; none (or a width that is not a
// finite number) means unbounded.
Fit fit(int count, std::optional<double> width);

struct Size {
    double width = 0;
    double height = 0;
};
// The strip takes all of a finite width offered and is one slot tall.
Size sizeThatFits(int count, std::optional<double> proposedWidth);

// The slots of `count` children, the row centred in `bounds`.
std::vector<FigureRect> place(int count, const FigureRect& bounds);

// The glass drawn in a slot: the figure's 3:4 frame at the slot's leading edge,
// scaled about its centre; `featured` runs from 0 (resting) to 1 (featured) so a
// change can be animated.
FigureRect glass(const FigureRect& slot, double featured);
double opacity(double featured);

}  // namespace IndicatorStrip

}  // namespace kestrova
