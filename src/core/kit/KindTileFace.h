#pragma once

#include <string>

#include "core/model/TargetKind.h"

namespace kestrova {

// What the square picture of a target kind shows: the application's own icon, or a
// symbol on a small tinted tile.
struct KindTileFace {
    // What the catalogue of installed applications knows of an application.
    enum class App { notInstalled, withIcon, withoutIcon };

    static constexpr double cornerShare = 0.26;  // of the tile's side
    static constexpr double symbolShare = 0.5;
    static constexpr double fillOpacity = 0.07;  // of white
    static constexpr double borderWidth = 1;

    bool showsIcon = false;
    std::string symbol;  // empty when the icon shows

    // `app` is read for applications only.
    static KindTileFace of(const TargetKind& kind, App app);
    static double cornerRadius(double size) { return size * cornerShare; }
    static double symbolSize(double size) { return size * symbolShare; }

    friend bool operator==(const KindTileFace&, const KindTileFace&) = default;
};

}  // namespace kestrova
