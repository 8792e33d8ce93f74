/*
 * Works out the faces of the three marks from a single size, scaling by fixed shares and leaving
 * the other fields at their defaults in the header.
 */
#include "core/kit/AnchorMarks.h"

namespace kestrova::AnchorMarks {

namespace {

constexpr double figureShare = 0.52;  // of the tile's side
constexpr double roundFrom = 44;      // tile side from which the corners are rounder
constexpr double heldWidthShare = 0.8;
constexpr double symbolShare = 0.62;

}  // namespace

GlyphFace glyph(bool isAnchored, double size) {
    GlyphFace face;
    face.side = size;
    face.figureSide = size * figureShare;
    // The corners step rather than scale: 43 points gives 9, 44 gives 13.
    face.cornerRadius = size >= roundFrom ? 13 : 9;
    face.figure = isAnchored ? Paint::ember : Paint::muted;
    // Otherwise shadowOpacity stays empty, which means no shadow.
    if (isAnchored) {
        face.shadowOpacity = 0.35;
    }
    return face;
}

HeldFace held(double size) {
    HeldFace face;
    face.width = size * heldWidthShare;
    face.height = size;
    return face;
}

RuledFace ruled(double size) {
    RuledFace face;
    face.diameter = size;
    face.symbolSize = size * symbolShare;
    return face;
}

}  // namespace kestrova::AnchorMarks
