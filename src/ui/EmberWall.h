#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRegion>
#include <QPointF>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

class QPainter;
class QTimer;
class QWindow;

namespace kestrova {

class WindowShowing;

// One elliptical glow of the wall: `color` at the centre fading to clear at the
// fraction `fade` of the radii.
struct Glow {
    QColor color;
    double radiusX;
    double radiusY;
    double fade;
    QPointF centre;

    // The ellipse is a circle of radius radiusX scaled by this vertically.
    double verticalScale() const { return radiusX > 0 ? radiusY / radiusX : 1.0; }
    // Where the glow lights anything: past `fade` of its radii it is clear.
    QRectF litArea() const;
};

// The background of every window and sheet: the ground, a slowly drifting ember
// glow, a fixed amber glow in the upper right corner and a fine noise.
//
// Everything over the wall is drawn again with it, so the glow moves in small steps
// rather than at the frame rate: it is redrawn once it has moved `stepOfFade` of its
// fading radii (at most some eight levels of red where it is brightest, about twice a
// second), never more than 30 times a second, and only where it lights. It stands still
// while its window is hidden, minimised, not exposed or covered whole by other windows.
class EmberWall : public QWidget {
public:
    // Seconds between 1970-01-01 and 2001-01-01, the glow's time origin.
    static constexpr double referenceDateOffset = 978307200.0;
    static constexpr int frameIntervalMs = 33;  // at most 30 redraws a second
    static constexpr int longestWaitMs = 2000;  // between two looks at a slow glow
    static constexpr double stepOfFade = 1.0 / 16;
    static constexpr double noiseOpacity = 0.07;
    static constexpr int noiseTileSize = 128;

    explicit EmberWall(QWidget* parent = nullptr);

    // The moving glow's centre in fractions of the wall's size, for t seconds
    // since 2001-01-01 UTC.
    static QPointF emberCenter(double t, bool reduceMotion);
    static Glow movingGlow(QSizeF size, double t, bool reduceMotion);
    static Glow cornerGlow(QSizeF size);
    static double now();
    // A seamless tile of fine grey noise, drawn at its own size.
    static const QImage& noiseTile();

    static void paintGlow(QPainter& painter, const Glow& glow);
    static void paint(QPainter& painter, const QRectF& rect, double t, bool reduceMotion);

    // How far the glow moved from `from` to `to`, in fractions of its fading radii.
    static double moved(const Glow& from, const Glow& to);
    // What a move from `from` to `to` repaints within `bounds`: both lit areas.
    static QRect changedArea(const Glow& from, const Glow& to, const QRect& bounds);
    // The pixels of changedArea() the move can change: both lit ellipses, in bands of rows.
    // The corners of their rectangles stay as they were, and so does what lies over them.
    static QRegion changedRegion(const Glow& from, const Glow& to, const QRect& bounds);
    // The wait before the glow at `t` will have moved one step.
    static int waitForStepMs(QSizeF size, double t);

    bool isAnimating() const;
    // The moment the wall shows.
    double shownTime() const { return shown_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow();
    void step();
    bool windowShowing() const;

    // Marks an area of the wall to be drawn again, in its picture and on screen.
    void redraw(const QRegion& area);

    QTimer* timer_;
    double shown_;
    WindowShowing* showing_;
    // The wall as last drawn, so what moves over it is repainted from a copy; `stale_` is
    // where it no longer shows the wall at `shown_`. Dropped while hidden.
    QPixmap picture_;
    QRegion stale_;
    bool pictureStill_ = false;  // drawn under reduced motion
};

}  // namespace kestrova
