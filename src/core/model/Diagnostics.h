#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestrova {

// The one-line health summary: the first problem found, in a fixed order.
struct Diagnostics {
    enum class Level : std::uint8_t { good = 0, attention = 1, problem = 2 };
    enum class FilterState : std::uint8_t { notInstalled = 0, waiting = 1, on = 2, off = 3 };

    struct MacReading {
        FilterState filter = FilterState::notInstalled;
        std::optional<std::string> unreadable;  // the first browser that cannot be read
        bool hasAppGroup = true;
        bool notificationsAllowed = true;

        friend bool operator==(const MacReading&, const MacReading&) = default;
    };

    std::string summary;
    Level level = Level::good;

    static Diagnostics macSummary(const MacReading& reading);

    friend bool operator==(const Diagnostics&, const Diagnostics&) = default;
};

}  // namespace kestrova
