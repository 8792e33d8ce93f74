#pragma once

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QWidget>
#include <optional>
#include <vector>

#include "core/hourglass/HourglassGeometry.h"
#include "core/hourglass/HourglassState.h"
#include "core/hourglass/SandGrain.h"

class QVariantAnimation;

namespace kestrova {

// The fixed parts of the glass, in design units.
struct HourglassPart {
    enum class Kind { cap, body, highlight, anchor };
    Kind kind = Kind::body;
    bool top = true;    // caps only
    double height = 8;  // caps only

    static HourglassPart cap(bool top, double height) { return {Kind::cap, top, height}; }
    QPainterPath path() const;
};

// The figure's layers, back to front.
enum class HourglassLayer {
    glow,
    glassFill,
    topSand,
    stream,
    grains,
    loneGrain,
    pile,
    outline,
    topCap,
    bottomCap,
    highlight,
    anchor,
};

// Opacity bands the falling grains are drawn in.
enum class GrainBand { solid, dimming, faint, gone };
GrainBand grainBand(double alpha);

// A design path placed in a rectangle as the figure is.
QPainterPath fitFigurePath(const QPainterPath& design, const QRectF& rect);
// A closed path through design points; empty for no points.
QPainterPath figurePolygon(const std::vector<FigurePoint>& points);

// One hourglass figure as a pure function of its state and the animation clock
// `phase` (seconds). Paints into any painter: widgets, tray images, the widget
// program.
struct HourglassView {
    HourglassState state;
    double phase = 0;
    bool motion = true;  // false stops pulse, grains and the lone grain
    std::optional<double> appearSeconds;

    // The figure's frame inside `rect`: the largest 3:4 rectangle, centred.
    static QRectF frame(const QRectF& rect);

    // The layers a frame of this height shows, back to front; paint() draws
    // exactly these.
    std::vector<HourglassLayer> layers(double frameHeight) const;
    void paint(QPainter& painter, const QRectF& rect) const;
    // Only `only` of this frame's layers, in the order given.
    void paint(QPainter& painter, const QRectF& rect,
               const std::vector<HourglassLayer>& only) const;
    // Whether a layer changes with the clock (`phase`, `appearSeconds`) in this state.
    bool moves(HourglassLayer layer) const;
    // Where the layers that move can draw inside `rect` in any frame of this state, short
    // of their antialiased edge; empty when nothing moves.
    QRectF movingArea(const QRectF& rect) const;
    // Where this frame draws otherwise than `before`, a frame of the same state at another
    // moment, as a painter at the device's scale draws them; empty when they look the same.
    QRectF changedArea(const HourglassView& before, const QRectF& rect) const;
    // The figure alone on a transparent image of `size` logical points.
    QImage image(QSizeF size, double devicePixelRatio = 1) const;
    // Whether a still figure in `state` draws as one in `drawn`, in a frame `deviceHeight`
    // pixels tall: the same but for sand that moved no edge by a visible part of a pixel
    // (a running target's second moves a small figure's sand by a thousandth of one).
    static bool drawsAlike(const HourglassState& drawn, const HourglassState& state,
                           double deviceHeight);

    double pulseFactor() const;
    double outlineOpacity() const;
    std::optional<SandGrain> loneGrain(double landing) const;
};

class SandAnimation;

// A still figure in a widget, for strips, chips and sample sheets. A new sand
// level pours in (see SandAnimation).
class HourglassWidget : public QWidget {
public:
    explicit HourglassWidget(HourglassView view = {}, QWidget* parent = nullptr);
    void setView(const HourglassView& view);
    // What the next paint draws: the view given, at the levels on screen.
    HourglassView view() const;
    QVariantAnimation& levelAnimation();
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * 4 / 3; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    HourglassView view_;
    SandAnimation* sand_;
};

}  // namespace kestrova
