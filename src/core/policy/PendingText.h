#pragma once

#include <optional>
#include <string>

#include "core/model/Config.h"
#include "core/model/PendingChange.h"
#include "core/model/PendingKind.h"

namespace kestrova {

class Calendar;

// The words of a waiting loosening change: what holds now and what it becomes.
namespace PendingText {

struct Delta {
    std::string now;
    std::string becomes;

    friend bool operator==(const Delta&, const Delta&) = default;
};

// Against the current configuration; a change whose target is gone still reads.
Delta delta(const PendingChange& change, const Config& config, const Calendar& calendar);

// The title of a change that concerns no single target: "Loosening delay",
// "Anchor schedule"; none for the others, which take the target's name.
std::optional<std::string> subject(const PendingKind& kind);

}  // namespace PendingText

}  // namespace kestrova
