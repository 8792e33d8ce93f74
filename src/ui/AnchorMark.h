#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QWidget>

#include "core/kit/AnchorMarks.h"

namespace kestrova {

// The emblem of the Anchor: ring, shank, stock, curved arms and two flukes as
// one filled outline, so crossings show no seams.
namespace AnchorMark {

// The outline in its own units (about x 2 ... 78, y 1 ... 87.5); built once.
const QPainterPath& outline();
// The tight bounds of the outline.
const QRectF& ink();
// The outline scaled uniformly into `rect`, its ink centred there.
QPainterPath fit(const QRectF& rect);

// The palette colour a mark's face names.
const QColor& color(AnchorMarks::Paint paint);

}  // namespace AnchorMark

// The mark on its own, filled with the widget's foreground colour.
class AnchorShape : public QWidget {
public:
    explicit AnchorShape(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kestrova
