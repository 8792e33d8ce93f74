#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QWidget>

class QPainter;
class QTimer;

namespace kestrova {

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
};

// The background of every window and sheet: the ground, a slowly drifting ember
// glow, a fixed amber glow in the upper right corner and a fine noise.
class EmberWall : public QWidget {
public:
    // Seconds between 1970-01-01 and 2001-01-01, the glow's time origin.
    static constexpr double referenceDateOffset = 978307200.0;
    static constexpr int frameIntervalMs = 33;  // at most 30 redraws a second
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

    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void follow();
    QTimer* timer_;
};

}  // namespace kestrova
