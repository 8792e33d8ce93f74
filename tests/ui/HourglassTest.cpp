#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QVariantAnimation>
#include <QtTest/QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "TestSupport.h"
#include "core/hourglass/HourglassGeometry.h"
#include "core/hourglass/SandLevels.h"
#include "ui/AnchorMark.h"
#include "ui/Ember.h"
#include "ui/HourglassColors.h"
#include "ui/GrainPieces.h"
#include "ui/HourglassView.h"
#include "ui/LivingHourglass.h"
#include "ui/ReduceMotion.h"
#include "ui/SandAnimation.h"

namespace kestrova {
namespace {
namespace hourglasstest {

using L = HourglassLayer;
using S = HourglassState;

S withGlass(S state, S::Glass glass) {
    state.glass = glass;
    return state;
}

S withSand(double level) {
    S state = S::unset();
    state.sandLevel = level;
    state.moundLevel = level;
    return state;
}

struct LayerCase {
    const char* name;
    S state;
    bool motion;
    double height;
    std::vector<L> expected;
};

const std::vector<LayerCase>& layerCases() {
    static const std::vector<LayerCase> cases = {
        {"doneForToday",
         S::doneForToday(),
         true,
         160,
         {L::glow, L::glassFill, L::pile, L::outline, L::topCap, L::bottomCap, L::highlight}},
        {"anchored",
         S::anchored(),
         true,
         160,
         {L::glow, L::glassFill, L::topSand, L::stream, L::grains, L::pile, L::outline, L::topCap,
          L::bottomCap, L::highlight, L::anchor}},
        {"anchored-menubar",
         S::anchored(),
         false,
         18,
         {L::glow, L::glassFill, L::topSand, L::stream, L::pile, L::outline, L::topCap,
          L::bottomCap}},
        {"anchored-ink",
         withGlass(S::anchored(), S::Glass::ink),
         true,
         160,
         {L::glow, L::glassFill, L::topSand, L::stream, L::grains, L::pile, L::outline, L::topCap,
          L::bottomCap}},
        {"running-widget",
         S::running(0.6, false),
         true,
         40,
         {L::glow, L::glassFill, L::topSand, L::stream, L::grains, L::pile, L::outline, L::topCap,
          L::bottomCap, L::highlight}},
        {"running-small",
         S::running(0.6, false),
         true,
         39.9,
         {L::glow, L::glassFill, L::topSand, L::stream, L::pile, L::outline, L::topCap,
          L::bottomCap}},
        {"running-still",
         S::running(0.6, true),
         false,
         160,
         {L::glow, L::glassFill, L::topSand, L::stream, L::pile, L::outline, L::topCap,
          L::bottomCap, L::highlight}},
        {"waiting-grain",
         S::waiting(true),
         true,
         160,
         {L::glow, L::glassFill, L::topSand, L::loneGrain, L::outline, L::topCap, L::bottomCap,
          L::highlight}},
        {"waiting-grain-still",
         S::waiting(true),
         false,
         160,
         {L::glow, L::glassFill, L::topSand, L::outline, L::topCap, L::bottomCap, L::highlight}},
        {"unset",
         S::unset(),
         true,
         160,
         {L::glassFill, L::outline, L::topCap, L::bottomCap, L::highlight}},
        {"blocked",
         S::blocked(),
         true,
         160,
         {L::glassFill, L::pile, L::outline, L::topCap, L::bottomCap, L::highlight}},
        {"level-0.002",
         withSand(0.002),
         true,
         160,
         {L::glassFill, L::outline, L::topCap, L::bottomCap, L::highlight}},
        {"level-0.0021",
         withSand(0.0021),
         true,
         160,
         {L::glassFill, L::topSand, L::pile, L::outline, L::topCap, L::bottomCap, L::highlight}},
    };
    return cases;
}

TEST(HourglassView, LayersFollowTheState) {
    for (const auto& c : layerCases()) {
        const HourglassView view{c.state, 0, c.motion, std::nullopt};
        EXPECT_EQ(view.layers(c.height), c.expected) << c.name;
    }
}

QImage renderFigure(const HourglassView& view, QSizeF size, double ratio, const QString& name) {
    const QImage figure = view.image(size, ratio);
    QImage onGround(figure.size(), QImage::Format_ARGB32);
    onGround.fill(Ember::ground());
    QPainter painter(&onGround);
    painter.drawImage(0, 0, figure);
    painter.end();
    onGround.save(QDir(test::renderDirectory()).filePath(name + QStringLiteral(".png")));
    return figure;
}

// Every case at the sizes the product uses: hero, widget program, indicator
// strip, row chip and menu bar (the small ones at twice the pixel density).
TEST(HourglassView, RendersEveryCaseAtItsSizes) {
    const struct {
        const char* name;
        QSizeF size;
        double ratio;
    } sizes[] = {{"hero", {180, 240}, 1},
                 {"widget", {30, 40}, 2},
                 {"strip", {19, 23}, 2},
                 {"chip", {12, 16}, 2},
                 {"menubar", {13.5, 18}, 2}};
    for (const auto& c : layerCases()) {
        for (const auto& size : sizes) {
            const HourglassView view{c.state, 1.3, c.motion, std::nullopt};
            const QImage image = renderFigure(
                view, size.size, size.ratio,
                QStringLiteral("hourglass-%1-%2").arg(QString::fromUtf8(c.name), size.name));
            EXPECT_GT(test::pixelsOtherThan(image, qRgba(0, 0, 0, 0)), 0) << c.name << size.name;
        }
    }
}

// At 120 x 160 one pixel is one design unit.
QRgb pixelAt(const S& state, int x, int y, bool motion = true) {
    const HourglassView view{state, 0, motion, std::nullopt};
    return view.image({120, 160}).convertToFormat(QImage::Format_ARGB32).pixel(x, y);
}

TEST(HourglassView, DrawingShowsOnlyTheLayersItLists) {
    // Beside the lower bulb, inside the glow's ellipse and outside the glass.
    for (const auto& c : layerCases()) {
        if (c.height != 160) {
            continue;
        }
        const bool glows = c.state.glow.has_value();
        EXPECT_EQ(qAlpha(pixelAt(c.state, 19, 118, c.motion)) > 0, glows) << c.name;
    }
    // On the highlight's stroke, in an empty upper bulb.
    EXPECT_GT(qAlpha(pixelAt(S::doneForToday(), 35, 37)), 120);
    EXPECT_LT(qAlpha(pixelAt(withGlass(S::doneForToday(), S::Glass::ink), 35, 37)), 40);
    // The anchor mark's shank at the neck, in ember.
    const QColor anchored = QColor::fromRgba(pixelAt(S::anchored(), 60, 82));
    EXPECT_NEAR(anchored.red(), Ember::ember().red(), 6);
    EXPECT_NEAR(anchored.green(), Ember::ember().green(), 6);
    const QColor ink = QColor::fromRgba(pixelAt(withGlass(S::anchored(), S::Glass::ink), 60, 82));
    EXPECT_GT(ink.green(), 150) << "the light stream, no mark";
}

TEST(HourglassView, ClockDrivenValues) {
    S fast = S::running(0.5, true);
    EXPECT_EQ((HourglassView{fast, 0.3, false, std::nullopt}.pulseFactor()), 0.5);
    EXPECT_NEAR((HourglassView{fast, 0.3, true, std::nullopt}.pulseFactor()), 1, 1e-12);
    EXPECT_EQ((HourglassView{S::anchored(), 0.3, true, std::nullopt}.pulseFactor()), 0.5);

    const struct {
        S state;
        bool motion;
        std::optional<double> appear;
        double expected;
    } outlines[] = {
        {S::unset(), true, 0.36, 0.675},     {S::unset(), true, 0, 0.35},
        {S::unset(), true, 0.72, 1},         {S::unset(), false, 0.36, 1},
        {S::unset(), true, std::nullopt, 1}, {S::doneForToday(), true, 0.36, 1},
    };
    for (const auto& c : outlines) {
        EXPECT_NEAR((HourglassView{c.state, 0, c.motion, c.appear}.outlineOpacity()), c.expected,
                    1e-12);
    }
}

TEST(HourglassView, LoneGrain) {
    const S waiting = S::waiting(true);
    const double landing = 143.5;
    const double fall = 0.8196;
    const struct {
        double phase;
        std::optional<SandGrain> expected;
    } cases[] = {
        {0, SandGrain{60, 80, 1.6, 0.128, 1}},
        {3.2, SandGrain{60, 80, 1.6, 0.128, 1}},
        {6.4 + fall + 0.1, SandGrain{60.35, landing - 2.4 + 0.75, 1.6, 0, 1}},
        {fall + 0.5, SandGrain{60 + 3.5 * 0.32, landing, 1.6, 0, 1 - 0.18 / 0.35}},
        {fall + 0.68, std::nullopt},
        {3.19, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto grain = HourglassView{waiting, c.phase, true, std::nullopt}.loneGrain(landing);
        ASSERT_EQ(grain.has_value(), c.expected.has_value()) << c.phase;
        if (grain) {
            EXPECT_NEAR(grain->x, c.expected->x, 1e-3) << c.phase;
            EXPECT_NEAR(grain->y, c.expected->y, 1e-2) << c.phase;
            EXPECT_EQ(grain->radius, c.expected->radius);
            EXPECT_NEAR(grain->stretch, c.expected->stretch, 1e-9) << c.phase;
            EXPECT_NEAR(grain->alpha, c.expected->alpha, 1e-3) << c.phase;
        }
    }
    EXPECT_FALSE((HourglassView{waiting, 0, false, std::nullopt}.loneGrain(landing)));
    EXPECT_FALSE((HourglassView{S::waiting(false), 0, true, std::nullopt}.loneGrain(landing)));
    S running = S::running(0.5, false);
    running.dropsGrain = true;
    EXPECT_FALSE((HourglassView{running, 0, true, std::nullopt}.loneGrain(landing)));
}

TEST(HourglassView, GrainBands) {
    const struct {
        double alpha;
        GrainBand band;
    } cases[] = {{1, GrainBand::solid},      {0.781, GrainBand::solid}, {0.78, GrainBand::dimming},
                 {0.53, GrainBand::dimming}, {0.52, GrainBand::faint},  {0.27, GrainBand::faint},
                 {0.26, GrainBand::gone},    {0, GrainBand::gone}};
    for (const auto& c : cases) {
        EXPECT_EQ(grainBand(c.alpha), c.band) << c.alpha;
    }
}

TEST(HourglassColors, Tables) {
    EXPECT_EQ(HourglassColors::fill(S::Glass::amber),
              QColor::fromRgbF(Ember::amber().redF(), Ember::amber().greenF(),
                               Ember::amber().blueF(), 0.12f));
    const QGradientStops pending = HourglassColors::strokeStops(S::Glass::pending);
    ASSERT_EQ(pending.size(), 3);
    EXPECT_EQ(pending[1].first, 0.5);
    EXPECT_NEAR(pending[1].second.alphaF(), 0.55, 1e-3);
    EXPECT_EQ(HourglassColors::stops(S::Tone::ember)[2].second, QColor(0x9C, 0x35, 0x24));
    EXPECT_EQ(HourglassColors::stops(S::Tone::grey)[1],
              (QGradientStop{0.6, QColor(0x6A, 0x63, 0x5B)}));
    EXPECT_EQ(HourglassColors::stops(S::Tone::sand), Ember::sandStops());
    EXPECT_EQ(HourglassColors::cap(S::Glass::ink).rgb(), Ember::ground().rgb());
    EXPECT_NEAR(HourglassColors::cap(S::Glass::ink).alphaF(), 0.85, 1e-3);
    EXPECT_NEAR(HourglassColors::cap(S::Glass::pending).alphaF(), 0.35, 1e-3);
}

TEST(AnchorMark, OutlineAndFit) {
    const QRectF ink = AnchorMark::ink();
    EXPECT_NEAR(ink.left(), 2, 0.05);
    EXPECT_NEAR(ink.top(), 1, 0.6);
    EXPECT_NEAR(ink.right(), 78, 0.05);
    EXPECT_NEAR(ink.bottom(), 87.5, 0.05);

    // The hourglass's neck: limited by the width.
    const QRectF neck = AnchorMark::fit(QRectF(48, 66, 24, 28)).boundingRect();
    EXPECT_NEAR(neck.width(), 24, 1e-6);
    EXPECT_NEAR(neck.height(), 24 * ink.height() / ink.width(), 1e-6);
    EXPECT_NEAR(neck.center().x(), 60, 1e-6);
    EXPECT_NEAR(neck.center().y(), 80, 1e-6);
    // A square: limited by the height, equal margins either side.
    const QRectF square = AnchorMark::fit(QRectF(0, 0, 100, 100)).boundingRect();
    EXPECT_NEAR(square.height(), 100, 1e-6);
    EXPECT_NEAR(square.left(), 100 - square.right(), 1e-6);
    // Nothing to fit into: a point at the centre.
    const QRectF point = AnchorMark::fit(QRectF(10, 20, 0, 50)).boundingRect();
    EXPECT_NEAR(point.width(), 0, 1e-9);
    EXPECT_NEAR(point.height(), 0, 1e-9);
    EXPECT_NEAR(point.center().x(), 10, 1e-9);
    EXPECT_NEAR(point.center().y(), 45, 1e-9);
}

TEST(AnchorMark, CrossingsFillSolid) {
    const QPainterPath& mark = AnchorMark::outline();
    const QPointF solid[] = {{40, 38}, {40, 26}, {40, 82}, {7, 50}, {73, 50}, {12, 58}, {68, 58}};
    for (const QPointF& p : solid) {
        EXPECT_TRUE(mark.contains(p)) << p.x() << "," << p.y();
    }
    // The ring is a ring, the space between the arms is open.
    EXPECT_FALSE(mark.contains(QPointF(40, 15)));
    EXPECT_FALSE(mark.contains(QPointF(25, 60)));

    QImage image(160, 176, QImage::Format_ARGB32);
    image.fill(Ember::ground());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(AnchorMark::fit(QRectF(0, 0, 160, 176)), Ember::amber());
    painter.end();
    image.save(QDir(test::renderDirectory()).filePath(QStringLiteral("anchor-mark.png")));
}

TEST(LivingHourglass, MovingStates) {
    const struct {
        S state;
        bool moving;
    } cases[] = {{S::doneForToday(), false}, {S::usedUp(), false},
                 {S::anchored(), false},     {S::unset(), false},
                 {S::blocked(), false},      {S::running(0.4, false), true},
                 {S::waiting(false), true},  {S::waiting(true), true}};
    for (const auto& c : cases) {
        EXPECT_EQ(LivingHourglass::moving(c.state), c.moving);
    }
}

TEST(LivingHourglass, StillFiguresSettleAndStopTicking) {
    ReduceMotion::instance().setOn(false);
    LivingHourglass still(S::unset());
    LivingHourglass running(S::running(0.5, false));
    still.resize(90, 120);
    running.resize(90, 120);
    still.show();
    running.show();
    EXPECT_TRUE(still.ticking());
    EXPECT_TRUE(running.ticking());
    // The unset glass fades in from the first frame.
    EXPECT_NEAR(still.view().outlineOpacity(), 0.35, 0.02);

    EXPECT_TRUE(QTest::qWaitFor([&] { return !still.ticking(); }, 4000));
    EXPECT_TRUE(still.settled());
    EXPECT_TRUE(running.ticking());
    EXPECT_EQ(still.view().outlineOpacity(), 1);

    // One still state to another: no restart.
    still.setState(S::usedUp());
    EXPECT_FALSE(still.ticking());
    // Starting to move runs at once; stopping keeps running until settled.
    still.setState(S::waiting(false));
    EXPECT_TRUE(still.ticking());
    running.setState(S::usedUp());
    EXPECT_TRUE(running.ticking());
    EXPECT_FALSE(running.settled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !running.ticking(); }, 4000));
    EXPECT_TRUE(still.ticking());

