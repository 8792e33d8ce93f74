/*
 * Checks the hourglass outline maths in a 120 by 160 design box whose y axis grows downwards. A
 * sand level between 0 and 1 is first turned into a y by topEdge or peak, and that y goes to
 * topSand or pile, which return the outline that area measures. Wall widths, the funnel and the
 * placement of the box in a rectangle are checked on their own.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/hourglass/HourglassGeometry.h"

namespace kestrova {
namespace {
namespace hourglassgeometrytest {

namespace G = HourglassGeometry;

struct WidthCase {
    double y;
    double expected;
    double tolerance;
};

TEST(HourglassGeometry, HalfWidthProfile) {
    const WidthCase cases[] = {
        {12, 37, 1e-12},   {20, 37, 1e-12},    {32, 37, 1e-12},   {128, 37, 1e-12},
        {148, 37, 1e-12},  {-50, 37, 1e-12},   {11.9, 37, 1e-12}, {148.1, 37, 1e-12},
        {500, 37, 1e-12},  {76, 7, 1e-12},     {80, 7, 1e-12},    {84, 7, 1e-12},
        {60, 23.79, 0.01}, {100, 23.79, 0.01},
    };
    // A y outside the glass, such as -50 or 500, gets the full wall width of 37 and not zero.
    for (const auto& c : cases) {
        EXPECT_NEAR(G::halfWidth(c.y), c.expected, c.tolerance) << "y " << c.y;
    }
    // The glass is symmetric about y 80, so y and 160 - y must give the same width.
    for (double y = 12; y <= 80; y += 0.37) {
        EXPECT_NEAR(G::halfWidth(y), G::halfWidth(160 - y), 1e-6) << "mirror of y " << y;
    }
    // The funnel narrows from the neck to the 3-wide opening at y 81.
    EXPECT_NEAR(G::funnelHalfWidth(76), 7, 1e-12);
    EXPECT_NEAR(G::funnelHalfWidth(81), 1.5, 1e-12);
    EXPECT_NEAR(G::funnelHalfWidth(90), 1.5, 1e-12);
}

struct LevelCase {
    double level;
    double peak;
    double edge;
    double tolerance;
};

TEST(HourglassGeometry, LevelsInvertTheAreaTables) {
    // A fuller half has a smaller y: level 1 gives a peak of 102 and an edge of 23.22, while level
    // 0 gives the floor at 144 and the neck opening at 81.
    const LevelCase cases[] = {
        {1, 102, 23.22, 0.01},      {0, 144, 81, 0},
        {0.5, 118.18, 39.87, 0.01}, {1.7, 102, 23.22, 0.01},  // clamped
        {-3, 144, 81, 0},           {NAN, 102, 23.22, 0.01},  // not a number counts as full
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(G::peak(c.level), c.peak, c.tolerance) << "level " << c.level;
        EXPECT_NEAR(G::topEdge(c.level), c.edge, c.tolerance) << "level " << c.level;
    }
    EXPECT_EQ(G::peak(1), 102);
    EXPECT_NEAR(G::charge(), 2390.9, 0.05);
    // The sand is conserved: whatever leaves the top lands in the pile.
    for (double level : {0.1, 0.25, 0.5, 0.8}) {
        // At level 0.25 the top is a quarter full and the pile three quarters. Together they must
        // come within 2 percent of the charge, about 47.8 of 2390.9.
        const double top = G::area(G::topSand(G::topEdge(level)));
        const double bottom = G::area(G::pile(G::peak(1 - level)));
        EXPECT_NEAR(top + bottom, G::charge(), 0.02 * G::charge()) << "level " << level;
    }
}

TEST(HourglassGeometry, PileOutline) {
    EXPECT_TRUE(G::pile(143.95).empty());
    EXPECT_TRUE(G::pile(200).empty());
    EXPECT_TRUE(G::pile(NAN).empty());
    EXPECT_FALSE(G::pile(143.9).empty());
    // Peaks 50 and 84 give one outline, so a peak too high for the pile is clamped and not
    // rejected.
    EXPECT_EQ(G::pile(50), G::pile(84));

    const auto full = G::pile(102);
    // The fixed indexes below need this exact size. With 102 points the two halves meet at 50 and
    // 51, and both hold the apex.
    ASSERT_EQ(full.size(), 102u);
    EXPECT_EQ(full.front(), (FigurePoint{23, 144}));
    EXPECT_EQ(full.back(), (FigurePoint{97, 144}));
    EXPECT_EQ(full[50], (FigurePoint{60, 102}));
    EXPECT_EQ(full[51], (FigurePoint{60, 102}));
    for (size_t i = 0; i < full.size(); ++i) {
        const auto& mirror = full[full.size() - 1 - i];
        EXPECT_NEAR(full[i].x, 120 - mirror.x, 1e-9);
        EXPECT_EQ(full[i].y, mirror.y);
        EXPECT_LE(std::abs(full[i].x - 60), G::halfWidth(full[i].y) + 1e-9) << "inside the wall";
    }
}

TEST(HourglassGeometry, TopSandOutline) {
    EXPECT_TRUE(G::topSand(80.95).empty());
    EXPECT_TRUE(G::topSand(90).empty());
    EXPECT_FALSE(G::topSand(80.9).empty());
    EXPECT_EQ(G::topSand(5), G::topSand(16));

    const auto sand = G::topSand(40);
    ASSERT_GE(sand.size(), 4u);
    EXPECT_EQ(sand[0], (FigurePoint{58.5, 81}));
    EXPECT_NEAR(sand[1].x, 58.36, 0.01);
    EXPECT_EQ(sand[1].y, 80.5);
    EXPECT_NEAR(sand[sand.size() - 2].x, 61.64, 0.01);
    EXPECT_EQ(sand[sand.size() - 2].y, 80.5);
    EXPECT_EQ(sand.back(), (FigurePoint{61.5, 81}));
    // Left side from 80.5 up to 40.5 by halves, 33 surface points, right side down again.
    EXPECT_EQ(sand.size(), 1u + 81 + 33 + 81 + 1);
}

// The bottom lies below the edge by the smaller of 0.36 times the half width and 0.8 times the
// distance to y 81. At edge 30 that is 13.32 against 40.8, giving 43.32.
TEST(HourglassGeometry, FunnelBottom) {
    const struct {
        double edge;
        FigurePoint expected;
    } cases[] = {
        {76, {60, 78.52}},   // 0.36 * 7 below 0.8 * 5
        {80.5, {60, 80.9}},  // 0.8 * 0.5 below 0.36 * width
        {30, {60, 30 + 0.36 * 37}},
    };
    for (const auto& c : cases) {
        const FigurePoint bottom = G::funnelBottom(c.edge);
        EXPECT_EQ(bottom.x, c.expected.x);
        EXPECT_NEAR(bottom.y, c.expected.y, 1e-9) << "edge " << c.edge;
    }
}

TEST(HourglassGeometry, FitCentresTheDesignBox) {
    // The scale is the smaller of width / 120 and height / 160, and the spare room is split
    // evenly. For 19 by 23 it is 23 / 160 = 0.14375; the box is then 17.25 wide and starts at
    // 0.875.
    const struct {
        FigureRect rect;
        FigurePlacement expected;
    } cases[] = {
        {{0, 0, 120, 160}, {1, 0, 0}},
        {{0, 0, 30, 40}, {0.25, 0, 0}},
        {{10, 20, 200, 160}, {1, 10 + 40, 20}},  // wide: limited by height
        {{0, 0, 120, 400}, {1, 0, 120}},         // tall: limited by width
        {{0, 0, 19, 23}, {0.14375, (19 - 17.25) / 2, 0}},
    };
    for (const auto& c : cases) {
        const FigurePlacement p = G::fit(c.rect);
        EXPECT_NEAR(p.scale, c.expected.scale, 1e-12);
        EXPECT_NEAR(p.dx, c.expected.dx, 1e-12);
        EXPECT_NEAR(p.dy, c.expected.dy, 1e-12);
    }
}

TEST(HourglassGeometry, AreaOfPolygons) {
    // Fewer than three points enclose nothing and give 0.
    EXPECT_EQ(G::area({}), 0);
    EXPECT_EQ(G::area({{0, 0}, {5, 5}}), 0);
    EXPECT_EQ(G::area({{0, 0}, {4, 0}, {4, 3}}), 6);
    EXPECT_EQ(G::area({{0, 0}, {0, 2}, {2, 2}, {2, 0}}), 4);  // either orientation
}

}  // namespace hourglassgeometrytest
}  // namespace
}  // namespace kestrova
