/*
 * Sizes and places the row of glasses. fit() chooses slot size and gap for a width; sizeThatFits()
 * and place() both go through it, so measuring and placing agree. glass() and opacity() then turn
 * a slot and its featured amount into what is drawn.
 */
#include "core/kit/IndicatorStrip.h"

#include <algorithm>
#include <cmath>

namespace kestrova::IndicatorStrip {

namespace {

std::optional<double> finite(std::optional<double> width) {
    if (width && std::isfinite(*width)) {
        return std::max(0.0, *width);
    }
    return std::nullopt;
}

}  // namespace

Fit fit(int count, std::optional<double> width) {
    const int n = std::max(count, 0);
    const double natural = slotWidth * n + naturalGap * std::max(n - 1, 0);
    const std::optional<double> w = finite(width);
    // Three slots need 3 × 19 + 2 × 9 = 75. At 67 the gaps close to 5; at 38 they are 0 and the
    // slots shrink by 38 / 57, to two thirds.
    if (!w || natural <= *w || n < 1) {
        return {slotWidth, slotHeight, naturalGap, natural};
    }
    if (slotWidth * n > *w) {
        const double k = *w / (slotWidth * n);
        return {slotWidth * k, slotHeight * k, 0, *w};
    }
    const double gap = n > 1 ? (*w - slotWidth * n) / (n - 1) : 0;
    return {slotWidth, slotHeight, gap, *w};
}

Size sizeThatFits(int count, std::optional<double> proposedWidth) {
    const std::optional<double> w = finite(proposedWidth);
    const Fit row = fit(count, w);
    return {w ? *w : row.width, row.slotHeight};
}

std::vector<FigureRect> place(int count, const FigureRect& bounds) {
    const Fit row = fit(count, bounds.width);
    std::vector<FigureRect> slots;
    // Half the row's width left of the centre; a row squeezed to fit starts exactly at bounds.x.
    double x = bounds.x + bounds.width / 2 - row.width / 2;
    for (int i = 0; i < count; ++i) {
        slots.push_back({x, bounds.y, row.slotWidth, row.slotHeight});
        x += row.slotWidth + row.gap;
    }
    return slots;
}

FigureRect glass(const FigureRect& slot, double featured) {
    const double t = std::clamp(featured, 0.0, 1.0);
    // The largest 3:4 frame inside the slot: 19 by 23 gives 17.25 by 23, which is 20.25 high when
    // fully featured.
    const double frameHeight = std::min(slot.height, slot.width * 4 / 3);
    const double frameWidth = frameHeight * 3 / 4;
    const double scale = (restingScale + (featuredScale - restingScale) * t);
    const double cx = slot.x + frameWidth / 2;
    const double cy = slot.y + frameHeight / 2;
    return {cx - frameWidth * scale / 2, cy - frameHeight * scale / 2, frameWidth * scale,
            frameHeight * scale};
}

double opacity(double featured) {
    const double t = std::clamp(featured, 0.0, 1.0);
    return restingOpacity + (1 - restingOpacity) * t;
}

}  // namespace kestrova::IndicatorStrip
