/*
 * Draws an hourglass from a state, a phase and a motion flag, as a stack of layers from back to
 * front. layers() decides which layers a frame has, and paint() derives a Frame from the rectangle
 * and hands each layer to its own helper; shapes are given in design units and scaled by the
 * Frame. movingArea() and changedArea() tell a caller how little needs repainting between two
 * frames of one state. The pulsing glow, the falling grains and the splash are copied from images
 * kept per thread, so their helpers round size, opacity and position to steps. HourglassWidget
 * paints a view whose sand levels come from a SandAnimation.
 */
#include "ui/HourglassView.h"

#include <QPainterPathStroker>
#include <QRadialGradient>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/hourglass/HourglassStream.h"
#include "core/hourglass/SandLevels.h"
#include "ui/AnchorMark.h"
#include "ui/Ember.h"
#include "ui/GrainPieces.h"
#include "ui/HourglassColors.h"
#include "ui/SandAnimation.h"

namespace kestrova {

namespace G = HourglassGeometry;

namespace {

// Height of the glow's ellipse over its width: 46 units of horizontal radius give 34 of vertical.
constexpr double glowAspect = 17.0 / 23.0;
// The lone grain's timing, in the seconds of `phase`: it starts anew every 3.2, and falls, hops
// for 0.32 and fades for 0.35 within that. What is left of the cycle shows no grain, so a longer
// hop or fade eats into the pause.
constexpr double loneCycle = 3.2;
constexpr double hopSeconds = 0.32;
constexpr double fadeSeconds = 0.35;

// Clamped because callers pass products, such as 0.95 times a glow's strength, and setAlphaF()
// takes 0 to 1.
QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

// The stretch is shared between top and bottom, so (x, y) stays the centre of the ellipse however
// fast the grain falls.
QPainterPath grainsPath(const std::vector<SandGrain>& grains) {
    QPainterPath path;
    for (const SandGrain& g : grains) {
        path.addEllipse(QRectF(g.x - g.radius, g.y - g.radius - g.stretch / 2, 2 * g.radius,
                               2 * g.radius + g.stretch));
    }
    return path;
}

// Height of the pile's surface at `x`, with y growing downwards. 12.25 is 3.5 squared, so at x =
// 60 the bracket is zero and the result is exactly `peak`; further out the curve nears a slope of
// 0.62. At x = 72 the root is 12.5 and the surface lies 0.62 * 9 = 5.58 below the peak.
double pileSurface(double peak, double x) {
    return peak + 0.62 * (std::sqrt((x - 60) * (x - 60) + 12.25) - 3.5);
}

// Seconds for one full pulse. The 0 for no pulse is not fit to divide by; pulseFactor() returns
// before it would ask for it.
double pulsePeriod(HourglassState::Pulse pulse) {
    switch (pulse) {
        case HourglassState::Pulse::slow:
            return 3.4;
        case HourglassState::Pulse::fast:
            return 1.2;
        case HourglassState::Pulse::breathe:
            return 4.2;
        case HourglassState::Pulse::none:
            break;
    }
    return 0;
}

// Everything one draw derives from the view and its frame.
struct Frame {
    QRectF rect;
    // Painter units for one design unit; lengths such as pen widths and radii are multiplied by
    // it.
    double s;
    bool small;
    bool live;
    bool animate;
    double streamTime;
    double capHeight;
    double peak;
    double landing;

