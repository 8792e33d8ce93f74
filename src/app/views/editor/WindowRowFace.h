#pragma once

#include <cstdint>
#include <string>

#include "core/model/TimeWindow.h"

namespace kestrova::app {

// What a window row shows beside its two times: whether the window runs into the next
// morning, how long it is, and whether that length makes an acceptable window.
struct WindowRowFace {
    enum class Tone { muted, ember };

    bool nextMorning = false;  // "+1"
    std::int64_t minutes = 0;
    std::string duration;
    Tone durationTone = Tone::muted;

    static WindowRowFace of(const TimeWindow& window);
    // Minutes from start to end, past midnight when the end comes first.
    static std::int64_t length(const TimeWindow& window);
    // "0 min", "45 min", "2 h", "1 h 30 min".
    static std::string durationText(std::int64_t minutes);
    // Each side of midnight lies within the day and is at least the shortest window.
    static bool isAcceptable(const TimeWindow& window);

    friend bool operator==(const WindowRowFace&, const WindowRowFace&) = default;
};

}  // namespace kestrova::app
