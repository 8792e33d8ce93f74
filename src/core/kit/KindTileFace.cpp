#include "core/kit/KindTileFace.h"

namespace kestrova {

KindTileFace KindTileFace::of(const TargetKind& kind, App app) {
    if (kind.isHost()) {
        return {false, "globe"};
    }
    switch (app) {
        case App::withIcon:
            return {true, {}};
        case App::withoutIcon:
            // Installed, but the icon theme has no picture for it.
            return {false, "app"};
        case App::notInstalled:
            break;
    }
    return {false, "app.dashed"};
}

}  // namespace kestrova
