/*
 * Supplies the fixed colours of a dark look and what is built on them: gradients, blends, a style
 * sheet string and a widget palette. Each named colour is a function-local static handed out by
 * const reference, so callers share one object. The gradients and the palette go through the same
 * accessors, so a changed colour reaches them too, except for a few in-between shades written
 * straight into the palette.
 */
#include "ui/Ember.h"

#include <algorithm>
#include <array>

namespace kestrova::Ember {

const QColor& ground() {
    static const QColor color(15, 13, 11);
    return color;
}
const QColor& ember() {
    static const QColor color(229, 86, 61);
    return color;
}
const QColor& amber() {
    static const QColor color(245, 158, 74);
    return color;
}
const QColor& cream() {
    static const QColor color(245, 239, 230);
    return color;
}
const QColor& muted() {
    static const QColor color(184, 175, 163);
    return color;
}
const QColor& faint() {
    static const QColor color(144, 135, 123);
    return color;
}
const QColor& moss() {
    static const QColor color(123, 201, 111);
    return color;
}
const QColor& pending() {
    static const QColor color(242, 181, 68);
    return color;
}
const QColor& sandLight() {
    static const QColor color(255, 213, 154);
    return color;
}
const QColor& cardFill() {
    static const QColor color = QColor::fromRgbF(1, 1, 1, 0.06f);
    return color;
}
const QColor& cardBorder() {
    static const QColor color = QColor::fromRgbF(1, 1, 1, 0.12f);
    return color;
}

std::span<const NamedColor> namedColors() {
    // The entries hold the accessors' addresses, not colours, which lets the table be constexpr
    // and builds no colour until one is called. It must stay static, since the returned span only
    // points into it. A new colour has to be added here by hand.
    static constexpr std::array colors{
        NamedColor{"ground", ground},
        NamedColor{"ember", ember},
        NamedColor{"amber", amber},
        NamedColor{"cream", cream},
        NamedColor{"muted", muted},
        NamedColor{"faint", faint},
        NamedColor{"moss", moss},
        NamedColor{"pending", pending},
        NamedColor{"sandLight", sandLight},
        NamedColor{"cardFill", cardFill},
        NamedColor{"cardBorder", cardBorder},
    };
    return colors;
}

// Each component moves in a straight line: halfway from ember to amber, red goes from 229 to 237
// on its way to 245. Alpha is blended separately, not multiplied into the others. Without the
// clamp, an amount over 1 could push a component out of the 0 to 1 range.
QColor mixed(const QColor& from, const QColor& to, double amount) {
    const float t = float(std::clamp(amount, 0.0, 1.0));
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t,
                            from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t,
                            from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

// Only the end points swap for right to left; the stops stay as they are. For a rect from x 0 to
// 200 the gradient then runs from 200 to 0, with ember still at the leading edge. Both points
// share one y, which keeps it horizontal.
QLinearGradient sliderFill(const QRectF& rect, Qt::LayoutDirection direction) {
    const bool leftToRight = direction != Qt::RightToLeft;
    const qreal y = rect.center().y();
    QLinearGradient gradient(leftToRight ? rect.left() : rect.right(), y,
                             leftToRight ? rect.right() : rect.left(), y);
    gradient.setStops({{0.0, ember()}, {1.0, amber()}});
    return gradient;
}

const QGradientStops& sandStops() {
    static const QGradientStops stops{{0.0, sandLight()}, {0.55, amber()}, {1.0, ember()}};
    return stops;
}

QString styleColor(const QColor& color) {
    // Alpha is written as a whole number from 0 to 255, not as a fraction: the card fill's 0.06
    // comes out as 15.
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QPalette darkPalette() {
    QPalette palette;
    // Both groups get the same colours, so a window looks the same when it loses the focus.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, ground());
        palette.setColor(group, QPalette::WindowText, cream());
        palette.setColor(group, QPalette::Base, ground());
        palette.setColor(group, QPalette::AlternateBase, QColor(28, 25, 22));
        palette.setColor(group, QPalette::Text, cream());
        palette.setColor(group, QPalette::PlaceholderText, faint());
        palette.setColor(group, QPalette::Button, QColor(36, 32, 28));
        palette.setColor(group, QPalette::ButtonText, cream());
        palette.setColor(group, QPalette::BrightText, cream());
        palette.setColor(group, QPalette::Highlight, ember());
        palette.setColor(group, QPalette::HighlightedText, cream());
        palette.setColor(group, QPalette::ToolTipBase, ground());
        palette.setColor(group, QPalette::ToolTipText, cream());
        palette.setColor(group, QPalette::Link, amber());
        palette.setColor(group, QPalette::Mid, faint());
    }
    // Disabled is a group of its own that the loop above does not touch, so each role it needs is
    // set again here, with text turned faint.
    palette.setColor(QPalette::Disabled, QPalette::Window, ground());
    palette.setColor(QPalette::Disabled, QPalette::WindowText, faint());
    palette.setColor(QPalette::Disabled, QPalette::Text, faint());
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, faint());
    palette.setColor(QPalette::Disabled, QPalette::Base, ground());
    // Fusion paints a disabled button from these; left unset they are the light defaults.
    palette.setColor(QPalette::Disabled, QPalette::Button, QColor(28, 25, 22));
    palette.setColor(QPalette::Disabled, QPalette::AlternateBase, QColor(28, 25, 22));
    // A dull brown in place of ember, so a selection in a disabled widget does not look live.
    palette.setColor(QPalette::Disabled, QPalette::Highlight, QColor(60, 52, 46));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, faint());
    palette.setColor(QPalette::Disabled, QPalette::PlaceholderText, faint());
    palette.setColor(QPalette::Disabled, QPalette::BrightText, faint());
    palette.setColor(QPalette::Disabled, QPalette::Mid, faint());
    return palette;
}

}  // namespace kestrova::Ember