    running.hide();
    EXPECT_FALSE(running.ticking());
}

TEST(LivingHourglass, ReduceMotionNeverTicks) {
    ReduceMotion::instance().setOn(true);
    LivingHourglass figure(S::running(0.5, true));
    figure.resize(90, 120);
    figure.show();
    EXPECT_FALSE(figure.ticking());
    EXPECT_FALSE(figure.view().motion);
    EXPECT_EQ(figure.view().layers(120),
              (std::vector<L>{L::glow, L::glassFill, L::topSand, L::stream, L::pile, L::outline,
                              L::topCap, L::bottomCap, L::highlight}));
    ReduceMotion::instance().setOn(false);
    EXPECT_TRUE(figure.ticking());
    ReduceMotion::instance().setOn(true);
    EXPECT_FALSE(figure.ticking());
    ReduceMotion::instance().setOn(false);
}

// One kind of figure as the test drives it: built showing a state, then given another.
struct FigureDriver {
    std::unique_ptr<QWidget> widget;
    std::function<void(const S&)> setState;
    std::function<HourglassView()> view;
    std::function<QVariantAnimation&()> animation;
};

FigureDriver livingFigure(const S& state) {
    auto* figure = new LivingHourglass(state);
    return {std::unique_ptr<QWidget>(figure), [figure](const S& next) { figure->setState(next); },
            [figure] { return figure->view(); },
            [figure]() -> QVariantAnimation& { return figure->levelAnimation(); }};
}

FigureDriver stillFigure(const S& state) {
    auto* figure = new HourglassWidget(HourglassView{state, 0, true, std::nullopt});
    return {std::unique_ptr<QWidget>(figure),
            [figure](const S& next) {
                figure->setView(HourglassView{next, 0, true, std::nullopt});
            },
            [figure] { return figure->view(); },
            [figure]() -> QVariantAnimation& { return figure->levelAnimation(); }};
}

TEST(HourglassFigures, NewLevelsPourInUnlessMotionIsReduced) {
    const S before = S::running(0.8, false);
    const S after = S::running(0.2, true);
    const SandLevels from = SandLevels::of(before);
    const SandLevels to = SandLevels::of(after);
    const int duration = SandAnimation::durationMs();
    const struct {
        const char* name;
        bool reduceMotion;
        bool onScreen;
        bool pours;
    } cases[] = {
        {"on screen", false, true, true},
        {"reduce motion", true, true, false},
        {"off screen", false, false, false},
    };
    const struct {
        const char* name;
        FigureDriver (*make)(const S&);
    } kinds[] = {{"living", &livingFigure}, {"still", &stillFigure}};
    for (const auto& kind : kinds) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ", " + c.name);
            ReduceMotion::instance().setOn(c.reduceMotion);
            FigureDriver figure = kind.make(before);
            figure.widget->resize(90, 120);
            if (c.onScreen) {
                figure.widget->show();
            }
            figure.setState(after);
            // Everything but the levels changes at once.
            EXPECT_EQ(figure.view().state.glass, after.glass);
            QVariantAnimation& animation = figure.animation();
            if (!c.pours) {
                EXPECT_EQ(animation.state(), QAbstractAnimation::Stopped);
                EXPECT_EQ(SandLevels::of(figure.view().state), to);
                continue;
            }
            EXPECT_EQ(animation.state(), QAbstractAnimation::Running);
            EXPECT_EQ(animation.duration(), duration);
            animation.pause();
            animation.setCurrentTime(0);
            EXPECT_EQ(SandLevels::of(figure.view().state), from);
            // A quarter of the way in time is most of the way in sand: the spring leads.
            animation.setCurrentTime(duration / 4);
            const SandLevels early = SandLevels::of(figure.view().state);
            const double progress = SandLevels::spring.progress(
                double(duration / 4) / duration * SandLevels::spring.settlingSeconds());
            EXPECT_NEAR(early.sand, from.sand + (to.sand - from.sand) * progress, 1e-3);
            EXPECT_NEAR(early.mound, from.mound + (to.mound - from.mound) * progress, 1e-3);
            EXPECT_LT(early.sand, from.sand);
            EXPECT_GT(early.sand, to.sand);
            EXPECT_GT(progress, 0.5);

