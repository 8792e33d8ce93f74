/*
 * Maps minutes to places on a track of four equal quarters and back, and works out the keyboard's
 * moves. The drawing side goes through fraction and the pointer side through value, both
 * interpolating between the same knots, so the two directions agree.
 */
#include "app/views/editor/BudgetScale.h"

#include <algorithm>
#include <cmath>

namespace kestrova::app::BudgetScale {

double fraction(std::int64_t minutes) {
    // A knot belongs to the quarter it ends. For 45 the segment is 1, halfway from 30 to 60, which
    // gives (1 + 0.5) / 4 = 0.375.
    const std::size_t segment = minutes <= 30 ? 0 : minutes <= 60 ? 1 : minutes <= 120 ? 2 : 3;
    const double clamped = double(std::clamp(minutes, minimum, maximum));
    const double from = double(knots[segment]);
    const double to = double(knots[segment + 1]);
    return (double(segment) + (clamped - from) / (to - from)) / 4;
}

std::int64_t value(double fraction) {
    const double t = fraction <= 0 ? 0 : 4 * std::min(fraction, 1.0);
    // A fraction of 1 makes t = 4; capping the segment at 3 keeps the knots[segment + 1] lookup
    // inside the array and still yields 240.
    const std::size_t segment = std::min<std::size_t>(std::size_t(t), 3);
    const double from = double(knots[segment]);
    const double to = double(knots[segment + 1]);
    const double raw = from + (t - double(segment)) * (to - from);
    return step * std::int64_t(std::round(raw / double(step)));
}

double usableWidth(double width, double knob) {
    // At least 1, because valueAt divides by it even when the widget is narrower than the knob.
    return std::max(width - knob, 1.0);
}

double knobOffset(std::int64_t minutes, double width, double knob) {
    return usableWidth(width, knob) * fraction(minutes);
}

std::int64_t valueAt(double x, double width, double knob) {
    const double usable = usableWidth(width, knob);
    return value(std::clamp(x - knob / 2, 0.0, usable) / usable);
}

std::int64_t stepped(std::int64_t minutes, int direction) {
    if (direction > 0) {
        const std::int64_t next = minutes < minimum ? minimum : (minutes / step + 1) * step;
        return std::clamp(next, minimum, maximum);
    }
    const std::int64_t previous =
        minutes > maximum ? maximum : (minutes + step - 1) / step * step - step;
    return std::clamp(previous, minimum, maximum);
}

std::int64_t paged(std::int64_t minutes, int direction) {
    if (direction > 0) {
        // The comparison is strict, so a value already on a knot moves on: 30 pages up to 60.
        const auto next = std::find_if(knots.begin(), knots.end(),
                                       [&](std::int64_t knot) { return knot > minutes; });
        return next == knots.end() ? maximum : *next;
    }
    const auto previous = std::find_if(knots.rbegin(), knots.rend(),
                                       [&](std::int64_t knot) { return knot < minutes; });
    return previous == knots.rend() ? minimum : *previous;
}

}  // namespace kestrova::app::BudgetScale
