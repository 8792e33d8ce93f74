#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSizeF>
#include <vector>

namespace kestrova {

// Grains of sand as the painter fills them, in device pixels, from pieces drawn once: each
// grain's smoothed ellipse at the nearest eighth of a pixel of its radii, at the steps of an
// eighth of a pixel around its place blended by how near they lie, kept for every figure at
// the last few scales until there are too many.
class GrainPieces {
public:
    struct Grain {
        QPointF centre;  // device pixels
        QSizeF radii;    // device pixels
    };

    // The grains of one band onto `image` (its top left at `origin` in device pixels) in
    // `color`, as one path of their ellipses fills them at the device's `scale` to logical
    // units: where two overlap they cancel.
    static void fill(QImage& image, QPoint origin, QSizeF scale, const std::vector<Grain>& grains,
                     const QColor& color);
    // The device pixels the grains' smoothed edges can reach.
    static QRect reach(const std::vector<Grain>& grains);
    // How many pieces were drawn since the program started.
    static int made();
};

}  // namespace kestrova