            // Turning reduce motion on mid-way lands the sand at once.
            ReduceMotion::instance().setOn(true);
            EXPECT_EQ(animation.state(), QAbstractAnimation::Stopped);
            EXPECT_EQ(SandLevels::of(figure.view().state), to);
        }
    }
    ReduceMotion::instance().setOn(false);
}

TEST(HourglassFigures, PouringEndsExactlyOnTheNewLevels) {
    ReduceMotion::instance().setOn(false);
    LivingHourglass figure(S::waiting(false));
    figure.resize(90, 120);
    figure.show();
    figure.setState(S::running(0.3, false));
    QVariantAnimation& animation = figure.levelAnimation();
    animation.pause();
    animation.setCurrentTime(SandAnimation::durationMs() / 2);
    // A new state mid-way pours on from where the sand is.
    const SandLevels midway = SandLevels::of(figure.view().state);
    figure.setState(S::running(0.6, false));
    EXPECT_EQ(animation.state(), QAbstractAnimation::Running);
    EXPECT_EQ(SandLevels::of(figure.view().state), midway);
    animation.setCurrentTime(animation.duration());
    EXPECT_EQ(animation.state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(SandLevels::of(figure.view().state), SandLevels::of(S::running(0.6, false)));
}


// How far apart two pictures of one size are: the largest difference of any channel.
int largestDifference(const QImage& one, const QImage& other) {
    const QImage a = one.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = other.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (int shift : {0, 8, 16, 24}) {
                largest = std::max(largest, std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)));
            }
        }
    }
    return largest;
}

