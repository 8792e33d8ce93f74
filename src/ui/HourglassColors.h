#pragma once

#include <QColor>
#include <QGradientStops>

#include "core/hourglass/HourglassState.h"

namespace kestrova::HourglassColors {

// The colour that fills the glass.
QColor fill(HourglassState::Glass glass);
// Three stops (0, 0.5, 1) of the glass outline.
QGradientStops strokeStops(HourglassState::Glass glass);
// Three opaque stops of sand or pile drawn in a tone.
QGradientStops stops(HourglassState::Tone tone);
// The palette colour of a glow.
QColor glow(HourglassState::Glow glow);
// Both caps share one colour, set by the glass.
QColor cap(HourglassState::Glass glass);

}  // namespace kestrova::HourglassColors
