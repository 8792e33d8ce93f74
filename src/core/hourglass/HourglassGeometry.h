#pragma once

#include <vector>

namespace kestrova {

// A point and a rectangle of the figure's own numeric model, free of any
// drawing library, so every number of it can be checked without a display.
struct FigurePoint {
    double x = 0;
    double y = 0;

    friend bool operator==(const FigurePoint&, const FigurePoint&) = default;
};

struct FigureRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
};

// Scale then offset that centre the 120 x 160 design box in a rectangle at the
// largest size that fits.
struct FigurePlacement {
    double scale = 0;
    double dx = 0;
    double dy = 0;

    FigurePoint map(FigurePoint p) const { return {dx + p.x * scale, dy + p.y * scale}; }
};

// The hourglass in design units: a 120 x 160 box, y growing downwards, the
// glass symmetric about x 60 and y 80. The sand is conserved: a full upper bulb
// holds as much area as a full pile.
namespace HourglassGeometry {

inline constexpr double designWidth = 120;
inline constexpr double designHeight = 160;

// Inside half-width of the glass at height y (finite); 37 in the bulbs, 7 in the neck.
double halfWidth(double y);
// Half-width of the upper bulb's draining funnel, which narrows below y 76.
double funnelHalfWidth(double y);

// Height of the pile's peak for a fill level (0 ... 1; NaN counts as 1).
double peak(double level);
// Height of the upper sand's edge at the walls for a fill level.
double topEdge(double level);

// Closed outlines, as point lists; empty when there is nothing to draw.
std::vector<FigurePoint> pile(double peak);
std::vector<FigurePoint> topSand(double edge);
// Lowest point of the upper sand's surface, where the stream leaves it.
FigurePoint funnelBottom(double edge);

// The amount of sand in the figure: the area of a full pile.
double charge();

// Shoelace area; fewer than three points have none.
double area(const std::vector<FigurePoint>& polygon);

FigurePlacement fit(FigureRect rect);

}  // namespace HourglassGeometry

}  // namespace kestrova