TEST(LivingHourglass, FramesRedrawOnlyWhatMovesAndLookTheSame) {
    ReduceMotion::instance().setOn(false);
    // Running sand, a pulsing glow with a lone grain, a pending glass fading in.
    S pending = S::waiting(true);
    pending.glass = S::Glass::pending;
    int index = 0;
    for (const S& state : {S::running(0.5, false), S::running(0.5, true), S::waiting(true), pending}) {
        SCOPED_TRACE(index++);
        LivingHourglass figure(state);
        figure.resize(90, 120);
        figure.show();
        ASSERT_TRUE(figure.ticking());
        ASSERT_TRUE(QTest::qWaitFor([&] { return figure.framesPainted() >= 8; }, 10000));
        // The still layers once, or once more when the fading glass came to rest.
        EXPECT_LE(figure.stillDraws(), 2);
        // A frame in layers is the figure drawn whole.
        const QImage grabbed = figure.grab().toImage();
        const QImage whole = figure.view().image(QSizeF(figure.size()));
        EXPECT_LE(largestDifference(grabbed, whole), 2);

        // A fading glass comes to rest first, however slowly a busy machine paints.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !figure.view().moves(HourglassLayer::outline); }, 10000));
        const int rested = figure.framesPainted();
        ASSERT_TRUE(QTest::qWaitFor([&] { return figure.framesPainted() >= rested + 2; }, 10000));
        const int draws = figure.stillDraws();
        figure.resize(120, 160);
        const int frames = figure.framesPainted();
        ASSERT_TRUE(QTest::qWaitFor([&] { return figure.framesPainted() >= frames + 8; }, 10000));
        // Once for the new size, and once more if it came to rest meanwhile: never a frame each.
        EXPECT_GT(figure.stillDraws(), draws);
        EXPECT_LE(figure.stillDraws(), draws + 2);
    }
}

