#pragma once

#include <QColor>
#include <QGradientStops>
#include <QLinearGradient>
#include <QPalette>
#include <QString>
#include <span>
#include <string_view>

namespace kestrova::Ember {

// The named colours of the dark look. Each is built once, on first use.
const QColor& ground();
const QColor& ember();
const QColor& amber();
const QColor& cream();
const QColor& muted();
const QColor& faint();
const QColor& moss();
const QColor& pending();
const QColor& sandLight();
// Translucent whites for cards.
const QColor& cardFill();
const QColor& cardBorder();

struct NamedColor {
    std::string_view name;
    const QColor& (*color)();
};
// Every colour above by name, in the order above.
std::span<const NamedColor> namedColors();

// The budget slider's fill: ember then amber, evenly spaced, leading edge to
// trailing edge of `rect`.
QLinearGradient sliderFill(const QRectF& rect, Qt::LayoutDirection direction = Qt::LeftToRight);
// The colour `amount` of the way from one to the other, alpha included; animations
// pass a little beyond 1 on a spring, which stays at the far colour.
QColor mixed(const QColor& from, const QColor& to, double amount);
// Light sand, amber, ember at 0, 0.55 and 1; the hourglass gives it a direction.
const QGradientStops& sandStops();

// A widget palette in these colours, so that stock widgets inside the kit's
// windows draw dark whatever the desktop's appearance.
QPalette darkPalette();

// A colour as a style sheet writes it, alpha included: "rgba(r, g, b, a)".
QString styleColor(const QColor& color);

}  // namespace kestrova::Ember
