/*
 * Checks the glowing wall, the card, the glass surfaces and the reduce-motion setting, partly
 * through static functions that take sizes and times as plain arguments and partly through live
 * widgets. The wall's tests build on one another: first where the glow is and how large, then how
 * long to wait for its next step and what that step repaints, and last the pixels on the screen.
 * Reduce motion is one setting shared by the whole application, so tests that change it hold a
 * MotionGuard first. Waits for animations and window changes poll with a timeout instead of
 * sleeping for a fixed time.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>
#include <numbers>

#include "TestSupport.h"
#include "ui/Ember.h"
#include "ui/EmberCard.h"
#include "ui/EmberGlass.h"
#include "ui/EmberWall.h"
#include "ui/ReduceMotion.h"

namespace kestrova {
namespace {
namespace surfacestest {

// Restores the application's reduce-motion setting when a test ends.
using test::MotionGuard;

// Allows 1e-9 because the expected points come from sines and products whose last bits may differ.
// Both checks are non-fatal, so a failure reports x and y together.
void expectPoint(QPointF actual, QPointF expected) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
}

TEST(EmberWallGlow, CentreFollowsTheOrbitOrRestsUnderReducedMotion) {
    struct Case {
        double t;
        bool reduce;
        QPointF centre;
    };
    // Centres are fractions of the wall's size. At t = 0 the breathing sine is zero, so the centre
    // lies 0.7 * 0.86 = 0.602 right of the middle, at 1.102, just beyond the right edge. The 0.18
    // added to the angle at t = 8 is absent at t = 0, where it would give about 1.092. The two
    // reduced cases share one point because rest does not depend on the time.
    const Case cases[] = {
        {0, false, {1.102, 0.5}},
        {0, true, {0.28, 1.04}},
        {812345.6, true, {0.28, 1.04}},
        // A quarter of the wobble and breathing periods: a = π/2·(8/103)... checked
        // against the formula written out by hand.
        {8,
         false,
         {0.5 + 0.7 * (0.86 + 0.2 * std::sin(2 * std::numbers::pi * 8 / 41)) *
                    std::cos(2 * std::numbers::pi * 8 / 103 + 0.18),
          0.5 + 0.56 * (0.86 + 0.2 * std::sin(2 * std::numbers::pi * 8 / 41)) *
                    std::sin(2 * std::numbers::pi * 8 / 103 + 0.18)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        expectPoint(EmberWall::emberCenter(c.t, c.reduce), c.centre);
    }
}

TEST(EmberWallGlow, GlowsTakeTheirSizeColourAndPlaceFromTheWall) {
    const Glow moving = EmberWall::movingGlow(QSizeF(1000, 600), 0, false);
    EXPECT_EQ(moving.color.rgb(), Ember::ember().rgb());
    // QColor stores its channels as 16-bit integers, so an alpha comes back slightly rounded. The
    // colour is compared apart from it, as rgb() leaves the alpha out.
    EXPECT_NEAR(moving.color.alphaF(), 0.6, 1e-3);
    EXPECT_DOUBLE_EQ(moving.radiusX, 580);
    EXPECT_DOUBLE_EQ(moving.radiusY, 210);
    EXPECT_DOUBLE_EQ(moving.fade, 0.62);
    // The fraction from emberCenter times the size: 1.102 * 1000 and 0.5 * 600.
    expectPoint(moving.centre, {1102, 300});
    EXPECT_DOUBLE_EQ(moving.verticalScale(), 210.0 / 580.0);

    const Glow corner = EmberWall::cornerGlow(QSizeF(1000, 600));
    EXPECT_EQ(corner.color.rgb(), Ember::amber().rgb());
    EXPECT_NEAR(corner.color.alphaF(), 0.14, 1e-3);
    EXPECT_DOUBLE_EQ(corner.radiusX, 600);
    EXPECT_DOUBLE_EQ(corner.radiusY, 240);
    EXPECT_DOUBLE_EQ(corner.fade, 0.6);
    // The centre lies 24 above the top edge, so only the lower part of this glow, down to -24 +
    // 240 = 216, reaches the wall.
    expectPoint(corner.centre, {900, -24});
}

TEST(EmberWallGlow, ZeroWidthGivesInvisibleGlowsWithoutDividingByZero) {
    for (const Glow& glow :
         {EmberWall::movingGlow(QSizeF(0, 400), 5, false), EmberWall::cornerGlow(QSizeF(0, 400))}) {
        EXPECT_EQ(glow.radiusX, 0);
        // The scale is radiusY / radiusX, as checked above, which has no value for a zero radius;
        // 1 takes its place so that a painter's transform stays finite.
        EXPECT_EQ(glow.verticalScale(), 1);
    }
    // One pixel wide although the wall has no width, so there is a pixel to read. It starts
    // transparent, so that a stray glow or grain shows as a change.
    QImage image(1, 400, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    EmberWall::paint(painter, QRectF(0, 0, 0, 400), 0, false);
    // Painted on its own as well, so the check holds for the glow itself and not only for a wall
    // with an empty rectangle.
    EmberWall::paintGlow(painter, EmberWall::cornerGlow(QSizeF(0, 400)));
    painter.end();
    EXPECT_EQ(image.pixel(0, 200), QColor(Qt::transparent).rgba());
}

TEST(EmberWallGlow, NoiseIsTiledAtItsOwnSize) {
    const QImage& tile = EmberWall::noiseTile();
    EXPECT_EQ(tile.size(), QSize(EmberWall::noiseTileSize, EmberWall::noiseTileSize));
    QImage image(2 * EmberWall::noiseTileSize + 10, 60, QImage::Format_RGB32);
    QPainter painter(&image);
    // Reduced motion puts the glow at its resting place whatever the time. The comparison below is
    // exact, so both pixels of a pair need the same glow colour as well as the same grain.
    EmberWall::paint(painter, QRectF(image.rect()), 0, true);
    painter.end();
    // Grain repeats every tile, not stretched: a pixel matches the one a tile away.
    for (int x : {3, 40, 77}) {
        EXPECT_EQ(image.pixel(x, 20), image.pixel(x + EmberWall::noiseTileSize, 20)) << x;
    }
}

TEST(EmberWallMotion, RedrawsOnlyWhileMotionIsAllowed) {
    MotionGuard guard(false);
    EmberWall wall;
    wall.resize(200, 120);
    wall.show();
    // No events are run between these steps, so show(), setOn() and hide() must each have started
    // or stopped the wall by the time they return.
    EXPECT_TRUE(wall.isAnimating());
    ReduceMotion::instance().setOn(true);
    EXPECT_FALSE(wall.isAnimating());
    ReduceMotion::instance().setOn(false);
    EXPECT_TRUE(wall.isAnimating());
    wall.hide();
    EXPECT_FALSE(wall.isAnimating());
}

// A window that shows nothing changing costs nothing: a minimised window's wall waits,
// and takes the glow up where the time has moved it once the window is back.
TEST(EmberWallMotion, StandsStillWhileItsWindowIsMinimised) {
    MotionGuard guard(false);
    QWidget window;
    auto* wall = new EmberWall(&window);
    wall->resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Window state changes may reach the wall through later events, so each state is waited for
    // here, unlike in the test above.
    EXPECT_TRUE(QTest::qWaitFor([&] { return wall->isAnimating(); }));
    window.setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !wall->isAnimating(); }));
    window.setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(QTest::qWaitFor([&] { return wall->isAnimating(); }));
}

// The glow is drawn again once it has moved a step of its fading radii, no sooner and
// never more than 30 times a second, and only where either glow lights.
TEST(EmberWallMotion, StepsRepaintWhereTheGlowLightsAtTheirOwnPace) {
    const QSizeF size(980, 660);
    for (double t : {0.0, 1000.0, 123456.7, 812345.6}) {
        SCOPED_TRACE(t);
        // The wait is held between a shortest and a longest value: a fast glow still gets no more
        // than one redraw per frame interval, and a slow one is looked at again after the longest
        // wait.
        const int wait = EmberWall::waitForStepMs(size, t);
        EXPECT_GE(wait, EmberWall::frameIntervalMs);
        EXPECT_LE(wait, EmberWall::longestWaitMs);
        const Glow now = EmberWall::movingGlow(size, t, false);
        const Glow later = EmberWall::movingGlow(size, t + wait / 1000.0, false);
        // At either bound the wait was cut or stretched, so the glow may have moved more or less
        // than one step. Only a wait strictly between them must bring it one step on, within a
        // quarter of a step.
        if (wait > EmberWall::frameIntervalMs && wait < EmberWall::longestWaitMs) {
            EXPECT_NEAR(EmberWall::moved(now, later), EmberWall::stepOfFade,
                        EmberWall::stepOfFade / 4);
        }
        const QRect bounds(QPoint(0, 0), size.toSize());
        const QRect area = EmberWall::changedArea(now, later, bounds);
        EXPECT_TRUE(bounds.contains(area));
        for (const Glow& glow : {now, later}) {
            // toAlignedRect rounds outwards, so a pixel that is only partly lit counts too. A glow
            // wholly off the wall gives an empty rectangle, which QRect::contains would answer
            // with false, so emptiness is asked first.
            const QRect lit = glow.litArea().intersected(bounds).toAlignedRect();
            EXPECT_TRUE(lit.isEmpty() || area.contains(lit));
        }
    }
    // The glow at t = 0 lies right of the wall, at mid height: the right part only.
    const Glow right = EmberWall::movingGlow(size, 0, false);
    // Passing the same glow twice leaves the place of a single glow. Its centre is at 1.102 * 980,
    // about 1080, beyond the last column.
    const QRect area = EmberWall::changedArea(right, right, QRect(QPoint(0, 0), size.toSize()));
    EXPECT_GT(area.left(), 0);
    // QRect::right() is the last column inside, so a wall 980 wide ends at 979.
    EXPECT_EQ(area.right(), 979);
    EXPECT_LT(area.width() * area.height(), 0.3 * size.width() * size.height());
}

// A step repaints every pixel it changes, and none of the corners of the glows'
// rectangles, where nothing changes: what lies there is not drawn again.
TEST(EmberWallMotion, AStepRepaintsThePixelsItChangesAndNotTheCornersOfItsGlows) {
    const QSize size(980, 660);
    const QRect bounds(QPoint(0, 0), size);
    // Draws the whole wall for a given time without a widget, so two such images differ exactly
    // where the step between their times changes something.
    const auto wallAt = [&](double t) {
        QImage image(size, QImage::Format_RGB32);
        QPainter painter(&image);
        EmberWall::paint(painter, QRectF(bounds), t, false);
        return image;
    };
    // Glows on each side of the wall, in the middle and half off it, slow and fast.
    for (double t : {0.0, 20.0, 45.0, 70.0, 90.0, 123456.7}) {
        SCOPED_TRACE(t);
        // The moment at which the wall would next draw itself, turned from milliseconds into the
        // seconds that the glow functions take.
        const double later = t + EmberWall::waitForStepMs(QSizeF(size), t) / 1000.0;
        const Glow from = EmberWall::movingGlow(QSizeF(size), t, false);
        const Glow to = EmberWall::movingGlow(QSizeF(size), later, false);
        const QRegion changed = EmberWall::changedRegion(from, to, bounds);
        const QRect area = EmberWall::changedArea(from, to, bounds);
        EXPECT_TRUE(QRegion(area).contains(changed.boundingRect()));
        const QImage before = wallAt(t);
        const QImage after = wallAt(later);
        int differing = 0;
        int outside = 0;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                if (before.pixel(x, y) != after.pixel(x, y)) {
                    ++differing;
                    outside += changed.contains(QPoint(x, y)) ? 0 : 1;
                }
            }
        }
        // Without a single differing pixel the check below would pass for an empty region too.
        EXPECT_GT(differing, 0);
        EXPECT_EQ(outside, 0);
        // Well within each rectangle's corners, beyond both ellipses.
        for (const Glow& glow : {from, to}) {
            const QRectF lit = glow.litArea();
            for (const QPointF& corner : {lit.topLeft(), lit.topRight(), lit.bottomLeft(), lit.bottomRight()}) {
                // This point lies 0.8 of the way from the centre to a corner. An ellipse that
                // touches the rectangle's sides is left at about 0.71 on that line, since 0.8² +
                // 0.8² = 1.28 is more than 1. The margin also covers the other glow, which is only
                // a step away.
                const QPoint inside = (glow.centre + (corner - glow.centre) * 0.8).toPoint();
                if (bounds.contains(inside)) {
                    EXPECT_FALSE(changed.contains(inside)) << inside.x() << "," << inside.y();
                }
            }
        }
    }
}

// What is repainted over the wall shows the wall as it was last drawn: the window shows
// the wall drawn whole at its last step, while a widget over it repaints all the time.
TEST(EmberWallMotion, RepaintsUnderWidgetsAsTheWallWasDrawn) {
    MotionGuard guard(false);
    QWidget window;
    window.resize(320, 220);
    auto* wall = new EmberWall(&window);
    wall->resize(window.size());
    auto* over = new QWidget(wall);
    over->setAttribute(Qt::WA_TranslucentBackground);
    over->setGeometry(40, 30, 200, 140);
    QTimer frames;
    // The widget is translucent, so each of its updates makes Qt paint the wall beneath it again,
    // between the wall's own steps. A wall that used the current time there would show a patch out
    // of line with the rest.
    QObject::connect(&frames, &QTimer::timeout, over, [over] { over->update(); });
    frames.start(15);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (int step = 0; step < 3; ++step) {
        const double shown = wall->shownTime();
        // Lets the wall take three steps of its own, so that what is compared has been built up
        // from partial repaints and not just from the first full one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return wall->shownTime() != shown; }, 10000));
    }
    // Kept outside the lambda so that the last measured value can be printed when the wait runs
    // out.
    int difference = 0;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QImage whole(window.size(), QImage::Format_RGB32);
            QPainter painter(&whole);
            EmberWall::paint(painter, QRectF(whole.rect()), wall->shownTime(), false);
            painter.end();
            const QImage shown =
                window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
            // Images of different sizes count as the largest difference, which skips the loops and
            // keeps pixel() within both images.
            difference = shown.size() == whole.size() ? 0 : 255;
            for (int y = 0; y < whole.height() && difference < 255; ++y) {
                for (int x = 0; x < whole.width(); ++x) {
                    const QRgb a = shown.pixel(x, y);
                    const QRgb b = whole.pixel(x, y);
                    // Blue, green and red lie at these shifts in a QRgb; alpha is left out. The
                    // worst channel of any pixel is what counts.
                    for (int shift : {0, 8, 16}) {
                        difference = std::max(difference, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
                    }
                }
            }
            // A grab can still hold an earlier frame, so a mismatch is tried again until the time
            // runs out. Two levels out of 255 are allowed.
            return difference <= 2;
        },
        10000))
        << difference;
}

TEST(ReduceMotionSetting, ReadsTheDesktopsEnableAnimationsValue) {
    struct Case {
        const char* output;
        std::optional<bool> reduce;
    };
    // The setting speaks of animations and the result of reducing them, so the two are opposites.
    // Space around the word is ignored, and an empty or unknown text gives no answer rather than
    // false.
    for (const Case& c :
         {Case{"false\n", true}, Case{"true\n", false}, Case{" true ", false},
          Case{"", std::nullopt}, Case{"No such key \"enable-animations\"\n", std::nullopt}}) {
        EXPECT_EQ(ReduceMotion::fromEnableAnimations(QString::fromLatin1(c.output)), c.reduce)
            << c.output;
    }
    MotionGuard guard(false);
    QSignalSpy changes(&ReduceMotion::instance(), &ReduceMotion::changed);
    ReduceMotion::instance().setOn(true);
    // Setting the value it already has must stay silent, so two calls give one signal.
    ReduceMotion::instance().setOn(true);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(ReduceMotion::isOn());
}

TEST(EmberCardShape, BorderStaysInsideTheCard) {
    const QRectF frame(0, 0, 200, 80);
    const QPainterPath border = EmberCard::borderPath(frame);
    // A stroke lies half on each side of its path. The path must therefore be set in by half the
    // border's width, and growing its bounds by that half must give the frame back.
    const QRectF stroked =
        border.boundingRect().adjusted(-EmberCard::borderWidth / 2, -EmberCard::borderWidth / 2,
                                       EmberCard::borderWidth / 2, EmberCard::borderWidth / 2);
    EXPECT_EQ(stroked, frame);
    EXPECT_EQ(EmberCard::shape(frame).boundingRect(), frame);
    EXPECT_EQ(EmberCard::cornerRadius, 20);

    QImage image(220, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    EmberCard::paint(painter, QRectF(10, 10, 200, 80));
    painter.end();
    EXPECT_GT(qAlpha(image.pixel(110, 10)), 0);  // the top edge is drawn on the frame...
    EXPECT_EQ(qAlpha(image.pixel(110, 9)), 0);   // ...and nothing outside it
    // The card covers columns 10 to 209, so 210 is the first one outside it.
    EXPECT_EQ(qAlpha(image.pixel(210, 50)), 0);
}

TEST(EmberGlassLook, RimRunsFromBrightTopLeadingToFaintBottomTrailing) {
    const QLinearGradient rim = EmberGlassStyle::rim(QRectF(0, 0, 100, 40));
    EXPECT_EQ(rim.start(), QPointF(0, 0));
    EXPECT_EQ(rim.finalStop(), QPointF(100, 40));
    ASSERT_EQ(rim.stops().size(), 2);
    EXPECT_NEAR(rim.stops()[0].second.alphaF(), 0.55, 1e-3);
    EXPECT_NEAR(rim.stops()[1].second.alphaF(), 0.06, 1e-3);
    EXPECT_EQ(rim.stops()[0].second.rgb(), QColor(Qt::white).rgb());
}

TEST(EmberGlassLook, ButtonPaddingFollowsTheControlSize) {
    using Padding = GlassButtonMetrics::Padding;
    const std::pair<ControlSize, Padding> cases[] = {
        {ControlSize::mini, {8, 4}},         {ControlSize::small, {10, 6}},
        {ControlSize::regular, {14, 8}},     {ControlSize::large, {18, 10}},
        {ControlSize::extraLarge, {22, 12}},
    };
    for (const auto& [size, padding] : cases) {
        EXPECT_EQ(GlassButtonMetrics::padding(size), padding);
        EmberGlassButton button(QStringLiteral("Go"), false, std::nullopt);
        button.setControlSize(size);
        // The hint is taken after the control size is set, since the padding is part of it.
        button.resize(button.sizeHint());
        const QRectF capsule = button.capsuleRect();
        const QRectF label = button.labelRect();
        EXPECT_DOUBLE_EQ(label.left() - capsule.left(), padding.horizontal);
        // Only the left and bottom paddings are measured. These are QRectF edges, so the
        // differences are the full paddings, without the one-pixel offset of QRect.
        EXPECT_DOUBLE_EQ(capsule.bottom() - label.bottom(), padding.vertical);
    }
}

TEST(EmberGlassLook, ProminenceSetsWashAndShadow) {
    struct Case {
        bool prominent;
        std::optional<QColor> tint;
        QColor washColour;
        double washOpacity;
        EmberGlassStyle::Shadow shadow;
    };
    // The opacity and the shadow follow prominence alone. The tint only picks the colour, with the
    // accent colour where there is none.
    const Case cases[] = {
        {true, Ember::ember(), Ember::ember(), 0.55, {0.3, 6, 0, 2}},
        {false, Ember::cream(), Ember::cream(), 0.12, {0.15, 3, 0, 2}},
        {false, std::nullopt, EmberGlassStyle::accentColor(), 0.12, {0.15, 3, 0, 2}},
    };
    for (const Case& c : cases) {
        const QColor wash = GlassButtonMetrics::wash(c.prominent, c.tint);
        EXPECT_EQ(wash.rgb(), c.washColour.rgb());
        EXPECT_NEAR(wash.alphaF(), c.washOpacity, 1e-3);
        const auto shadow = GlassButtonMetrics::shadow(c.prominent);
        EXPECT_EQ(shadow.opacity, c.shadow.opacity);
        EXPECT_EQ(shadow.radius, c.shadow.radius);
        EXPECT_EQ(shadow.dx, c.shadow.dx);
        EXPECT_EQ(shadow.dy, c.shadow.dy);
    }
}

TEST(EmberGlassLook, StatesSetOpacityAndScale) {
    struct Case {
        bool enabled;
        bool pressed;
        double opacity;
        double scale;
    };
    // Being disabled overrides the press in opacity: both together give 0.4, not 0.4 * 0.75 = 0.3.
    // The scale follows the press alone.
    for (const Case& c : {Case{true, false, 1, 1}, Case{true, true, 0.75, 0.97},
                          Case{false, false, 0.4, 1}, Case{false, true, 0.4, 0.97}}) {
        EXPECT_EQ(GlassButtonMetrics::opacity(c.enabled, c.pressed), c.opacity);
        EXPECT_EQ(GlassButtonMetrics::scale(c.pressed), c.scale);
    }
    EXPECT_EQ(GlassButtonMetrics::pressAnimationMs, 150);
}

TEST(EmberGlassButtonWidget, PressDimsAndShrinksThenRecovers) {
    MotionGuard guard(false);
    EmberGlassButton button(QStringLiteral("Done"), false, Ember::cream());
    button.resize(button.sizeHint());
    button.show();
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_LT(button.pressProgress(), 1);  // animated, not set at once
    // The comparison is exact, so the animation has to end on 1 itself, not just near it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return button.pressProgress() == 1; }, 5000));
    EXPECT_NEAR(button.currentOpacity(), 0.75, 1e-6);
    EXPECT_NEAR(button.currentScale(), 0.97, 1e-6);
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return button.pressProgress() == 0; }, 5000));
    EXPECT_NEAR(button.currentOpacity(), 1, 1e-6);

    button.setEnabled(false);
    // Disabling is not animated: the opacity is read straight after the call.
    EXPECT_DOUBLE_EQ(button.currentOpacity(), 0.4);
}

TEST(EmberGlassButtonWidget, ReducedMotionSettlesThePressAtOnce) {
    MotionGuard guard(true);
    EmberGlassButton button(QStringLiteral("Done"), true, Ember::ember());
    button.resize(button.sizeHint());
    button.show();
    QTest::mousePress(&button, Qt::LeftButton);
    // Read with no wait in between, so both the press and the release must land on their end
    // values at once.
    EXPECT_DOUBLE_EQ(button.pressProgress(), 1);
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(button.pressProgress(), 0);
}

TEST(EmberGlassSurfaceWidget, InteractiveLooksTheSameAsPlain) {
    auto draw = [](bool interactive) {
        EmberGlassSurface surface(EmberGlassSurface::Shape::capsule, interactive);
        surface.resize(200, 60);
        QImage image(surface.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Ember::ground());
        // DrawChildren alone leaves out the window background, which would otherwise cover the
        // ground filled in above; the glass is blended with that ground in both images.
        surface.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    EXPECT_EQ(draw(true), draw(false));
}

}  // namespace surfacestest
}  // namespace
}  // namespace kestrova