// Every pixel that differs between two frames of a state lies in its moving area.
TEST(HourglassView, FramesDifferOnlyInTheirMovingArea) {
    S pending = S::waiting(true);
    pending.glass = S::Glass::pending;
    const QRectF rect(0, 0, 120, 160);
    // Falling grains under a glow that keeps still.
    S steadyGlow = S::running(0.5, false);
    steadyGlow.pulse = S::Pulse::none;
    std::vector<LayerCase> cases = layerCases();
    cases.push_back({"running-steady-glow", steadyGlow, true, 160, {}});
    for (const auto& c : cases) {
        const HourglassView first{c.state, 0, c.motion, std::nullopt};
        const QImage still = first.image(rect.size()).convertToFormat(QImage::Format_ARGB32);
        int outside = 0;
        for (double phase : {0.13, 0.4, 0.77, 1.3, 1.71, 2.2, 2.9, 3.3}) {
            const HourglassView next{c.state, phase, c.motion, std::nullopt};
            // As a frame repaints: where things moved before it and where they move now.
            const QRect area =
                first.movingArea(rect).united(next.movingArea(rect)).toAlignedRect().adjusted(-2, -2, 2, 2);
            const QImage frame = next.image(rect.size()).convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < frame.height(); ++y) {
                for (int x = 0; x < frame.width(); ++x) {
                    outside += frame.pixel(x, y) != still.pixel(x, y) && !area.contains(x, y);
                }
            }
        }
        EXPECT_EQ(outside, 0) << c.name;
    }
    // Nothing moves: nothing to draw again.
    EXPECT_TRUE((HourglassView{S::blocked(), 0, true, std::nullopt}.movingArea(rect).isEmpty()));
    EXPECT_TRUE((HourglassView{S::running(0.5, false), 0, false, std::nullopt}.movingArea(rect).isEmpty()));
    // A glass fading in changes whole.
    EXPECT_EQ((HourglassView{pending, 0, true, 0.2}.movingArea(rect)), rect);
    EXPECT_TRUE((HourglassView{S::unset(), 0, true, 0.2}.movingArea(rect).contains(rect)));
    // The running sand's area is the lower half, not the whole figure.
    const QRectF running = HourglassView{S::running(0.5, false), 0, true, std::nullopt}.movingArea(rect);
    EXPECT_GT(running.top(), 70);
    EXPECT_LT(running.width() * running.height(), rect.width() * rect.height() / 2);
}

// Between two frames a frame draws only where they differ: every pixel that differs lies in
// the changed area, and a glow between two of its steps, with no grain falling, changes
// nothing at all.
TEST(HourglassView, FramesDrawOnlyWhereTheyDiffer) {
    S pending = S::waiting(true);
    pending.glass = S::Glass::pending;
    const QRectF rect(0, 0, 120, 160);
    const struct {
        const char* name;
        S state;
        bool someFramesStill;
    } cases[] = {
        {"running", S::running(0.5, false), false},
        {"waiting", S::waiting(true), true},
        {"waiting-no-grain", S::waiting(false), true},
        {"pending", pending, true},
        {"anchored", S::anchored(), true},
    };
    for (const auto& c : cases) {
        int still = 0;
        int outside = 0;
        HourglassView last{c.state, 0, true, 0.0};
        QImage lastImage = last.image(rect.size()).convertToFormat(QImage::Format_ARGB32);
        for (int frame = 1; frame <= 90; ++frame) {
            const HourglassView next{c.state, frame / 20.0, true, frame / 20.0};
            const QRectF changed = next.changedArea(last, rect);
            const QRect area = changed.isEmpty() ? QRect() : changed.toAlignedRect().adjusted(-2, -2, 2, 2);
            const QImage image = next.image(rect.size()).convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    outside += image.pixel(x, y) != lastImage.pixel(x, y) && !area.contains(x, y);
                }
            }
            still += changed.isEmpty();
            last = next;
            lastImage = image;
        }
        EXPECT_EQ(outside, 0) << c.name;
        EXPECT_EQ(still > 0, c.someFramesStill) << c.name << " " << still;
    }
    // The same moment draws the same frame.
    const HourglassView running{S::running(0.5, false), 3.1, true, std::nullopt};
    EXPECT_TRUE(running.changedArea(running, rect).isEmpty());
}

// Grains drawn at a scale a hair off whole pixels look as at the whole scale: a frame of a
// window whose scale is not a whole number finds the same pieces.
TEST(HourglassView, GrainsAtAScaleAHairOffLookAsAtTheWholeScale) {
    for (double ratio : {1.0, 2.0}) {
        for (double phase : {0.2, 0.9, 1.7, 2.6}) {
            const HourglassView view{S::running(0.3, false), phase, true, std::nullopt};
            QImage images[2];
            for (int i = 0; i < 2; ++i) {
                images[i] = QImage(QSize(120, 160) * ratio, QImage::Format_ARGB32_Premultiplied);
                images[i].setDevicePixelRatio(ratio);
                images[i].fill(Ember::ground());
                QPainter painter(&images[i]);
                if (i == 1) {
                    painter.scale(1 + 1e-9, 1 + 1e-9);
                }
                view.paint(painter, QRectF(0, 0, 120, 160), {L::grains});
            }
            EXPECT_GT(test::pixelsOtherThan(images[0], Ember::ground().rgba()), 40);
            EXPECT_LE(largestDifference(images[0], images[1]), 1) << ratio << " " << phase;
        }
    }
}

// The falling grains drawn as a frame draws them, and as paths filled whole (which a turn
// of a hair still draws), over the glass's ground.
struct GrainsDrawn {
    QImage pieces;
    QImage paths;
};

