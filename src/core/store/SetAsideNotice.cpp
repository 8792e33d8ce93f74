/*
 * Chooses between two texts about saved rules that could not be read, or none, from the file that
 * failed to open, the loaded targets and the copy SharedStore keeps of an unreadable document.
 */
#include "core/store/SetAsideNotice.h"

#include "core/model/SharedState.h"
#include "core/store/SharedStore.h"
#include "ports/DefaultsStore.h"

namespace kestrova {

namespace {

constexpr const char* heading = "Your saved rules could not be read";

}  // namespace

std::optional<SetAsideNotice> SetAsideNotice::of(const DefaultsStore& defaults,
                                                 const SharedState& state,
                                                 const std::string& database,
                                                 const std::optional<std::string>& unopened) {
    // This case comes first because the state and defaults then belong to the replacement file and
    // say nothing about the one that failed.
    if (unopened) {
        return SetAsideNotice{
            heading, "Kestrova could not open " + *unopened +
                       ", where your rules are saved, and left it as it is. Until it opens, "
                       "Kestrova keeps its rules in " + database + "."};
    }
    // The copy stays in the store, so the key alone does not settle it: one target in the state is
    // enough to end the notice.
    if (!state.config.targets.empty() || !defaults.value(SharedStore::unreadableStateKey)) {
        return std::nullopt;
    }
    return SetAsideNotice{heading, "Kestrova could not read the rules saved in " + database +
                                     " and set them aside in the same file (as \"" +
                                     std::string(SharedStore::unreadableStateKey) +
                                     "\"), so it starts without them."};
}

}  // namespace kestrova
