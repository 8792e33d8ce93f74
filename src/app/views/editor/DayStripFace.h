#pragma once

#include <array>
#include <optional>
#include <string>

#include "core/model/Weekdays.h"

namespace kestrova {
class Calendar;
}

namespace kestrova::app {

// What a day strip shows for a set of weekdays: a chip per day in the calendar's week
// order, then a one-line summary of the chosen days.
struct DayStripFace {
    enum class ChipLook { locked, chosen, off };
    enum class Tone { faint, ember };

    struct Chip {
        int weekday = 0;     // 1 = Sunday ... 7 = Saturday; the chip's identity
        std::string symbol;  // very short standalone symbol
        std::string name;    // full standalone name, the tooltip
        ChipLook look = ChipLook::off;
        bool isSelected = false;  // the day is in the set
        bool isEnabled = true;    // locked days cannot be switched

        friend bool operator==(const Chip&, const Chip&) = default;
    };

    std::array<Chip, 7> chips;
    std::string summary;
    Tone summaryTone = Tone::faint;

    // `placeholder` stands for an empty set; without one the summary warns "No days".
    static DayStripFace make(Weekdays days, Weekdays locked,
                             const std::optional<std::string>& placeholder,
                             const Calendar& calendar);
    // The set after pressing a chip: the day switches, unless it is locked. Switching
    // off the last day leaves the set empty.
    static Weekdays pressed(Weekdays days, Weekdays locked, int weekday);
};

}  // namespace kestrova::app