GrainsDrawn grainsDrawn(const HourglassView& view, QSizeF size, double ratio) {
    QImage images[2];
    for (int i = 0; i < 2; ++i) {
        images[i] = QImage((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        images[i].setDevicePixelRatio(ratio);
        images[i].fill(Ember::ground());
        QPainter painter(&images[i]);
        if (i == 1) {
            painter.rotate(1e-7);
        }
        view.paint(painter, QRectF(QPointF(0, 0), size), {L::grains});
    }
    return {images[0], images[1]};
}

// The largest difference of any channel between the means of each square of `block` pixels.
int largestBlockDifference(const QImage& one, const QImage& other, int block) {
    int largest = 0;
    for (int top = 0; top + block <= one.height(); top += block) {
        for (int left = 0; left + block <= one.width(); left += block) {
            for (int shift : {0, 8, 16}) {
                int a = 0;
                int b = 0;
                for (int y = top; y < top + block; ++y) {
                    for (int x = left; x < left + block; ++x) {
                        a += int((one.pixel(x, y) >> shift) & 0xff);
                        b += int((other.pixel(x, y) >> shift) & 0xff);
                    }
                }
                largest = std::max(largest, std::abs(a - b) / (block * block));
            }
        }
    }
    return largest;
}

// Grains copied from pieces look as the filled paths they stand for: the same pixels but at
// their smoothed edges, where a grain's radii to an eighth of a pixel move a level by some
// tens (the painter's own fill moves one by a few for a 256th of a pixel), the overlaps of
// one band cancelling as one path's did, and the same light over any four pixels square.
TEST(HourglassView, GrainsFromPiecesLookAsFilledPaths) {
    for (double ratio : {1.0, 2.0}) {
        for (QSizeF size : {QSizeF(74, 98), QSizeF(120, 160), QSizeF(180, 240)}) {
            for (double phase : {0.2, 1.7, 5.05}) {
                SCOPED_TRACE(testing::Message() << ratio << " " << size.width() << " " << phase);
                const GrainsDrawn drawn = grainsDrawn(HourglassView{S::running(0.3, false), phase, true, std::nullopt},
                                                      size, ratio);
                EXPECT_GT(test::pixelsOtherThan(drawn.paths, Ember::ground().rgba()), 100);
                EXPECT_LE(largestDifference(drawn.pieces, drawn.paths), 48);
                EXPECT_LE(largestBlockDifference(drawn.pieces, drawn.paths, int(4 * ratio)), 6);
            }
        }
    }
}

// Each grain's piece is drawn once: frames again at the same moments draw none, and a
// running figure soon has the pieces its frames need.
TEST(HourglassView, GrainPiecesAreDrawnOnceAndReused) {
    for (double ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        QImage image((QSizeF(74, 98) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        const auto frames = [&](double from, int count) {
            const int before = GrainPieces::made();
            for (int frame = 0; frame < count; ++frame) {
                const double phase = from + double(frame) / LivingHourglass::framesPerSecond;
                QPainter painter(&image);
                HourglassView{S::running(0.5, false), phase, true, std::nullopt}.paint(painter, QRectF(0, 0, 74, 98),
                                                                                      {L::grains});
            }
            return GrainPieces::made() - before;
        };
        const int first = frames(7.9e8, 40);
        EXPECT_GT(first, 0);
        EXPECT_EQ(frames(7.9e8, 40), 0);
        // A minute and a half of frames, then ten seconds more.
        const int minute = frames(7.9e8 + 2, 1800);
        EXPECT_LE(frames(7.9e8 + 92.013, 200), (first + minute) / 50);
    }
}

// A glow large enough is filled unsmoothed, as it is all but clear at its rim: it looks as
// the smoothed one, which a turn of a hair still draws.
TEST(HourglassView, LargeGlowsLookAsSmoothedOnes) {
    for (const QSizeF size : {QSizeF(74, 98), QSizeF(54, 72), QSizeF(180, 240)}) {
        for (double phase : {0.0, 0.8, 1.7}) {
            const HourglassView view{S::running(0.5, true), phase, true, std::nullopt};
            QImage images[2];
            for (int i = 0; i < 2; ++i) {
                images[i] = QImage(size.toSize(), QImage::Format_ARGB32_Premultiplied);
                images[i].fill(Ember::ground());
                QPainter painter(&images[i]);
                if (i == 1) {
                    painter.rotate(0.0001);
                }
                view.paint(painter, QRectF(QPointF(0, 0), size), {L::glow});
            }
            // The ring of pixels at its rim, where it is all but clear, may differ by a few levels.
            EXPECT_LE(largestDifference(images[0], images[1]), 4) << size.width() << " " << phase;
        }
    }
}

// Counts the figure's paints and where they reach.
class PaintWatch : public QObject {
public:
    QRegion last;
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            last = static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        return false;
    }
};

TEST(LivingHourglass, FramesRepaintOnlyWhereTheFigureMovesAndTheScreenShowsItWhole) {
    ReduceMotion::instance().setOn(false);
    S pending = S::waiting(true);
    pending.glass = S::Glass::pending;
    S steadyGlow = S::running(0.5, false);
    steadyGlow.pulse = S::Pulse::none;
    for (const S& state : {S::running(0.5, false), steadyGlow, S::waiting(true), pending}) {
        // On a ground, as in a hero.
        QWidget window;
        window.resize(100, 130);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Ember::ground());
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        auto* figure = new LivingHourglass(state, &window);
        figure->setGeometry(10, 12, 74, 98);
        PaintWatch watch;
        figure->installEventFilter(&watch);
        window.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return figure->framesPainted() >= 30; }, 20000));
        // Past the glass's fading in, a frame reaches only where the figure moves.
        const QRect area = figure->frameArea();
        EXPECT_FALSE(area.isEmpty());
        EXPECT_LT(area.width() * area.height(), 74 * 98 * 3 / 4);
        // A whole repaint a busy machine's window system asks for may come between frames.
        EXPECT_TRUE(QTest::qWaitFor([&] { return area.contains(watch.last.boundingRect()); }));
        // What the window shows is the figure drawn whole at its last frame.
        int difference = 0;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                QImage whole(window.size(), QImage::Format_ARGB32_Premultiplied);
                whole.fill(Ember::ground());
                QPainter painter(&whole);
                painter.drawImage(figure->pos(), figure->view().image(QSizeF(figure->size())));
                painter.end();
                difference =
                    largestDifference(window.screen()->grabWindow(window.winId()).toImage(), whole);
                return difference <= 2;
            },
            10000))
            << difference;
    }
}

// A ground whose colours change across it, with a patch that can change on its own: what
// lies under a hero's glass, the wall and its translucent cards.
class Ground : public QWidget {
public:
    QColor patch = Qt::darkCyan;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, width(), height());
        gradient.setColorAt(0, Ember::ground());
        gradient.setColorAt(1, QColor(120, 40, 20));
        painter.fillRect(rect(), gradient);
        painter.fillRect(patchArea(), patch);
    }

public:
    QRect patchArea() const { return {37, 96, 5, 14}; }
};

class TranslucentCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(255, 240, 220, 28));
        painter.setPen(QPen(QColor(255, 255, 255, 40), 1));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    }
};

