#pragma once

#include <optional>
#include <string_view>

#include "ports/DefaultsStore.h"

namespace kestrova::widget {

// The widget's two sizes, with the same content: the medium one gives the text more width.
enum class WidgetFamily { small, medium };

struct WidgetSize {
    int width;
    int height;
};
WidgetSize sizeOf(WidgetFamily family);

// Where the user left the widget and at which size, kept in the shared store so it
// comes back there at the next session.
struct WidgetPlacement {
    static constexpr std::string_view positionKey = "kestrova.widget.position";
    static constexpr std::string_view familyKey = "kestrova.widget.family";

    struct Point {
        int x;
        int y;
        friend bool operator==(const Point&, const Point&) = default;
    };

    std::optional<Point> position;  // none: not placed yet
    WidgetFamily family = WidgetFamily::small;

    // Anything unreadable counts as not stored.
    static WidgetPlacement read(const DefaultsStore& defaults);
    // Returns whether both values were stored.
    bool write(DefaultsStore& defaults) const;

    friend bool operator==(const WidgetPlacement&, const WidgetPlacement&) = default;
};

}  // namespace kestrova::widget
