/*
 * Checks the filter that ties Do Not Disturb to the Anchor: the text shown for the setting, how
 * the setting is stored, and the refusal a drop would meet. displayRepresentation takes the
 * setting, the configuration and that refusal as plain arguments, so its text is tested without
 * storage. dropsAnchor and refusalAhead read a defaults store, and refusalAhead also a cloud
 * device; in-memory versions stand in for both here.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/intents/AnchorFocusFilter.h"
#include "core/link/AnchorCloud.h"
#include "core/link/DeviceLink.h"
#include "core/model/Config.h"
#include "core/model/UtilityText.h"
#include "platform/memory/MemoryCloud.h"
#include "platform/memory/MemoryDefaultsStore.h"

namespace kestrova {
namespace {
namespace anchorfocusfiltertest {

using Refusal = Policy::DropRefusal;
using Shown = AnchorFocusFilter::DisplayRepresentation;

const std::string steady = "Only your paired tag lifts it. Turning Do Not Disturb off will not.";

Target target(std::string name, TargetKind kind, Utility tier) {
    Target made;
    made.kind = std::move(kind);
    made.nickname = std::move(name);
    made.utilityLevel = tier;
    return made;
}

// The Anchor holds exactly the given targets.
Config holding(std::vector<Target> targets) {
    Config config;
    for (const Target& held : targets) {
        config.anchor.kinds.push_back(held.kind);
    }
    // The move comes last because the loop above still reads the targets; moved out earlier, they
    // would leave the anchor without kinds.
    config.targets = std::move(targets);
    return config;
}

TEST(AnchorFocusFilter, DisplayRepresentation) {
    const Config empty;
    Config everything;
    everything.anchor.scope = AnchorProfile::Scope::everythingExcept;
    const Config hazardOnly =
        holding({target("Feed", TargetKind::host("feed.example"), Utility::hazard)});
    const Config idleChess = holding({target("Chess", TargetKind::macApp("chess"), Utility::idle)});
    const auto chessWarning = UtilityText::anchoring({"Chess"}, Utility::idle, std::nullopt);
    // The warning is built by UtilityText so that the row follows its wording, and it is asserted
    // because the table dereferences it.
    ASSERT_TRUE(chessWarning);

    struct Case {
        const char* name;
        bool on;
        Config config;
        std::optional<Refusal> ahead;
        Shown shown;
    };
    // The message is chosen in order: off hides everything else, then comes a refusal, then a
    // warning about held targets, then the steady text. A refusal replaces only the message, so
    // the title still says what would be anchored, as in the idleChess row with noLinkedPhone.
    const Case cases[] = {
        {"off",
         false,
         idleChess,
         std::nullopt,
         {"Nothing", "Do Not Disturb will not touch the Anchor."}},
        {"off, whatever a drop would meet",
         false,
         empty,
         Refusal::noCloud,
         {"Nothing", "Do Not Disturb will not touch the Anchor."}},
        {"a refusal comes first",
         true,
         idleChess,
         Refusal::noLinkedPhone,
         {"Anchors 1 item", std::string(Refusal(Refusal::noLinkedPhone).message())}},
        {"no sync folder",
         true,
         everything,
         Refusal::noCloud,
         {"Anchors Everything", std::string(Refusal(Refusal::noCloud).message())}},
        {"a held target warns", true, idleChess, std::nullopt, {"Anchors 1 item", *chessWarning}},
        {"hazards never warn", true, hazardOnly, std::nullopt, {"Anchors 1 item", steady}},
        {"nothing held", true, empty, std::nullopt, {"Anchors 0 items", steady}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnchorFocusFilter::displayRepresentation(c.on, c.config, c.ahead), c.shown)
            << c.name;
    }
}

TEST(AnchorFocusFilter, TheSettingIsOffUnlessTrueIsStored) {
    MemoryDefaultsStore suite;
    EXPECT_FALSE(AnchorFocusFilter::dropsAnchor(suite));
    // The word true stored as a string is not a stored boolean, so the setting stays off.
    ASSERT_TRUE(suite.set(AnchorFocusFilter::dropsAnchorKey, std::string("true")));
    EXPECT_FALSE(AnchorFocusFilter::dropsAnchor(suite)) << "another type reads as absent";
    ASSERT_TRUE(AnchorFocusFilter::setDropsAnchor(suite, true));
    EXPECT_TRUE(AnchorFocusFilter::dropsAnchor(suite));
    ASSERT_TRUE(AnchorFocusFilter::setDropsAnchor(suite, false));
    EXPECT_FALSE(AnchorFocusFilter::dropsAnchor(suite));
}

struct AheadCase {
    const char* name;
    bool cloud;
    bool enrolled;
    // Whether the phone's record says it can release the Anchor; the record itself is written for
    // each row.
    bool phoneWithKey;
    std::optional<Refusal> refusal;
};

class RefusalAhead : public ::testing::TestWithParam<AheadCase> {};

// Read from the suite and the cloud store as the command line and the running app see them.
TEST_P(RefusalAhead, FromTheSuiteAndTheCloud) {
    const AheadCase& c = GetParam();
    MemoryDefaultsStore suite;
    MemoryCloud cloud;
    const auto device = cloud.device();
    LinkContext link{suite, *device, [](std::string_view) {}, "desk"};
    const Date now{1772478000};
    if (c.enrolled) {
        ASSERT_TRUE(DeviceLink::enroll(link, "desk", now));
    }
    // This computer's own record never counts, even when it says it can release.
    const LinkedDevice phone{"PHONE", "phone", AnchorRecord::Platform::phone,
                             now,     now,     c.phoneWithKey};
    ASSERT_TRUE(AnchorCloud::write(*device, "kestrova.device.PHONE", phone));
    // Availability is set last, so both records can be written whatever the row asks for, and only
    // the reading meets a missing cloud.
    cloud.setAvailable(c.cloud);

    EXPECT_EQ(AnchorFocusFilter::refusalAhead(suite, *device), c.refusal);
    const auto before = suite.contentVersion();
    // Called again only for its effect on the version; the result was checked above.
    AnchorFocusFilter::refusalAhead(suite, *device);
    EXPECT_EQ(suite.contentVersion(), before) << "reading writes nothing";
}

// Each refusing row breaks one condition and keeps the others, so the refusal has a single cause.
// A missing enrolment and a phone that cannot release both report noLinkedPhone.
INSTANTIATE_TEST_SUITE_P(
    InOrder, RefusalAhead,
    ::testing::Values(AheadCase{"no sync folder", false, true, true, Refusal::noCloud},
                      AheadCase{"not enrolled", true, false, true, Refusal::noLinkedPhone},
                      AheadCase{"no phone can release", true, true, false, Refusal::noLinkedPhone},
                      AheadCase{"ready", true, true, true, std::nullopt}),
    [](const auto& instance) {
        // gtest accepts only letters, digits and underscores in these names, so spaces are
        // replaced. The names must also stay unique within the suite.
        std::string name = instance.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

}  // namespace anchorfocusfiltertest
}  // namespace
}  // namespace kestrova