// A glass on a translucent card, as in a hero, in a window of the ground.
struct GlassOnCard {
    explicit GlassOnCard(const S& state)
        : card(new TranslucentCard(&window)), figure(new LivingHourglass(state, card)) {
        window.resize(140, 170);
        card->setGeometry(10, 10, 120, 150);
        figure->setGeometry(20, 22, 74, 98);
    }

    Ground window;
    TranslucentCard* card;
    LivingHourglass* figure;
};

// A frame is painted alone over what its parents painted under it, kept from the last paint
// that drew them: the window shows what painting all of it anew shows, and a change under
// the glass shows through.
TEST(LivingHourglass, FramesOverWhatLiesBeneathLookAsPaintedWithIt) {
    ReduceMotion::instance().setOn(false);
    int index = 0;
    for (const S& state : {S::running(0.5, false), S::running(0.2, true), S::waiting(true)}) {
        SCOPED_TRACE(index++);
        GlassOnCard glass(state);
        Ground& window = glass.window;
        LivingHourglass* figure = glass.figure;
        window.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return figure->framesOverBackdrop() >= 10; }, 20000));
        // The screen, and the window painted whole now, at the same frame.
        int difference = 0;
        const auto lookAsPaintedWhole = [&] {
            const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
            difference = largestDifference(shown, window.grab().toImage());
            return difference <= 1;
        };
        EXPECT_TRUE(lookAsPaintedWhole()) << difference;

        // The patch lies under the glow, where frames paint.
        ASSERT_TRUE(figure->frameArea().translated(figure->mapTo(&window, QPoint())).contains(window.patchArea()));
        // It shows through the glass: the same frame with another patch differs there.
        const QImage before = window.grab().toImage().copy(window.patchArea());
        window.patch = QColor(250, 200, 60);
        EXPECT_GT(largestDifference(before, window.grab().toImage().copy(window.patchArea())), 40);
        window.update(window.patchArea());
        const int frames = figure->framesOverBackdrop();
        ASSERT_TRUE(QTest::qWaitFor([&] { return figure->framesOverBackdrop() >= frames + 5; }, 20000));
        EXPECT_TRUE(lookAsPaintedWhole()) << difference;
    }
}

// What X shows of `window` against the window painted whole: the largest difference once
// they agree within a level, or the last one seen when they never do.
int differenceFromPaintedWhole(QWidget& window) {
    int difference = 0;
    (void)QTest::qWaitFor(
        [&] {
            const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
            difference = largestDifference(shown, window.grab().toImage());
            return difference <= 1;
        },
        10000);
    return difference;
}

// A frame leaves whatever lies over the glass as it is: a part of the card over the
// glow's edge, a sibling over half the glass, a panel of the window across it.
TEST(LivingHourglass, FramesLeaveWhatLiesOverTheGlass) {
    ReduceMotion::instance().setOn(false);
    struct Over {
        bool sibling;  // a sibling of the glass, or a child of the window over the card
        QRect geometry;
    };
    for (const Over& over : {Over{true, {20, 60, 40, 20}}, Over{true, {50, 30, 60, 120}},
                             Over{false, {0, 70, 140, 30}}}) {
        SCOPED_TRACE(over.geometry.y());
        GlassOnCard glass(S::running(0.5, false));
        Ground& window = glass.window;
        TranslucentCard* card = glass.card;
        LivingHourglass* figure = glass.figure;
        // Translucent, so Qt paints the glass whole under it.
        auto* cover = new TranslucentCard(over.sibling ? card : static_cast<QWidget*>(&window));
        cover->setGeometry(over.geometry);
        window.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return figure->framesPainted() >= 10; }, 20000));
        EXPECT_LE(differenceFromPaintedWhole(window), 1);
    }
}

// Whatever changes around a glass whose frames are under way, the window shows what
// painting all of it anew shows once the change is painted.
TEST(LivingHourglass, FramesFollowWhatChangesAroundTheGlass) {
    ReduceMotion::instance().setOn(false);
    struct Change {
        const char* name;
        std::function<void(QWidget& window, LivingHourglass& figure, QWidget& cover)> apply;
    };
    const std::vector<Change> changes = {
        {"the window grows", [](QWidget& window, auto&, auto&) { window.resize(220, 260); }},
        {"the glass moves", [](auto&, LivingHourglass& figure, auto&) { figure.move(34, 40); }},
        {"a panel opens over it", [](auto&, auto&, QWidget& cover) { cover.show(); }},
        {"the panel closes",
         [](auto&, auto&, QWidget& cover) {
             cover.show();
             QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
             cover.hide();
         }},
        {"its sand runs low",
         [](auto&, LivingHourglass& figure, auto&) { figure.setState(S::running(0.1, false)); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        GlassOnCard glass(S::running(0.5, false));
        Ground& window = glass.window;
        LivingHourglass* figure = glass.figure;
        auto* cover = new TranslucentCard(&window);
        cover->setGeometry(0, 70, 140, 30);
        cover->hide();
        window.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return figure->framesOverBackdrop() >= 10; }, 20000));
        change.apply(window, *figure, *cover);
        const int frames = figure->framesPainted();
        ASSERT_TRUE(QTest::qWaitFor([&] { return figure->framesPainted() >= frames + 10; }, 20000));
        EXPECT_LE(differenceFromPaintedWhole(window), 1);
    }
}

TEST(LivingHourglass, NoFramesWhileItsWindowIsMinimised) {
    ReduceMotion::instance().setOn(false);
    QWidget window;
    auto* figure = new LivingHourglass(S::running(0.5, false), &window);
    figure->resize(90, 120);
    window.resize(200, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return figure->ticking(); }, 5000));
    window.showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !figure->ticking(); }, 5000));
    window.showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return figure->ticking(); }, 5000));
    window.hide();
    EXPECT_FALSE(figure->ticking());
}

