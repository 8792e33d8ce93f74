/*
 * Works out the shapes of an hourglass: the glass wall, the polygons of the upper sand and the
 * pile, and the height at which each holds a given area. peak and topEdge run backwards from level
 * to height: they scale the level by charge and search a table made by measuring topSand or pile
 * at quarter-unit steps. Both outlines take their widths from a sampled wall. These tables are
 * built on first use and stay constant afterwards.
 */
#include "core/hourglass/HourglassGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace kestrova::HourglassGeometry {

namespace {

using Table = std::vector<std::pair<double, double>>;  // (height, area), areas falling

// Cubic Bezier value in one coordinate: a at t 0, d at t 1, with b and c pulling the curve between
// them.
double cubic(double t, double a, double b, double c, double d) {
    const double u = 1 - t;
    return u * u * u * a + 3 * t * u * u * b + 3 * t * t * u * c + t * t * t * d;
}

struct Curve {
    std::array<double, 4> x;
    std::array<double, 4> y;

    // Finds t by bisection, which needs y to rise with t. After 28 halvings t is known to better
    // than one part in a hundred million, and x follows from it.
    double xAtHeight(double height) const {
        double lo = 0;
        double hi = 1;
        for (int step = 0; step < 28; ++step) {
            const double mid = (lo + hi) / 2;
            if (cubic(mid, y[0], y[1], y[2], y[3]) < height) {
                lo = mid;
            } else {
                hi = mid;
            }
        }
        const double t = (lo + hi) / 2;
        return cubic(t, x[0], x[1], x[2], x[3]);
    }
};

constexpr Curve upperCurve{{98, 98, 80, 68}, {32, 52, 64, 76}};
// The upper curve mirrored about y 80 (32 becomes 128, 76 becomes 84), with its points reversed so
// that y still rises with t, as xAtHeight requires.
constexpr Curve lowerCurve{{68, 80, 98, 98}, {84, 96, 108, 128}};

double rightWall(double y) {
    if (std::isnan(y) || y < 32) {
        return 98;
    }
    if (y < 76) {
        return upperCurve.xAtHeight(y);
    }
    if (y <= 84) {
        return 68;
    }
    if (y < 128) {
        return lowerCurve.xAtHeight(y);
    }
    return 98;
}

// Quarter-unit samples from y 12 to y 148: 136 * 4 + 1. halfWidth relies on the same start, end
// and step.
constexpr int wallCount = 545;

const std::array<double, wallCount>& wall() {
    static const std::array<double, wallCount> table = [] {
        std::array<double, wallCount> samples{};
        for (int i = 0; i < wallCount; ++i) {
            // Distance from the centre line at x 60, less 1 for the inside: 98 gives 37 and 68
            // gives 7.
            samples[size_t(i)] = rightWall(12 + 0.25 * i) - 60 - 1;
        }
        return samples;
    }();
    return table;
}

// a + i*step from a while not past b, each value computed from a directly.
template <typename Visit>
void through(double from, double to, double step, Visit visit) {
    for (int i = 0;; ++i) {
        const double value = from + i * step;
        if (value > to) {
            return;
        }
        visit(value);
    }
}

Table buildTable(double from, double to, std::vector<FigurePoint> (*outline)(double)) {
    Table table;
    through(from, to, 0.25, [&](double h) { table.emplace_back(h, area(outline(h))); });
    return table;
}

const Table& topTable() {
    static const Table table = buildTable(16, 81, &topSand);
    return table;
}

const Table& pileTable() {
    static const Table table = buildTable(84, 144, &pile);
    return table;
}

// Height at which the table's area equals `wanted`, held to the end heights outside its range. The
// search keeps area[lo] above `wanted` and area[hi] at or below it, so it depends on areas that
// fall. Between (100, 500) and (100.25, 480), an area of 485 gives 100 + 15 * 0.25 / 20 =
// 100.1875.
double invert(const Table& table, double wanted) {
    if (table.empty()) {
        return 0;
    }
    if (wanted >= table.front().second) {
        return table.front().first;
    }
    if (wanted <= table.back().second) {
        return table.back().first;
    }
    size_t lo = 0;
    size_t hi = table.size() - 1;
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        if (wanted < table[mid].second) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    const auto [h0, a0] = table[lo];
    const auto [h1, a1] = table[hi];
    if (a0 == a1) {
        return h0;
    }
    return h0 + (a0 - wanted) * (h1 - h0) / (a0 - a1);
}

double clampedLevel(double level) {
    return std::isnan(level) ? 1 : std::clamp(level, 0.0, 1.0);
}

// Depth of the hollow in the sand's middle. Edge 30 and width 37 give 13.32; close to the outlet
// the second bound takes over and keeps the lowest point above y 81.
double surfaceDip(double edge, double width) {
    return std::min(0.36 * width, 0.8 * (81 - edge));
}

}  // namespace

double halfWidth(double y) {
    const auto& samples = wall();
    // Turns y into a fractional sample index, held at both ends: y 76.1 gives 256.4, a blend of
    // samples 256 and 257 with weight 0.4 on the latter.
    const double i = y <= 12 ? 0 : (std::min(y, 148.0) - 12) * 4;
    const auto n = static_cast<size_t>(i);
    if (n >= samples.size() - 1) {
        return samples.back();
    }
    return samples[n] + (i - double(n)) * (samples[n + 1] - samples[n]);
}

