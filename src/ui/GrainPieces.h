#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSizeF>
#include <vector>

namespace kestrova {

// Grains of sand as the painter fills them, in device pixels, from pieces drawn once: each
// grain's smoothed ellipse at a quarter pixel of size and of position, blended between the
// neighbouring steps, and kept for every figure until there are too many.
class GrainPieces {
public:
    struct Grain {
        QPointF centre;  // device pixels
        QSizeF radii;    // device pixels
    };

    // The grains of one band onto `image` (its top left at `origin` in device pixels) in
    // `color`, as one path of their ellipses fills them: where two overlap they cancel.
    static void fill(QImage& image, QPoint origin, const std::vector<Grain>& grains, const QColor& color);
    // The device pixels the grains' smoothed edges can reach.
    static QRect reach(const std::vector<Grain>& grains);
    // How many pieces were drawn since the program started.
    static int made();
};

}  // namespace kestrova
