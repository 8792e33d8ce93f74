/*
 * Keeps the widget's position and size as two entries of the defaults store, checking on the way
 * in what it finds there and falling back to no position and the small size.
 */
#include "widget/WidgetPlacement.h"

#include <limits>

namespace kestrova::widget {

namespace {

constexpr std::int64_t farthest = 1 << 20;  // beyond any screen

// Gives nothing for a missing key, a value of another type or a number outside plus or minus
// 1048576, so the narrowing to int at the end cannot overflow.
std::optional<int> coordinate(const DefaultsDictionary& position, std::string_view key) {
    const auto found = position.find(key);
    if (found == position.end()) {
        return std::nullopt;
    }
    const auto* value = std::get_if<std::int64_t>(&found->second.value);
    if (!value || *value < -farthest || *value > farthest) {
        return std::nullopt;
    }
    return int(*value);
}

}  // namespace

WidgetSize sizeOf(WidgetFamily family) {
    return family == WidgetFamily::medium ? WidgetSize{364, 170} : WidgetSize{170, 170};
}

WidgetPlacement WidgetPlacement::read(const DefaultsStore& defaults) {
    WidgetPlacement placement;
    if (const auto position = defaults.dictionary(positionKey)) {
        const auto x = coordinate(*position, "x");
        const auto y = coordinate(*position, "y");
        // Half a position is worth nothing: with x stored and y missing, the widget counts as not
        // placed.
        if (x && y) {
            placement.position = Point{*x, *y};
        }
    }
    if (defaults.string(familyKey) == "medium") {
        placement.family = WidgetFamily::medium;
    }
    return placement;
}

bool WidgetPlacement::write(DefaultsStore& defaults) const {
    // Without a position nothing is written here and an earlier stored one stays. The size is
    // written even when this write fails, because the two results are joined only at the end.
    const bool placed =
        !position ||
        defaults.set(positionKey, DefaultsDictionary{{"x", std::int64_t(position->x)},
                                                     {"y", std::int64_t(position->y)}});
    const bool sized = defaults.set(
        familyKey, std::string(family == WidgetFamily::medium ? "medium" : "small"));
    return placed && sized;
}

}  // namespace kestrova::widget