double funnelHalfWidth(double y) {
    if (y > 76) {
        // Falls from 1 at y 76 to 0 at y 81, so the funnel joins the glass without a step and ends
        // 1.5 wide on each side, matching the outline's end points 58.5 and 61.5.
        const double closing = 1 - std::min((y - 76) / 5, 1.0);
        return (halfWidth(76) - 1.5) * std::pow(closing, 1.6) + 1.5;
    }
    return halfWidth(y);
}

double peak(double level) {
    return invert(pileTable(), clampedLevel(level) * charge());
}

double topEdge(double level) {
    return invert(topTable(), clampedLevel(level) * charge());
}

// Traces one loop: up the left wall from the outlet, across the hollowed surface, and down the
// right wall.
std::vector<FigurePoint> topSand(double edge) {
    const double e = std::clamp(edge, 16.0, 81.0);
    // Written as a negation so that a NaN edge also yields no outline.
    if (!(e < 80.95)) {
        return {};
    }
    const double w = funnelHalfWidth(e);
    const double dip = surfaceDip(e, w);
    std::vector<FigurePoint> points{{58.5, 81}};
    if (e < 80.5) {
        for (int k = 0;; ++k) {
            const double y = 80.5 - 0.5 * k;
            if (!(y > e)) {
                break;
            }
            points.push_back({60 - funnelHalfWidth(y), y});
        }
    }
    for (int k = 0; k <= 32; ++k) {
        const double t = 2.0 * k / 32 - 1;
        const double y = e + dip * (1 - std::pow(std::abs(t), 1.7));
        const double f = funnelHalfWidth(y);
        // The hollow lies lower than the edge, where the funnel may be narrower, so x is held
        // between the walls at the point's own height.
        points.push_back({std::min(60 + f, std::max(60 + w * t, 60 - f)), y});
    }
    if (e + 0.5 < 81) {
        for (int k = 0;; ++k) {
            const double y = e + 0.5 + 0.5 * k;
            if (!(y < 81)) {
                break;
            }
            points.push_back({60 + funnelHalfWidth(y), y});
        }
    }
    points.push_back({61.5, 81});
    return points;
}

FigurePoint funnelBottom(double edge) {
    return {60, edge + surfaceDip(edge, funnelHalfWidth(edge))};
}

std::vector<FigurePoint> pile(double peakHeight) {
    // NaN and peaks from 143.95 down to the floor give no outline; a peak above y 84 is lowered to
    // 84 below.
    if (std::isnan(peakHeight) || (peakHeight > 84 && !(peakHeight < 143.95))) {
        return {};
    }
    const double p = std::max(peakHeight, 84.0);
    const double h = halfWidth(144);
    std::vector<FigurePoint> right;
    for (int i = 0; i <= 28; ++i) {
        const double x = 60 + h * i / 28;
        // A rounded tip that turns into a slope of nearly 0.62: since 3.5 squared is 12.25, the
        // centre lies exactly at p. At 12 units out the root is 12.5, so the surface is 5.58
        // lower, and it stops at the floor, y 144.
        const double y = std::min(p + 0.62 * (std::sqrt((x - 60) * (x - 60) + 12.25) - 3.5), 144.0);
        right.push_back({std::min(60 + halfWidth(y), x), y});
    }
    const double last = right.back().y;
    // Where the slope meets the glass above the floor, the outline follows the wall down in unit
    // steps.
    if (last < 144 && last + 1 < 144) {
        for (int k = 1;; ++k) {
            const double y = last + k;
            if (!(y < 144)) {
                break;
            }
            right.push_back({60 + halfWidth(y), y});
        }
    }
    right.push_back({60 + h, 144});

    std::vector<FigurePoint> points;
    points.reserve(right.size() * 2);
    for (auto it = right.rbegin(); it != right.rend(); ++it) {
        // Mirrors the right half about x 60 and walks it backwards, so the loop runs from the left
        // foot over the peak to the right foot.
        points.push_back({120 - it->x, it->y});
    }
    points.insert(points.end(), right.begin(), right.end());
    return points;
}

double charge() {
    // A full pile peaks at y 102. Both bulbs are measured against this area, so a change here
    // rescales every level.
    static const double amount = area(pile(102));
    return amount;
}

double area(const std::vector<FigurePoint>& polygon) {
    if (polygon.size() < 3) {
        return 0;
    }
    double sum = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const FigurePoint& a = polygon[i];
        const FigurePoint& b = polygon[(i + 1) % polygon.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    // The sign of the sum depends on the direction of travel, so either direction is accepted.
    return std::abs(sum) / 2;
}

FigurePlacement fit(FigureRect rect) {
    // The smaller ratio fits both sides. A 240 x 160 rectangle gives scale 1 and a horizontal
    // offset of 60.
    const double s = std::min(rect.height / designHeight, rect.width / designWidth);
    return {s, rect.x + (rect.width - designWidth * s) / 2,
            rect.y + (rect.height - designHeight * s) / 2};
}

}  // namespace kestrova::HourglassGeometry
