#pragma once

#include <QFont>
#include <QString>
#include <span>
#include <string_view>

namespace kestrova::EmberFont {

// One named face and the bundled font that provides it.
struct Face {
    std::string_view name;    // the face's own name, as callers ask for it
    std::string_view family;  // family of the bundled font
    int weight;               // CSS weight of the bundled font
    bool italic;
    std::string_view file;  // under :/kestrova/fonts/
};

// Every face the kit asks for.
std::span<const Face> faces();
const Face* face(std::string_view name);

enum class BodyWeight { regular, medium, semibold };
std::string_view faceName(BodyWeight weight);

// A text style: a face at a size, with tracking (extra space after each
// character, in device-independent pixels) computed from that size.
struct TextStyle {
    std::string_view face;
    double size;
    double tracking;
    bool monospacedDigits;

    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

TextStyle emberBody(double size, BodyWeight weight);
TextStyle emberDisplay(double size);
TextStyle emberDisplaySmall(double size);
// Numerals draw in Geist Mono, whose digits all have the same advance: Qt 6.4
// cannot ask a font for tabular figures, so the face itself gives them.
TextStyle emberNumerals(double size);
// The face, size and tracking of an eyebrow label.
TextStyle eyebrow(double size);
// A named face at a size with no tracking, for the few texts that name one.
TextStyle plain(std::string_view face, double size);

// Registers the bundled fonts with Qt once per process; later calls do nothing.
// Returns how many faces can be drawn.
int loadFonts();
// Whether the face's font was registered.
bool isAvailable(std::string_view faceName);

// The QFont for a style. Sizes are device-independent pixels (the unit of every
// length in the kit); Qt's points are taken at its 96-dpi logical resolution.
// A face that is not available gives the application's default family at the
// same size.
QFont font(const TextStyle& style);
double pointSize(double pixels);

}  // namespace kestrova::EmberFont
