#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <span>
#include <string_view>

class QPainter;

namespace kestrova::Symbols {

// Line weight of a drawn symbol, as the system symbol weights name it.
enum class Weight { regular, medium, semibold, bold };

// One system symbol name and the bundled outline icon that stands for it.
struct Entry {
    std::string_view name;
    std::string_view file;
    // Drawn out of the symbol after it, leaving a hole: a filled disc's tick.
    std::string_view cutout = {};
};

std::span<const Entry> table();
// The icon file for a system symbol name; empty when the name is not in the table.
std::string_view fileFor(std::string_view name);
double strokeWidth(Weight weight);

// Draws the symbol into `rect` in `color`. Returns false (drawing nothing) for an
// unknown name.
bool paint(QPainter& painter, const QRectF& rect, std::string_view name, const QColor& color,
           Weight weight = Weight::regular);
// The symbol as an image of `size` device-independent pixels square.
QImage image(std::string_view name, double size, const QColor& color,
             Weight weight = Weight::regular, double devicePixelRatio = 1.0);

}  // namespace kestrova::Symbols
