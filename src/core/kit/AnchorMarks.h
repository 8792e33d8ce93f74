#pragma once

#include <optional>
#include <string_view>

namespace kestrova {

// How the three small marks of the Anchor are drawn, from their few fields: the
// emblem tile (lit while the Anchor holds), the bare figure after a target the
// Anchor's list would hold, and the round hourglass badge of a kind with a rule.
// Sizes in points; colours by their palette names.
namespace AnchorMarks {

enum class Paint { ember, muted, faint, amber, ground, cardBorder };

struct GlyphFace {
    double side = 0;          // the square tile
    double figureSide = 0;    // the square the anchor figure is fitted into, centred
    double cornerRadius = 0;  // of the tile
    Paint figure = Paint::muted;
    double fillOpacity = 0.06;    // of white, behind the figure
    double borderOpacity = 0.14;  // of white, a line inside the tile's edge
    double borderWidth = 1;
    double shadowRadius = 10;                 // no offset
    std::optional<double> shadowOpacity;      // of ember; none casts no shadow

    friend bool operator==(const GlyphFace&, const GlyphFace&) = default;
};
// `size`: the tile's side. Its corners are rounder from 44 points up.
GlyphFace glyph(bool isAnchored, double size);

struct HeldFace {
    double width = 0;
    double height = 0;  // the figure fitted into width × height keeps its proportions
    Paint figure = Paint::faint;
    std::string_view label = "Held by the anchor";

    friend bool operator==(const HeldFace&, const HeldFace&) = default;
};
// `size`: the mark's height.
HeldFace held(double size);

struct RuledFace {
    double diameter = 0;
    std::string_view symbol = "hourglass";
    double symbolSize = 0;  // bold, centred
    Paint symbolPaint = Paint::amber;
    Paint fill = Paint::ground;
    Paint border = Paint::cardBorder;  // a line inside the circle's edge
    double borderWidth = 1;
    std::string_view label = "Has a rule";

    friend bool operator==(const RuledFace&, const RuledFace&) = default;
};
// `size`: the badge's diameter.
RuledFace ruled(double size);

}  // namespace AnchorMarks

}  // namespace kestrova