    // point() places single positions and place() whole paths; the helpers mix both in one layer,
    // so the two have to agree on where a design point lands.
    QPointF point(double x, double y) const { return {rect.x() + x * s, rect.y() + y * s}; }
    QPainterPath place(const QPainterPath& design) const { return fitFigurePath(design, rect); }
};

// layers() works out small, live and animate by the same conditions and the same limit of 40, so a
// change to one belongs in the other too; otherwise a layer could be listed for a frame set up
// without it.
Frame frameFor(const HourglassView& view, const QRectF& area) {
    Frame f{};
    f.rect = HourglassView::frame(area);
    f.s = f.rect.height() / G::designHeight;
    f.small = G::designHeight * f.s < 40;
    f.live = view.state.isRunning || view.state.isFrozen;
    f.animate = f.live && !f.small && view.motion;
    // A frozen glass takes one fixed moment, so its stream holds still while `phase` may go on
    // running for the glow.
    f.streamTime = view.state.isFrozen ? 2.75 : view.phase;
    f.capHeight = f.small ? 10 : 8;
    f.peak = G::peak(view.state.moundLevel);
    // Grains land half a unit above the peak; layers() uses the same half unit when it asks for
    // the lone grain.
    f.landing = f.peak - 0.5;
    return f;
}

// The gradient spans the whole figure, not the shape filled with it, so the colour at a given
// height stays the same as the sand level changes.
QLinearGradient downwards(const Frame& f, const QGradientStops& stops) {
    QLinearGradient gradient(f.rect.topLeft(), f.rect.bottomLeft());
    gradient.setStops(stops);
    return gradient;
}

// Past the radius the gradient goes on with its clear last stop, so a path larger than the circle
// is left untouched out there.
QRadialGradient fading(QPointF centre, double radius, const QColor& color) {
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0, color);
    gradient.setColorAt(1, withAlpha(color, 0));
    return gradient;
}

// The glow's ellipse of `radius` grown by `k`, centred on the painter's origin.
void fillGlow(QPainter& painter, const QColor& color, double radius, double k, double opacity) {
    painter.save();
    painter.scale(k, k * glowAspect);
    painter.setOpacity(painter.opacity() * opacity);
    // Clear at its rim, so once its radii are 12 pixels or more it looks the same
    // unsmoothed (its outermost pixels within a few levels of 255) and is filled a line at a
    // time, too few spans for the painter to wake its helper threads.
    const QTransform device = painter.deviceTransform();
    // The transform is read after the scaling above, so it already holds `k` and the aspect, and
    // the flatter vertical radius decides. With k = 1 on an unscaled painter a radius of 20 gives
    // 14.8 and goes unsmoothed, while 16 gives 11.8 and stays smoothed. A mirrored painter has a
    // negative factor and stays smoothed too.
    if (device.type() <= QTransform::TxScale && radius * std::min(device.m11(), device.m22()) >= 12) {
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fading({0, 0}, radius, color));
    painter.drawEllipse(QPointF(0, 0), radius, radius);
    painter.restore();
}

// Sets the painter to draw in the device's own pixels, whatever its transform was.
void inDevicePixels(QPainter& painter) {
    // The left factor is applied first, so the inverse cancels the whole chain from world to
    // device and leaves the identity. This needs a transform that can be inverted, which callers
    // ensure by asking for positive scales, and they wrap the call in save() and restore() because
    // it replaces the world transform.
    painter.setWorldTransform(painter.deviceTransform().inverted() * painter.worldTransform());
}

// One figure's steps, each drawn once as an image at the device's scale and position within
// a pixel, and then only copied. `half` is the room in device pixels from the figure's
// centre to the image's edge; `draw(painter, step)` draws a step about the painter's origin
// in the figure's own units.
class FigureSteps {
public:
    FigureSteps(QPoint half, QPointF fraction, QSizeF scale) : half_(half), fraction_(fraction), scale_(scale) {}

    QPoint half() const { return half_; }

    // Finds the step or draws it on first use. The reference points into a vector that may move
    // when another step is added, so it has to be used before the next call. `draw` must depend on
    // the step and the figure alone, since later calls for the same step get the first call's
    // pixels.
    template <typename Draw>
    const QImage& image(int step, const Draw& draw) {
        const auto found = std::find_if(images_.begin(), images_.end(), [step](const auto& i) { return i.first == step; });
        if (found != images_.end()) {
            return found->second;
        }
        // An odd size gives the figure a middle pixel at `half_`: a half of 40 makes 81 pixels, 40
        // on either side.
        QImage image(2 * half_.x() + 1, 2 * half_.y() + 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The fraction keeps the figure's place within a pixel, so a copy to whole pixels lands
        // where a direct drawing would.
        painter.translate(QPointF(half_) + fraction_);
        painter.scale(scale_.width(), scale_.height());
        draw(painter, step);
        // The painter has to let go of the image before it is moved into the list.
        painter.end();
        images_.emplace_back(step, std::move(image));
        return images_.back().second;
    }

private:
    QPoint half_;
    QPointF fraction_;
    QSizeF scale_;
    std::vector<std::pair<int, QImage>> images_;
};

// The steps of the figure `key` names, kept for the last few figures until their size or
// scale changes; `make` makes them for a figure not kept.
template <typename Key, typename Make>
FigureSteps& keptSteps(std::vector<std::pair<Key, FigureSteps>>& kept, const Key& key, const Make& make) {
    // Looks the figure up by its key and makes it if it is missing. The returned reference holds
    // until a later call adds or drops a figure.
    auto found = std::find_if(kept.begin(), kept.end(), [&](const auto& k) { return k.first == key; });
    if (found == kept.end()) {
        constexpr std::size_t figures = 4;
        // The figure made first goes first, even if it was used a moment ago, as a hit doesn't
        // change the order. With more than four figures drawn in turn, each would be made again
        // every frame.
        if (kept.size() == figures) {
            kept.erase(kept.begin());
        }
        kept.emplace_back(key, make());
        found = kept.end() - 1;
    }
    return found->second;
}

// A pulsing glow's steps: a gradient filled anew each frame cost more than the rest of the
// frame's drawing.
struct GlowSteps {
    // `k` to a 128th: within a level of the glow drawn at its own scale.
    static constexpr int kSteps = 128;

    // The colour carries its alpha, so a change of the glow's strength makes another figure.
    struct Key {
        QRgb color;
        double width;
        double height;
        QPointF fraction;
        friend bool operator==(const Key&, const Key&) = default;
    };

