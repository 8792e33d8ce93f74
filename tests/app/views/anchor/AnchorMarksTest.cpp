// The Anchor's three marks: how each is drawn from its fields, and the widgets that
// draw them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include "../../QtApplication.h"
#include "app/views/anchor/HeldMark.h"
#include "app/views/anchor/RuledBadge.h"
#include "core/kit/AnchorMarks.h"
#include "ui/AnchorGlyph.h"
#include "ui/AnchorMark.h"
#include "ui/Ember.h"

namespace kestrova::app {
namespace {
namespace anchormarkstest {

using Paint = AnchorMarks::Paint;

// Checks the marks twice: first as plain values computed from state and size, then as widgets
// painted from them. The value tests need no application object, while the widget tests go through
// a fixture that provides one. Colours are named by role in the values and become real colours
// only in the widgets, which is why one test grabs the picture and reads a pixel.
TEST(AnchorMarkFaces, GlyphPerStateAndSize) {
    struct Case {
        bool anchored;
        double size;
        double figureSide;
        double radius;
        Paint figure;
        std::optional<double> shadow;
    };
    // The figure is 0.52 of the side, so 44 gives 22.88 and 28 gives 14.56. The corner radius
    // steps from 9 to 13 at exactly 44: 43.9 still has 9. Colour and shadow depend on the state
    // alone.
    const Case cases[] = {
        {true, 44, 22.88, 13, Paint::ember, 0.35},
        {false, 44, 22.88, 13, Paint::muted, std::nullopt},
        {true, 43.9, 43.9 * 0.52, 9, Paint::ember, 0.35},
        {false, 28, 14.56, 9, Paint::muted, std::nullopt},
        {false, 60, 31.2, 13, Paint::muted, std::nullopt},
    };
    for (const Case& c : cases) {
        const AnchorMarks::GlyphFace face = AnchorMarks::glyph(c.anchored, c.size);
        EXPECT_EQ(face.side, c.size);
        EXPECT_DOUBLE_EQ(face.figureSide, c.figureSide) << c.size;
        EXPECT_EQ(face.cornerRadius, c.radius) << c.size;
        EXPECT_EQ(face.figure, c.figure);
        EXPECT_EQ(face.shadowOpacity, c.shadow);
        // The shadow's radius is filled in even for a face that has no shadow; a missing opacity
        // is what says there is none.
        EXPECT_EQ(face.shadowRadius, 10);
        EXPECT_EQ(face.fillOpacity, 0.06);
        EXPECT_EQ(face.borderOpacity, 0.14);
        EXPECT_EQ(face.borderWidth, 1);
    }
}

TEST(AnchorMarkFaces, HeldMarkAndRuledBadge) {
    const AnchorMarks::HeldFace held = AnchorMarks::held(9);
    // The width is 0.8 of the height: 9 * 0.8 = 7.2.
    EXPECT_DOUBLE_EQ(held.width, 7.2);
    EXPECT_EQ(held.height, 9);
    EXPECT_EQ(held.figure, Paint::faint);
    EXPECT_EQ(held.label, "Held by the anchor");

    const AnchorMarks::RuledFace ruled = AnchorMarks::ruled(13);
    EXPECT_EQ(ruled.diameter, 13);
    EXPECT_DOUBLE_EQ(ruled.symbolSize, 13 * 0.62);
    EXPECT_EQ(ruled.symbol, "hourglass");
    EXPECT_EQ(ruled.symbolPaint, Paint::amber);
    EXPECT_EQ(ruled.fill, Paint::ground);
    EXPECT_EQ(ruled.border, Paint::cardBorder);
    EXPECT_EQ(ruled.label, "Has a rule");
}

class AnchorMarkWidgets : public ::testing::Test {
protected:
    // The comma operator runs the call and stores true, so the Qt application exists before a test
    // body creates its first widget.
    bool application_ = (testing::ensureApplication(), true);
};

TEST_F(AnchorMarkWidgets, TheGlyphFigureTakesItsStateColourAndOnlyALitOneGlows) {
    for (bool anchored : {true, false}) {
        AnchorGlyph glyph(anchored, 44);
        EXPECT_EQ(glyph.size(), QSize(44, 44));
        // The glow is a graphics effect on the widget, so a free Anchor must have no effect at
        // all, not a faint one.
        EXPECT_EQ(glyph.graphicsEffect() != nullptr, anchored);
        EXPECT_TRUE(glyph.accessibleName().isEmpty());
        // The middle of the tile is on the anchor's shank.
        const QImage picture = glyph.grab().toImage();
        const QColor seen = picture.pixelColor(22, 22);
        const QColor meant = anchored ? Ember::ember() : Ember::muted();
        // Each channel may differ by 10, which leaves room for how the figure is rendered and
        // blended, yet a figure in the wrong state's colour should fail.
        EXPECT_NEAR(seen.red(), meant.red(), 10) << anchored;
        EXPECT_NEAR(seen.green(), meant.green(), 10) << anchored;
        EXPECT_NEAR(seen.blue(), meant.blue(), 10) << anchored;
    }
    EXPECT_EQ(AnchorGlyph(false, 44).cornerRadius(), 13);
    // The radius follows the size as given: 43.9 is not rounded up to 44 before the comparison.
    EXPECT_EQ(AnchorGlyph(false, 43.9).cornerRadius(), 9);
}

TEST_F(AnchorMarkWidgets, HeldMarkIsNarrowerThanHighAndKeepsTheFiguresProportions) {
    HeldMark mark(9);
    EXPECT_EQ(mark.accessibleName(), "Held by the anchor");
    EXPECT_LT(mark.width(), mark.height());
    EXPECT_EQ(mark.height(), 9);
    const QRectF figure =
        AnchorMark::fit(QRectF(0, 0, mark.face().width, mark.face().height)).boundingRect();
    const QRectF ink = AnchorMark::ink();
    // The fitted figure must have the same ratio of width to height as the unscaled drawing, so
    // the mark's box may shrink it but not stretch it.
    EXPECT_NEAR(figure.width() / figure.height(), ink.width() / ink.height(), 1e-9);
}

TEST_F(AnchorMarkWidgets, RuledBadgeReadsHasARule) {
    RuledBadge badge(13);
    EXPECT_EQ(badge.accessibleName(), "Has a rule");
    EXPECT_EQ(badge.size(), QSize(13, 13));
}

}  // namespace anchormarkstest
}  // namespace
}  // namespace kestrova::app
