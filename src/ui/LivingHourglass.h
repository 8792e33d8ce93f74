#pragma once

#include <QDateTime>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <optional>
#include <utility>
#include <vector>

#include "core/hourglass/HourglassState.h"
#include "ui/HourglassView.h"
#include "ui/WindowShowing.h"

namespace kestrova {

class SandAnimation;

// The animated figure: advances the drawing's clock at up to 20 frames a
// second while anything moves, and stops ticking once a still figure has had
// its time to finish (or at once under reduce motion), so an idle hourglass
// costs no frames. The motion is a function of the clock alone, so the rate
// sets how smooth it looks, not how fast it goes. A frame is painted alone over
// what lies beneath it, on X11 straight on its window's store.
class LivingHourglass : public QWidget {
public:
    static constexpr int framesPerSecond = 20;
    static constexpr int settleMilliseconds = 2000;

    explicit LivingHourglass(HourglassState state = {}, QWidget* parent = nullptr);

    void setState(const HourglassState& state);
    const HourglassState& state() const { return state_; }

    // The figure moves by itself while shown.
    static bool moving(const HourglassState& state);
    bool settled() const { return settled_; }
    bool paused() const;
    bool ticking() const { return ticker_.isActive(); }
    // What the next paint draws; a new sand level pours in (see SandAnimation).
    HourglassView view() const;
    QVariantAnimation& levelAnimation();

    // Whether the window it is in can be seen (not minimised, not reported covered).
    bool onScreen() const;
    // How many times the still layers were drawn, and frames painted, since it was made;
    // how many of those frames were painted alone over what lies beneath, kept.
    int stillDraws() const { return stillDraws_; }
    int framesPainted() const { return framesPainted_; }
    int framesOverBackdrop() const { return framesOverBackdrop_; }

    // A soft shadow around the still figure, as a drop shadow of `blurRadius` in `color`
    // would cast; the parent draws it under the figure with paintShadow(). A transparent
    // colour casts none.
    void setShadow(const QColor& color, double blurRadius);
    // The shadow, in the parent's coordinates; drawn again only when the state or size
    // changes.
    void paintShadow(QPainter& painter) const;
    QRect shadowRect() const;
    // What a frame repaints: where the moving layers draw, with their antialiased edge.
    QRect frameArea() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width * 4 / 3; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    // Consecutive still layers drawn as one picture; a moving layer stands alone.
    struct Step {
        std::vector<HourglassLayer> layers;
        bool still = false;
        QPixmap picture;
    };
    struct StillKey {
        HourglassState state;
        bool motion = true;
        QSize size;
        double ratio = 1;
        std::vector<std::vector<HourglassLayer>> runs;
        friend bool operator==(const StillKey&, const StillKey&) = default;
    };
    struct ShadowKey {
        HourglassState state;
        QSize size;
        double ratio = 1;
        QColor color;
        double blurRadius = 0;
        friend bool operator==(const ShadowKey&, const ShadowKey&) = default;
    };

    QRect padded(const QRectF& area) const;
    void restartSettling();
    void updateTicker();
    void tick();
    void updateShadow();
    // Whether the shadow cast last would differ from the one the state casts now.
    bool shadowStale() const;
    std::vector<Step>& steps(const HourglassView& view);
    // Paints `area` for a frame: alone over the backdrop where it is kept whole, or with
    // everything under it.
    void paintFrame(const QRegion& area);
    // What the window's parents painted under `region`, as the paint now under way left it.
    void keepBackdrop(const QPainter& painter, const QRegion& region);
    void dropBackdrop();
    bool backdropCovers(const QRegion& area) const;
    void drawFigure(QPainter& painter, const HourglassView& shown);
    // Paints `area` for a frame straight on the window's backing store and sends it to the
    // screen, if the store is one that allows it. Through Qt's own paint cycle the running
    // hero's window cost about half a percent of a core more on a quiet machine (1.87 / 1.88
    // % against 1.26 / 1.39 %, min / median of three, two pinned cores), with no margin
    // left under 2 %.
    bool paintOnStore(const QRegion& area);
    bool paintedOver(QRect area) const;

    std::vector<Step> steps_;
    std::vector<std::pair<HourglassLayer, bool>> plan_;  // each layer of steps_, and whether it is still
    std::optional<StillKey> stillKey_;
    int stillDraws_ = 0;
    int framesPainted_ = 0;
    QColor shadowColor_ = Qt::transparent;
    double shadowBlur_ = 0;
    mutable std::optional<ShadowKey> shadowKey_;
    mutable QPixmap shadow_;

    HourglassState state_;
    std::optional<QDateTime> appearedAt_;
    bool settled_ = false;
    QDateTime frameDate_;  // the date of the last frame drawn
    // The last frame's area, while nothing but the clock changed since.
    std::optional<QRect> lastFrameArea_;
    // What lies under the figure on its window's backing store, in device pixels, where
    // `backdropKept_` says (widget coordinates), for the widget at `backdropAt_` in its
    // window. A frame over it leaves the parents unpainted: Qt would draw some eight
    // translucent layers under the glass for each.
    QImage backdrop_;
    QRegion backdropKept_;
    QPoint backdropAt_;
    // The store's picture the backdrop was kept from, and the figure's origin on it.
    const QPaintDevice* backdropDevice_ = nullptr;
    QPoint backdropOrigin_;
    std::optional<QRegion> frameOverBackdrop_;  // while one is painted
    QRegion paintedBeyondFrame_;
    int framesOverBackdrop_ = 0;
    QTimer ticker_;
    QTimer settle_;
    SandAnimation* sand_;
    WindowShowing* showing_;
};

}  // namespace kestrova
