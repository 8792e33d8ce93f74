/*
 * Turns a window's start and end minutes into what its row shows. of() measures the length first,
 * words that number and picks the tone from a separate check, so text and tone can disagree with
 * neither's help.
 */
#include "app/views/editor/WindowRowFace.h"

#include <algorithm>

namespace kestrova::app {

WindowRowFace WindowRowFace::of(const TimeWindow& window) {
    WindowRowFace face;
    face.nextMorning = window.endMinute < window.startMinute;
    face.minutes = length(window);
    face.duration = durationText(face.minutes);
    face.durationTone = isAcceptable(window) ? Tone::muted : Tone::ember;
    return face;
}

std::int64_t WindowRowFace::length(const TimeWindow& window) {
    if (window.endMinute < window.startMinute) {
        // From 1320 to 420 gives 120 minutes before midnight plus 420 after it, 540 in all.
        return (1440 - window.startMinute) + window.endMinute;
    }
    return window.endMinute - window.startMinute;
}

std::string WindowRowFace::durationText(std::int64_t minutes) {
    if (minutes < 1) {
        return "0 min";
    }
    if (minutes < 60) {
        return std::to_string(minutes) + " min";
    }
    const std::string hours = std::to_string(minutes / 60) + " h";
    return minutes % 60 == 0 ? hours : hours + " " + std::to_string(minutes % 60) + " min";
}

bool WindowRowFace::isAcceptable(const TimeWindow& window) {
    const auto pieces = window.split();
    // Pieces are judged one by one, so a long window still turns ember when one piece is too
    // short.
    return std::all_of(pieces.begin(), pieces.end(), [](const TimeWindow& piece) {
        return piece.startMinute >= 0 && piece.endMinute <= 1440 &&
               piece.endMinute - piece.startMinute >= TimeWindow::minimumLength;
    });
}

}  // namespace kestrova::app
