#include "core/policy/Forgiveness.h"

namespace kestrova::Forgiveness {

bool expire(Config& config, Date now) {
    bool changed = false;
    if (config.isInTrial && config.trialEndsAt && now >= *config.trialEndsAt) {
        config.isInTrial = false;
        changed = true;
    }
    for (Target& target : config.targets) {
        if (target.undo && target.undo->savedAt.adding(undoLifetime) <= now) {
            target.undo.reset();
            changed = true;
        }
    }
    return changed;
}

}  // namespace kestrova::Forgiveness