TEST(LivingHourglass, ItsShadowIsDrawnOncePerState) {
    QWidget parent;
    auto* figure = new LivingHourglass(S::running(0.5, true), &parent);
    figure->setGeometry(40, 40, 74, 98);
    QColor glow = HourglassColors::glow(*S::running(0.5, true).glow);
    glow.setAlphaF(0.4f);
    figure->setShadow(glow, 40);
    EXPECT_EQ(figure->shadowRect(), QRect(0, 0, 154, 178));
    QImage canvas(200, 200, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    figure->paintShadow(painter);
    painter.end();
    // Glowing around the glass, fading out to its edge.
    const int near = qAlpha(canvas.pixel(40 + 37, 40 + 98 + 4));
    EXPECT_GT(near, 0);
    EXPECT_LT(qAlpha(canvas.pixel(1, 1)), near);
    // No glow, no shadow.
    figure->setShadow(Qt::transparent, 40);
    canvas.fill(Qt::transparent);
    QPainter again(&canvas);
    figure->paintShadow(again);
    again.end();
    EXPECT_EQ(qAlpha(canvas.pixel(40 + 37, 40 + 98 + 4)), 0);
}

// The model's tick moves a running figure's sand by a hair each second: no pour, one
// drawing of the still layers, and the shadow left as it was cast, all within a level of
// what the new levels draw; a change a pixel shows still pours and casts anew.
TEST(LivingHourglass, ATicksHairOfSandCostsNoPourAndNoNewShadow) {
    ReduceMotion::instance().setOn(false);
    const S start = S::running(0.5, false);
    QColor glow = HourglassColors::glow(*start.glow);
    glow.setAlphaF(0.4f);
    const auto shadowOf = [](const LivingHourglass& figure) {
        QImage canvas(200, 200, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        figure.paintShadow(painter);
        return canvas;
    };
    const auto placed = [&](const S& state, QWidget& parent) {
        auto* figure = new LivingHourglass(state, &parent);
        figure->setGeometry(40, 40, 74, 98);
        figure->setShadow(glow, 40);
        return figure;
    };
    QWidget window;
    window.resize(200, 200);
    LivingHourglass* figure = placed(start, window);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return figure->framesPainted() >= 2; }, 10000));
    const QImage cast = shadowOf(*figure);
    const int draws = figure->stillDraws();

    const S ticked = S::running(0.5 - 1.0 / 3600, false);
    figure->setState(ticked);
    EXPECT_EQ(figure->levelAnimation().state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(SandLevels::of(figure->view().state), SandLevels::of(ticked));
    const int frames = figure->framesPainted();
    ASSERT_TRUE(QTest::qWaitFor([&] { return figure->framesPainted() >= frames + 4; }, 10000));
    EXPECT_LE(figure->stillDraws(), draws + 1);
    EXPECT_EQ(shadowOf(*figure), cast);
    QWidget other;
    EXPECT_LE(largestDifference(shadowOf(*placed(ticked, other)), cast), 1);

    const S poured = S::running(0.3, false);
    figure->setState(poured);
    EXPECT_EQ(figure->levelAnimation().state(), QAbstractAnimation::Running);
    EXPECT_EQ(shadowOf(*figure), shadowOf(*placed(poured, other)));
}

// Counts the paints that reach over the whole figure.
class WholePaints : public QObject {
public:
    explicit WholePaints(QWidget* figure) : figure_(figure) { figure->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint &&
            (QRegion(figure_->rect()) - static_cast<QPaintEvent*>(event)->region()).isEmpty()) {
            ++count;
        }
        return false;
    }

private:
    QWidget* figure_;
};

// Seconds of the model's ticks, each a sand move no pixel shows: the whole figure is not
// repainted, and the frames still look as the new levels draw.
TEST(LivingHourglass, TicksNoPixelShowsRepaintOnlyTheFrames) {
    ReduceMotion::instance().setOn(false);
    // A glow that holds still, so that frames repaint the falling sand alone.
    const auto at = [](double level) {
        S state = S::running(level, false);
        state.pulse = S::Pulse::none;
        return state;
    };
    LivingHourglass figure(at(0.5));
    figure.resize(74, 98);
    figure.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return figure.framesPainted() >= 2; }, 10000));
    const WholePaints whole(&figure);
    for (int second = 1; second <= 3; ++second) {
        SCOPED_TRACE(second);
        figure.setState(at(0.5 - second / 36000.0));
        const int frames = figure.framesPainted();
        ASSERT_TRUE(QTest::qWaitFor([&] { return figure.framesPainted() >= frames + 2; }, 10000));
    }
    EXPECT_EQ(whole.count, 0);
    EXPECT_LE(largestDifference(figure.grab().toImage(), figure.view().image(QSizeF(figure.size()))), 2);
}

// The figure drawn whole each frame, as it was before its layers were kept.
class WholeFigure : public QWidget {
public:
    WholeFigure(HourglassView view, QWidget* parent) : QWidget(parent), view_(std::move(view)) {
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        view_.paint(painter, QRectF(rect()));
    }

private:
    HourglassView view_;
};

// A hero's ground with the living figure on it, which paints the figure's shadow under it.
class ShadowGround : public QWidget {
public:
    LivingHourglass* figure = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        figure->paintShadow(painter);
    }
};

TEST(LivingHourglass, ItsGlowLooksAsTheDropShadowEffectCastIt) {
    // Motion reduced, so both draw the same still figure.
    ReduceMotion::instance().setOn(true);
    for (const S& state : {S::running(0.5, true), S::usedUp(), S::anchored()}) {
        if (!state.glow) {
            continue;
        }
        QColor glow = HourglassColors::glow(*state.glow);
        glow.setAlphaF(0.4f);
        const QRect place(40, 40, 74, 98);

        QWidget before;
        before.resize(200, 200);
        auto* whole = new WholeFigure(HourglassView{state, 0, false, std::nullopt}, &before);
        whole->setGeometry(place);
        auto* effect = new QGraphicsDropShadowEffect(whole);
        effect->setBlurRadius(40);
        effect->setOffset(0, 0);
        effect->setColor(glow);
        whole->setGraphicsEffect(effect);

        ShadowGround after;
        after.resize(200, 200);
        after.figure = new LivingHourglass(state, &after);
        after.figure->setGeometry(place);
        after.figure->setShadow(glow, 40);

        EXPECT_LE(largestDifference(before.grab().toImage(), after.grab().toImage()), 3);
    }
    ReduceMotion::instance().setOn(false);
}

}  // namespace hourglasstest
}  // namespace
}  // namespace kestrova