    // Returns the image for one moment of the pulse and sets `at` to the device pixel for its top
    // left corner. `device` must only scale and shift, since the image is copied without turning
    // or shearing.
    static const QImage& step(const QColor& color, double radius, QPointF centre,
                              const QTransform& device, double k, double opacity, QPoint& at) {
        thread_local std::vector<std::pair<Key, FigureSteps>> kept;
        // Splits the centre into a whole pixel, where the copy goes, and a fraction from 0 up to 1
        // that is drawn into the image. floor() keeps the fraction positive for centres left of or
        // above the origin.
        const QPointF whole(std::floor(centre.x()), std::floor(centre.y()));
        const Key key{color.rgba(), radius * device.m11(), radius * device.m22(), centre - whole};
        FigureSteps& figure = keptSteps(kept, key, [&] {
            // Room for the widest pulse and the smoothed edge.
            const QPoint half(int(std::ceil(key.width * 1.07)) + 2,
                              int(std::ceil(key.height * glowAspect * 1.07)) + 2);
            return FigureSteps(half, key.fraction, QSizeF(device.m11(), device.m22()));
        });
        // The figure's centre lies in the image's middle pixel, `half` in from the corner.
        at = whole.toPoint() - figure.half();
        // The widest pulse, 1.06, rounds to 136 of 128, or 1.0625, and stays inside the 1.07 the
        // image has room for. Over a pulse this takes 17 values and the opacity 19, and both rise
        // together, so a figure gathers at most 35 images.
        const int kStep = int(std::lround(k * kSteps));
        const int opacityStep = int(std::lround(opacity * 64));
        // Packs both steps into one number. The opacity step runs from 0 to 64, so a factor of 65
        // keeps pairs apart: k = 1 with an opacity of 55/64 is 128 * 65 + 55 = 8375. The glow is
        // drawn from the rounded steps, not from `k` and `opacity`, so it doesn't matter which
        // moment draws the image first.
        return figure.image(kStep * 65 + opacityStep, [&](QPainter& painter, int) {
            fillGlow(painter, color, radius, double(kStep) / kSteps, double(opacityStep) / 64);
        });
    }
};

// The glow's growth and opacity at a moment of its pulse. The opacity goes in steps of a
// 64th, within two levels of the glow: the painter builds a gradient's colour table again
// for each new opacity, and a pulse through every 256th passes more than its cache of
// tables keeps.
struct GlowPulse {
    double k;
    double opacity;
};

// Growth runs from 0.94 to 1.06 and opacity from 0.72 to 1 as the pulse factor goes from 0 to 1.
// At rest the factor is 0.5, which gives the plain size and an opacity of 55/64.
GlowPulse glowPulse(const HourglassView& view) {
    const double p = view.pulseFactor();
    return {0.94 + 0.12 * p, std::round((0.72 + 0.28 * p) * 64) / 64};
}

// The step a pulsing glow is copied from: two moments of one step draw the same pixels.
std::pair<long, long> glowStep(const HourglassView& view) {
    // Has to round as GlowSteps::step() does, or changedArea() would skip a frame whose pixels
    // differ.
    const GlowPulse pulse = glowPulse(view);
    return {std::lround(pulse.k * GlowSteps::kSteps), std::lround(pulse.opacity * 64)};
}

// Needs a state with a glow, as it is dereferenced unchecked; layers() lists the layer on that
// condition.
void drawGlow(QPainter& painter, const HourglassView& view, const Frame& f) {
    const QColor color = withAlpha(HourglassColors::glow(*view.state.glow), 0.95 * view.state.glowStrength);
    const double radius = 46 * f.s;
    const auto [k, opacity] = glowPulse(view);
    const QTransform device = painter.deviceTransform();
    // A pulsing glow is copied from its kept steps. A still one, or a painter that turns, shears
    // or mirrors, is filled directly below.
    if (view.moves(HourglassLayer::glow) && device.type() <= QTransform::TxScale && device.m11() > 0 &&
        device.m22() > 0) {
        QPoint at;
        const QImage& step =
            GlowSteps::step(color, radius, device.map(f.point(60, 118)), device, k, opacity, at);
        painter.save();
        inDevicePixels(painter);
        painter.drawImage(at, step);
        painter.restore();
        return;
    }
    painter.save();
    painter.translate(f.point(60, 118));
    fillGlow(painter, color, radius, k, opacity);
    painter.restore();
}

// Fills the sand with its tone, then the same path again with a shadow that is darkest at the
// bottom of the funnel.
void drawTopSand(QPainter& painter, const HourglassView& view, const Frame& f) {
    const double edge = G::topEdge(view.state.sandLevel);
    const QPainterPath sand = f.place(figurePolygon(G::topSand(edge)));
    painter.fillPath(sand, downwards(f, HourglassColors::stops(view.state.sand)));
    const FigurePoint bottom = G::funnelBottom(edge);
    // The half width shrinks with the sand, so the radius is held at 1 or more to leave the
    // gradient a circle to fade over.
    const double radius = std::max(1.15 * G::halfWidth(edge) * f.s, 1.0);
    painter.fillPath(sand, fading(f.point(bottom.x, bottom.y), radius,
                                  withAlpha(Qt::black, f.small ? 0.2 : 0.34)));
}

void drawStream(QPainter& painter, const Frame& f) {
    const double top = f.small ? 6 : 3;
    const double foot = f.small ? 5 : 2.2;
    // The stream ends at the pile's peak, but never above 81, so a peak close to the neck still
    // leaves a shape one unit tall below its top at 80.
    const double b = std::max(f.landing + 0.5, 81.0);
    QPainterPath stream;
    stream.addPolygon(QPolygonF(
        {{60 - top / 2, 80}, {60 + top / 2, 80}, {60 + foot / 2, b}, {60 - foot / 2, b}}));
    stream.closeSubpath();
    // Faint when grains are drawn over it, nearly solid when it has to show the flow alone, as in
    // a small glass or with motion off.
    painter.fillPath(f.place(stream), withAlpha(Ember::sandLight(), f.animate ? 0.26 : 0.95));
}

// The light where the grains land, an ellipse for a frame of scale `s`.
void fillSplash(QPainter& painter, QPointF centre, double s, double strength) {
    QPainterPath splash;
    splash.addEllipse(centre, 9 * s, 4 * s);
    painter.fillPath(splash, fading(centre, 9 * s, withAlpha(Ember::sandLight(), strength)));
}

// One band's grains as one fill, for a painter that turns or shears (pieces need one
// that only scales and shifts).
void fillGrains(QPainter& painter, const Frame& f, const std::vector<SandGrain>& grains,
                const QColor& color) {
    painter.fillPath(f.place(grainsPath(grains)), color);
}

// Whether the painter only scales and shifts, as pieces drawn at the device's scale allow.
bool scalesOnly(const QTransform& device) {
    // Qt orders its transform types from none through shift to scale, so the comparison admits all
    // three. Positive factors rule out mirroring, which would turn the sizes computed for the
    // pieces negative.
    return device.type() <= QTransform::TxScale && device.m11() > 0 && device.m22() > 0;
}

// Indexed by GrainBand, from solid to gone, so the order here must follow that enum. A grain of
// alpha 0.6 falls in the dimming band and is drawn at 0.68; four fixed alphas let the grains of a
// band share one fill.
constexpr double grainBandAlpha[] = {0.96, 0.68, 0.38, 0.14};

// The falling grains from pieces drawn once, all four bands onto one small image copied in
// one go: no path to build, and no fill of many spans for the painter's helper threads.
void drawGrainPieces(QPainter& painter, const Frame& f, const std::vector<SandGrain>& grains) {
    const QTransform device = painter.deviceTransform();
    // Kept from frame to frame, so that a frame allocates nothing.
    thread_local std::array<std::vector<GrainPieces::Grain>, 4> bands;
    thread_local std::vector<GrainPieces::Grain> all;
    thread_local QImage drawn;
    // The lists keep the last frame's grains, and clearing them leaves their storage in place.
    for (auto& band : bands) {
        band.clear();
    }
    all.clear();
    for (const SandGrain& g : grains) {
        // Centre and half sizes in device pixels. Half the stretch goes to the vertical half size,
        // matching the ellipse grainsPath() builds for other painters.
        const GrainPieces::Grain placed{device.map(f.point(g.x, g.y)),
                                        QSizeF(g.radius * f.s * device.m11(),
                                               (g.radius + g.stretch / 2) * f.s * device.m22())};
        bands[std::size_t(grainBand(g.alpha))].push_back(placed);
        all.push_back(placed);
    }
    const QRect reach = GrainPieces::reach(all);
    if (reach.isEmpty()) {
        return;
    }
    // The image grows in either direction when needed and doesn't shrink, so a glass whose grains
    // spread differently from frame to frame settles on one size.
    if (drawn.width() < reach.width() || drawn.height() < reach.height()) {
        drawn = QImage(std::max(drawn.width(), reach.width()), std::max(drawn.height(), reach.height()),
                       QImage::Format_ARGB32_Premultiplied);
    }
    // Clears just the part this frame uses. It is needed after growing too, as a new QImage starts
    // with undefined pixels; all zero is transparent in this format.
    for (int y = 0; y < reach.height(); ++y) {
        std::memset(drawn.scanLine(y), 0, std::size_t(reach.width()) * sizeof(QRgb));
    }
    for (std::size_t band = 0; band < bands.size(); ++band) {
        GrainPieces::fill(drawn, reach.topLeft(), QSizeF(device.m11(), device.m22()), bands[band],
                          withAlpha(Ember::sandLight(), grainBandAlpha[band]));
    }
    painter.save();
    inDevicePixels(painter);
    // The source rectangle matters: beyond it the image may still hold grains of an earlier,
    // larger frame.
    painter.drawImage(reach.topLeft(), drawn, QRect(QPoint(0, 0), reach.size()));
    painter.restore();
}

// `radius` is the frame's scale, which fillSplash() multiplies by 9 and 4 for the ellipse. The
// painter's scales are kept apart from it because the image is drawn through them.
struct SplashKey {
    double radius;
    double scaleX;
    double scaleY;
    QPointF fraction;
    friend bool operator==(const SplashKey&, const SplashKey&) = default;
};

// The light where the grains land, at each of its steps of strength.
const QImage& splashStep(QPointF centre, double radius, const QTransform& device, int strength, QPoint& at) {
    thread_local std::vector<std::pair<SplashKey, FigureSteps>> kept;
    const QPointF placed = device.map(centre);
    const QPointF whole(std::floor(placed.x()), std::floor(placed.y()));
    // The light fades out to its edge, so a place within a 32nd of a pixel draws it
    // alike: the pile's peak creeping each second makes no new images.
    constexpr double placeSteps = 32;
    // Taken before rounding, so it may round up to a full 1: 0.99 * 32 is 31.68, which becomes
    // 32/32. The picture then sits one pixel further on, within the two pixels of spare room
    // around it.
    const QPointF fraction = placed - whole;
    const SplashKey key{radius, device.m11(), device.m22(),
                        QPointF(std::round(fraction.x() * placeSteps) / placeSteps,
                                std::round(fraction.y() * placeSteps) / placeSteps)};
    FigureSteps& figure = keptSteps(kept, key, [&] {
        const QPoint half(int(std::ceil(9 * key.radius * key.scaleX)) + 2,
                          int(std::ceil(4 * key.radius * key.scaleY)) + 2);
        return FigureSteps(half, key.fraction, QSizeF(key.scaleX, key.scaleY));
    });
    at = whole.toPoint() - figure.half();
    // drawGrains() passes strengths from 32 to 54 of 128, so a figure holds at most 23 images.
    return figure.image(strength, [&](QPainter& painter, int step) {
        fillSplash(painter, {0, 0}, key.radius, double(step) / 128);
    });
}

// Draws the falling grains and then the light at the spot they land on. The grains start at the
// neck, y = 80, and the stream is given the pile's surface as a function, so it can ask for the
// height at any x.
void drawGrains(QPainter& painter, const Frame& f) {
    const double peak = f.peak;
    const auto grains = HourglassStream::grains(f.streamTime, 80, f.landing,
                                                [peak](double x) { return pileSurface(peak, x); });
    // Decides both halves below: pieces and a kept splash for a painter that only scales and
    // shifts, paths and a direct fill for any other.
    const bool pieces = scalesOnly(painter.deviceTransform());
    if (pieces) {
        drawGrainPieces(painter, f, grains);
    } else {
        // Each band is collected and filled as one path, in the same order and with the same
        // alphas as the pieces.
        for (int band = 0; band < 4; ++band) {
            std::vector<SandGrain> members;
            for (const SandGrain& g : grains) {
                if (int(grainBand(g.alpha)) == band) {
                    members.push_back(g);
                }
            }
            fillGrains(painter, f, members, withAlpha(Ember::sandLight(), grainBandAlpha[band]));
        }
    }
    // The flicker multiplies two sines of unrelated speeds, so it shows no plain rhythm. It moves
    // the strength between 0.6 and 1 times 0.42.
    const double t = f.streamTime;
    // In steps of a 128th, within a level, for the same cache as the glow's pulse.
    const int strength = int(std::lround(0.42 * (0.8 + 0.2 * std::sin(13.1 * t) * std::sin(7.3 * t)) * 128));
    const QPointF centre = f.point(60, peak);
    if (pieces) {
        QPoint at;
        const QImage& step = splashStep(centre, f.s, painter.deviceTransform(), strength, at);
        painter.save();
        inDevicePixels(painter);
        painter.drawImage(at, step);
        painter.restore();
        return;
    }
    // Uses the rounded strength, so this way of drawing has the same brightness as the kept
    // images.
    fillSplash(painter, centre, f.s, double(strength) / 128);
}

// Fills the pile with its tone and lays a light over it, centred 1.5 units below the peak so that
// it falls inside the sand.
void drawPile(QPainter& painter, const HourglassView& view, const Frame& f) {
    const QPainterPath pile = f.place(figurePolygon(G::pile(f.peak)));
    painter.fillPath(pile, downwards(f, HourglassColors::stops(view.state.mound)));
    painter.fillPath(pile, fading(f.point(60, f.peak + 1.5), 11 * f.s,
                                  withAlpha(Ember::sandLight(), f.small ? 0.18 : 0.28)));
}

void drawOutline(QPainter& painter, const HourglassView& view, const Frame& f) {
    QLinearGradient gradient(f.rect.topLeft(), f.rect.bottomRight());
    gradient.setStops(HourglassColors::strokeStops(view.state.glass));
    // A small glass gets a thicker line in design units to stay visible: at a scale of 0.2, 7
    // units are 1.4 wide where 2.5 would be 0.5.
    QPen pen(QBrush(gradient), (f.small ? 7 : 2.5) * f.s, Qt::SolidLine, Qt::FlatCap,
             Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.save();
    // Multiplied with the painter's own opacity, so a caller that fades the whole figure keeps its
    // effect.
    painter.setOpacity(painter.opacity() * view.outlineOpacity());
    painter.strokePath(f.place(HourglassPart{}.path()), pen);
    painter.restore();
}

void drawHighlight(QPainter& painter, const Frame& f) {
    QPen pen(withAlpha(Qt::white, 0.55), 2 * f.s, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.strokePath(f.place(HourglassPart{HourglassPart::Kind::highlight}.path()), pen);
}

void drawAnchor(QPainter& painter, const Frame& f) {
    const QPainterPath mark = f.place(HourglassPart{HourglassPart::Kind::anchor}.path());
    QPen rim(withAlpha(Ember::ground(), 0.9), 3 * f.s, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin);
    rim.setMiterLimit(10);
    // The rim is centred on the mark's edge and drawn first; the fill then covers its inner half,
    // leaving 1.5 units showing outside.
    painter.strokePath(mark, rim);
    painter.fillPath(mark, Ember::ember());
}

}  // namespace

// Builds a part in design units, centred on x = 60. The body narrows from 76 units wide to a neck
// of 16 between y = 76 and 84, the heights the sand and the stream are built around.
QPainterPath HourglassPart::path() const {
    QPainterPath path;
    switch (kind) {
        case Kind::cap:
            // Both caps grow away from the glass: with a height of 8 the top one covers y from 8
            // to 16 and the bottom one from 144 to 152. The body runs from 12 to 148, so its ends
            // are tucked 4 units under the caps, which are drawn later.
            path.addRoundedRect(QRectF(18, top ? 16 - height : 144, 84, height), 4, 4);
            break;
        case Kind::body:
            path.moveTo(22, 12);
            path.lineTo(98, 12);
            path.lineTo(98, 32);
            path.cubicTo(98, 52, 80, 64, 68, 76);
            path.lineTo(68, 84);
            path.cubicTo(80, 96, 98, 108, 98, 128);
            path.lineTo(98, 148);
            path.lineTo(22, 148);
            path.lineTo(22, 128);
            path.cubicTo(22, 108, 40, 96, 52, 84);
            path.lineTo(52, 76);
            path.cubicTo(40, 64, 22, 52, 22, 32);
            path.closeSubpath();
            break;
        case Kind::highlight:
            path.moveTo(31, 20);
            path.cubicTo(31, 34, 37, 42, 45, 50);
            break;
        case Kind::anchor:
            path = AnchorMark::fit(QRectF(48, 66, 24, 28));
            break;
    }
    return path;
}

// The limits are exclusive, so an alpha of exactly 0.78 counts as dimming. Even the last band is
// still drawn, at its faint alpha.
GrainBand grainBand(double alpha) {
    if (alpha > 0.78) {
        return GrainBand::solid;
    }
    if (alpha > 0.52) {
        return GrainBand::dimming;
    }
    if (alpha > 0.26) {
        return GrainBand::faint;
    }
    return GrainBand::gone;
}

QPainterPath fitFigurePath(const QPainterPath& design, const QRectF& rect) {
    const FigurePlacement p = G::fit({rect.x(), rect.y(), rect.width(), rect.height()});
    QTransform transform;
    // Each call on a QTransform goes in front of what is there, so points are scaled first and
    // then shifted. Swapping the two would scale the offset as well.
    transform.translate(p.dx, p.dy);
    transform.scale(p.scale, p.scale);
    return transform.map(design);
}

QPainterPath figurePolygon(const std::vector<FigurePoint>& points) {
    QPainterPath path;
    // front() needs at least one point; no points give an empty path, which fills nothing.
    if (points.empty()) {
        return path;
    }
    path.moveTo(points.front().x, points.front().y);
    for (size_t i = 1; i < points.size(); ++i) {
        path.lineTo(points[i].x, points[i].y);
    }
    path.closeSubpath();
    return path;
}

// Tells whether a picture of `drawn` can stand for `state` on a figure `deviceHeight` device
// pixels tall.
bool HourglassView::drawsAlike(const HourglassState& drawn, const HourglassState& state,
                               double deviceHeight) {
    const SandLevels levels = SandLevels::of(drawn);
    // Puts the drawn levels into the new state: if the result still differs from `drawn`,
    // something other than the levels has changed and needs drawing.
    if (levels.applied(state) != drawn) {
        return false;
    }
    constexpr double leastMove = 1.0 / 64;  // device pixels, as a pour's least step
    // Turns design units into device pixels. On a figure twice the design height, the levels may
    // move by less than 1/128 of a unit.
    return SandLevels::moved(levels, SandLevels::of(state)) * deviceHeight /
               G::designHeight < leastMove;
}

// The figure's own rectangle inside `rect`, in the design's proportions; paint() derives its scale
// and the small limit from this, not from `rect`.
QRectF HourglassView::frame(const QRectF& rect) {
    const FigurePlacement p = G::fit({rect.x(), rect.y(), rect.width(), rect.height()});
    return {p.dx, p.dy, G::designWidth * p.scale, G::designHeight * p.scale};
}

// Runs from 0 to 1 and back along a sine. The 0.5 for a still glass is also the value at phase 0,
// so a pulse that begins there starts without a jump. A slow pulse reaches 1 after a quarter of
// its period, at 0.85.
double HourglassView::pulseFactor() const {
    if (!motion || state.pulse == HourglassState::Pulse::none) {
        return 0.5;
    }
    return (1 + std::sin(2 * std::numbers::pi * phase / pulsePeriod(state.pulse))) / 2;
}

// A pending glass fades its outline in from 0.35 to 1 over 0.72 seconds: at 0.36 it is 0.675.
// Without a time of appearance, or with motion off, it is fully there at once.
double HourglassView::outlineOpacity() const {
    if (state.glass == HourglassState::Glass::pending && motion && appearSeconds &&
        *appearSeconds < 0.72) {
        return 0.35 + 0.65 * *appearSeconds / 0.72;
    }
    return 1;
}

// The single grain at this phase, or nothing during the pause, in a running glass or with motion
// off. It falls, hops aside from the landing and fades where it comes to rest.
std::optional<SandGrain> HourglassView::loneGrain(double landing) const {
    if (!state.dropsGrain || !motion || state.isRunning) {
        return std::nullopt;
    }
    const double c = std::fmod(phase, loneCycle);
    const double fall = HourglassStream::fallTime(80, landing);
    if (c < fall) {
        // The speed is 16 + 150c, the derivative of the fall, and the stretch follows it, so the
        // grain lengthens as it gets faster.
        return SandGrain{60, 80 + 16 * c + 75 * c * c, 1.6, 0.008 * (16 + 150 * c), 1};
    }
    const double u = c - fall;
    if (u >= hopSeconds + fadeSeconds) {
        return std::nullopt;
    }
    const bool hopping = u < hopSeconds;
    // The hop's height, -24u + 75u², is back at zero when u = 24/75 = 0.32, which is hopSeconds,
    // so the grain returns to `landing` just as the fade starts. It rises 1.92 units halfway and
    // drifts 1.12 sideways. Changing the hop's length or either factor alone would make it jump.
    return SandGrain{60 + 3.5 * std::min(u, hopSeconds),
                     hopping ? landing - 24 * u + 75 * u * u : landing, 1.6, 0,
                     hopping ? 1 : 1 - (u - hopSeconds) / fadeSeconds};
}

// Lists a frame's layers in painting order, back to front. `frameHeight` is the height of frame(),
// not of the widget; below 40 the grains, the highlight and the anchor are left out.
std::vector<HourglassLayer> HourglassView::layers(double frameHeight) const {
    using L = HourglassLayer;
    const bool small = frameHeight < 40;
    const bool live = state.isRunning || state.isFrozen;
    const bool animate = live && !small && motion;
    const bool markable = !small && state.glass != HourglassState::Glass::ink;
    std::vector<L> shown;
    // Calls run in the order of drawing, so moving a line changes what covers what.
    const auto add = [&](bool when, L layer) {
        if (when) {
            shown.push_back(layer);
        }
    };
    add(state.glow.has_value(), L::glow);
    add(true, L::glassFill);
    add(state.sandLevel > 0.002, L::topSand);
    add(live, L::stream);
    add(animate, L::grains);
    add(loneGrain(G::peak(state.moundLevel) - 0.5).has_value(), L::loneGrain);
    add(state.moundLevel > 0.002, L::pile);
    add(true, L::outline);
    add(true, L::topCap);
    add(true, L::bottomCap);
    add(markable, L::highlight);
    add(markable && state.showsAnchor, L::anchor);
    return shown;
}

// Whether a layer may change as time passes with the state unchanged. Grains count as moving even
// when frozen; drawsLayerAlike() sorts that case out.
bool HourglassView::moves(HourglassLayer layer) const {
    switch (layer) {
        case HourglassLayer::glow:
            return motion && state.pulse != HourglassState::Pulse::none;
        case HourglassLayer::grains:
        case HourglassLayer::loneGrain:
            return true;
        case HourglassLayer::outline:
            return outlineOpacity() != 1;
        case HourglassLayer::glassFill:
        case HourglassLayer::topSand:
        case HourglassLayer::stream:
        case HourglassLayer::pile:
        case HourglassLayer::topCap:
        case HourglassLayer::bottomCap:
        case HourglassLayer::highlight:
        case HourglassLayer::anchor:
            break;
    }
    return false;
}

namespace {

// Where a moving layer can draw in any frame of its state.
QRectF layerArea(HourglassLayer layer, const Frame& f, const QRectF& rect) {
    const auto designArea = [&f](double left, double top, double right, double bottom) {
        return QRectF(f.point(left, top), f.point(right, bottom));
    };
    switch (layer) {
        case HourglassLayer::glow: {
            // The ellipse at its widest pulse.
            const double x = 46 * 1.06;
            const double y = x * glowAspect;
            return designArea(60 - x, 118 - y, 60 + x, 118 + y);
        }
        case HourglassLayer::grains:
        case HourglassLayer::loneGrain:
            // From the neck to the bottom cap, splashes and the landing's light included.
            return designArea(44, 76, 76, 150);
        default:
            // The outline gets here when it fades in, and it runs around the whole figure.
            // movingArea() relies on getting `rect` itself back to stop early.
            return rect;
    }
}

// Whether `layer` draws the same pixels in two frames of one state.
bool drawsLayerAlike(HourglassLayer layer, const HourglassView& a, const HourglassView& b,
                     const Frame& f) {
    // Compares what is drawn rather than the time: two phases that round to the same glow step, or
    // that both fall in the lone grain's pause, count as alike.
    switch (layer) {
        case HourglassLayer::glow:
            return glowStep(a) == glowStep(b);
        case HourglassLayer::grains:
            // A frozen stream holds its grains where they are.
            return a.phase == b.phase || a.state.isFrozen;
        case HourglassLayer::loneGrain:
            return a.loneGrain(f.landing) == b.loneGrain(f.landing);
        case HourglassLayer::outline:
            return a.outlineOpacity() == b.outlineOpacity();
        default:
            // Layers that don't move depend on the state alone, which both views share.
            return !a.moves(layer) && !b.moves(layer);
    }
}

}  // namespace

// Everything that may change in later frames of this state, empty if nothing moves. A caller can
// keep the rest as a picture.
QRectF HourglassView::movingArea(const QRectF& rect) const {
    const Frame f = frameFor(*this, rect);
    QRectF area;
    for (HourglassLayer layer : layers(f.rect.height())) {
        if (moves(layer)) {
            const QRectF reach = layerArea(layer, f, rect);
            // Nothing can add to the whole rectangle, so the remaining layers needn't be looked
            // at.
            if (reach == rect) {
                return rect;
            }
            area |= reach;
        }
    }
    return area;
}

// The part to repaint when going from `before` to this view, empty if both draw the same. Both
// must have the same state: a changed sand level, for one, is not noticed here, since layers that
// don't move are passed over.
QRectF HourglassView::changedArea(const HourglassView& before, const QRectF& rect) const {
    const Frame f = frameFor(*this, rect);
    std::vector<HourglassLayer> drawn = layers(f.rect.height());
    // Takes in layers that were drawn before but are gone now, such as a lone grain that has faded
    // out, so that their old pixels get repainted.
    for (HourglassLayer layer : before.layers(f.rect.height())) {
        if (std::find(drawn.begin(), drawn.end(), layer) == drawn.end()) {
            drawn.push_back(layer);
        }
    }
    QRectF area;
    for (HourglassLayer layer : drawn) {
        // Asks both views, because an outline that has just finished its fade no longer moves but
        // still differs from the frame before.
        if ((moves(layer) || before.moves(layer)) && !drawsLayerAlike(layer, *this, before, f)) {
            area |= layerArea(layer, f, rect);
        }
    }
    return area & rect;
}

void HourglassView::paint(QPainter& painter, const QRectF& rect) const {
    paint(painter, rect, layers(frame(rect).height()));
}

// Draws the given layers in the order given, so a caller can split a frame into a kept picture and
// its moving parts. The layers should come from layers() of this same view: the glow and the lone
// grain are dereferenced without a check.
void HourglassView::paint(QPainter& painter, const QRectF& rect,
                          const std::vector<HourglassLayer>& only) const {
    const Frame f = frameFor(*this, rect);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor capColor = HourglassColors::cap(state.glass);
    for (HourglassLayer layer : only) {
        switch (layer) {
            case HourglassLayer::glow:
                drawGlow(painter, *this, f);
                break;
            case HourglassLayer::glassFill:
                painter.fillPath(f.place(HourglassPart{}.path()),
                                 HourglassColors::fill(state.glass));
                break;
            case HourglassLayer::topSand:
                drawTopSand(painter, *this, f);
                break;
            case HourglassLayer::stream:
                drawStream(painter, f);
                break;
            case HourglassLayer::grains:
                drawGrains(painter, f);
                break;
            case HourglassLayer::loneGrain: {
                const SandGrain grain = *loneGrain(f.landing);
                painter.fillPath(f.place(grainsPath({grain})),
                                 withAlpha(Ember::sandLight(), grain.alpha));
                break;
            }
            case HourglassLayer::pile:
                drawPile(painter, *this, f);
                break;
            case HourglassLayer::outline:
                drawOutline(painter, *this, f);
                break;
            case HourglassLayer::topCap:
                painter.fillPath(f.place(HourglassPart::cap(true, f.capHeight).path()), capColor);
                break;
            case HourglassLayer::bottomCap:
                painter.fillPath(f.place(HourglassPart::cap(false, f.capHeight).path()), capColor);
                break;
            case HourglassLayer::highlight:
                drawHighlight(painter, f);
                break;
            case HourglassLayer::anchor:
                drawAnchor(painter, f);
                break;
        }
    }
    painter.restore();
}

// Rounds up, so a fractional size isn't cut off: 12.3 at a ratio of 1.5 is 18.45 and becomes 19
// pixels.
QImage HourglassView::image(QSizeF size, double devicePixelRatio) const {
    QImage picture(QSize(int(std::ceil(size.width() * devicePixelRatio)),
                         int(std::ceil(size.height() * devicePixelRatio))),
                   QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is opened, so that it works in the units of `size` and draws at the
    // device's resolution.
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    paint(painter, QRectF(QPointF(0, 0), size));
    return picture;
}

HourglassWidget::HourglassWidget(HourglassView view, QWidget* parent)
    : QWidget(parent),
      view_(std::move(view)),
      sand_(new SandAnimation(SandLevels::of(view_.state), this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Has layouts ask for the height that suits a width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// The new levels go to the animation as its target, while the rest of the state shows from the
// next paint on.
void HourglassWidget::setView(const HourglassView& view) {
    view_ = view;
    sand_->moveTo(SandLevels::of(view_.state));
    update();
}

// The view as it is shown now, with the animation's current levels in place of those last set;
// paintEvent() draws this one.
HourglassView HourglassWidget::view() const {
    HourglassView shown = view_;
    shown.state = sand_->shown().applied(shown.state);
    return shown;
}

QVariantAnimation& HourglassWidget::levelAnimation() {
    return sand_->animation();
}

void HourglassWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    view().paint(painter, QRectF(rect()));
}

}  // namespace kestrova
