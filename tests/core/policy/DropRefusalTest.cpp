/*
 * Checks which single reason is given for refusing to drop an anchor, and the exact sentence shown
 * for it. Each table row sets some findings and expects R::first to return the one that ranks
 * highest, or nothing when none is set. The messages are then compared whole, so a change of
 * wording in the policy must be made here too.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "core/policy/DropRefusal.h"

namespace kestrova {
namespace {
namespace droprefusaltest {

TEST(DropRefusal, RefusalsInTheirTestOrder) {
    using R = Policy::DropRefusal;
    using F = R::Findings;
    struct Case {
        const char* name;
        F findings;
        std::optional<R> expected;
    };
    // The braces fill Findings by position, and from the second row on one more flag is cleared
    // from the front. With {false, true, true, true} three findings are set and noCloud wins;
    // reordering the fields of Findings would change what these rows mean.
    const std::vector<Case> cases = {
        {"nothing found", F{}, std::nullopt},
        {"all found", F{true, true, true, true}, R::nothingChosen},
        {"cloud before phone", F{false, true, true, true}, R::noCloud},
        {"phone before anchored", F{false, false, true, true}, R::noLinkedPhone},
        {"anchored", F{false, false, false, true}, R::alreadyAnchored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(R::first(c.findings), c.expected);
    }

    EXPECT_EQ(R(R::alreadyAnchored).message(), "Already anchored.");
    EXPECT_EQ(R(R::nothingChosen).message(), "Choose what the anchor holds first.");
    EXPECT_EQ(R(R::noLinkedPhone).message(),
              "No iPhone is on the link with this computer. Only an iPhone's tag can release an "
              "anchor dropped here, so Kestrova will not lock this computer until one is — link "
              "both under Settings > Devices, then Drop anchor.");
    EXPECT_EQ(R(R::noCloud).message(),
              "Kestrova cannot reach the sync folder, so the Anchor stops at this computer. Your "
              "iPhone's tag is the only thing that can release an anchor dropped here, and it "
              "cannot reach this computer — so Kestrova will not drop one until the sync folder "
              "is back. Choose a sync folder under Settings > Devices — the Anchor travels on "
              "it.");
}

}  // namespace droprefusaltest
}  // namespace
}  // namespace kestrova
