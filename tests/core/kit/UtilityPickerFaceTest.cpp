// The tier picker's chips, sentence, delay and offer, and the caution banner's tone.
#include <gtest/gtest.h>

#include <vector>

#include "core/kit/UtilityPickerFace.h"

namespace kestrova {
namespace {
namespace utilitypickerfacetest {

using Tone = UtilityPickerFace::Tone;

// The tiers take a quarter, one, two and four times the base, and no delay falls below one hour. A
// base of 10 gives 2.5 for essential, which rounds up to 3, and 6 gives 1.5, which becomes 2. A
// base of 1 gives 0.25, which would round to 0 and is raised to 1. Zero and negative bases land on
// that same floor for all four tiers.
TEST(KitUtilityPicker, DelaysScaleTheBaseAndRoundHalvesUp) {
    struct Case {
        std::int64_t base;
        std::array<std::int64_t, 4> hours;  // essential, useful, idle, hazard
    };
    const std::vector<Case> cases = {
        {24, {6, 24, 48, 96}}, {1, {1, 1, 2, 4}},  {2, {1, 2, 4, 8}}, {6, {2, 6, 12, 24}},
        {10, {3, 10, 20, 40}}, {3, {1, 3, 6, 12}}, {0, {1, 1, 1, 1}}, {-5, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        // The index stands for the tier, so the order of the hours in each row has to match
        // Utility::allCases.
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(UtilityPickerFace::hours(Utility::allCases[i], c.base), c.hours[i])
                << "base " << c.base << ", tier " << i;
        }
    }
}

TEST(KitUtilityPicker, TheSelectedTierSetsTheTextsAndTone) {
    struct Case {
        Utility selection;
        const char* description;
        const char* delayLine;
        Tone tone;
    };
    const std::vector<Case> cases = {
        {Utility::essential, "This computer's own job. Blocking it is the risk.",
         "Loosening this one waits 6 hours.", Tone::moss},
        {Utility::useful, "Worth having. Nothing breaks if it waits.",
         "Loosening this one waits 1 day.", Tone::cream},
        {Utility::idle, "Passes the time.", "Loosening this one waits 2 days.", Tone::pending},
        {Utility::hazard, "The reason you installed Kestrova.", "Loosening this one waits 4 days.",
         Tone::ember},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // The base of 24 is what yields the delay lines above: 6 hours for the quarter, then 1, 2
        // and 4 days, since whole days are worded as days.
        const UtilityPickerFace face = UtilityPickerFace::of(c.selection, 24, std::nullopt);
        EXPECT_EQ(face.description, c.description);
        EXPECT_EQ(face.delayLine, c.delayLine);
        EXPECT_EQ(face.delayTone, c.tone);
        // The raw value is used as an index here, so the chips must stay in raw value order.
        EXPECT_EQ(face.chips[std::size_t(c.selection.rawValue())].tone, c.tone);
        for (const auto& chip : face.chips) {
            EXPECT_EQ(chip.isSelected, chip.utility == c.selection);
        }
    }
    const auto chips = UtilityPickerFace::of(Utility::useful, 24, std::nullopt).chips;
    // The expected chip leaves out isSelected, which fits because useful is the selected tier in
    // this face.
    EXPECT_EQ(chips[0], (UtilityPickerFace::Chip{Utility::essential, "Essential", Tone::moss}));
    EXPECT_EQ(chips[3].label, "Hazard");
}

// An offer needs a suggested tier that differs from the selection; no suggestion, or the same
// tier, gives nullopt. The sentence writes the tier in lower case, unlike the chip's label.
TEST(KitUtilityPicker, OffersOnlyATierOtherThanTheSelection) {
    EXPECT_EQ(UtilityPickerFace::of(Utility::useful, 24, std::nullopt).offer, std::nullopt);
    EXPECT_EQ(UtilityPickerFace::of(Utility::idle, 24, Utility::idle).offer, std::nullopt);
    EXPECT_EQ(UtilityPickerFace::of(Utility::useful, 24, Utility::hazard).offer,
              "Kestrova would call this hazard");
    EXPECT_EQ(UtilityPickerFace::of(Utility::hazard, 24, Utility::essential).offer,
              "Kestrova would call this essential");
}

TEST(KitCautionBanner, BlockingCautionIsSevereOnlyForEssentials) {
    // With no sentence passed in, an essential gets a stock warning built from its name.
    const auto essential = CautionBannerFace::blocking("Mail", Utility::essential, std::nullopt);
    // Stops the test before the dereferences below if there is no banner.
    ASSERT_TRUE(essential.has_value());
    EXPECT_TRUE(essential->isSevere);
    EXPECT_EQ(essential->tone(), CautionBannerFace::Tone::ember);
    EXPECT_EQ(essential->symbol(), "exclamationmark.triangle.fill");
    EXPECT_EQ(essential->text,
              "Mail is how this computer does its job. Kestrova has no emergency "
              "unblock, so undoing this waits out the delay.");

    const auto useful = CautionBannerFace::blocking("Maps", Utility::useful, "Maps finds places.");
    ASSERT_TRUE(useful.has_value());
    EXPECT_FALSE(useful->isSevere);
    EXPECT_EQ(useful->tone(), CautionBannerFace::Tone::pending);
    EXPECT_EQ(useful->symbol(), "info.circle.fill");
    // A sentence passed in is shown unchanged, without the stock text around it.
    EXPECT_EQ(useful->text, "Maps finds places.");

    // Idle and hazard with no sentence give no banner at all, rather than an empty one.
    EXPECT_EQ(CautionBannerFace::blocking("Games", Utility::idle, std::nullopt), std::nullopt);
    EXPECT_EQ(CautionBannerFace::blocking("Feed", Utility::hazard, std::nullopt), std::nullopt);
}

TEST(KitCautionBanner, TheAnchorPaneWarnsSeverelyWhileTheSyncFolderIsAway) {
    const CautionBannerFace banner = CautionBannerFace::cloudUnreachable();
    EXPECT_TRUE(banner.isSevere);
    EXPECT_EQ(banner.symbol(), "exclamationmark.triangle.fill");
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // text begins with this sentence. The rest of the text stays free to change, apart from the
    // phrase checked next.
    EXPECT_EQ(banner.text.rfind("Kestrova cannot reach the sync folder, so the Anchor stops at "
                                "this computer.",
                                0),
              0u);
    EXPECT_NE(banner.text.find("until the sync folder is back"), std::string::npos);
}

}  // namespace utilitypickerfacetest
}  // namespace
}  // namespace kestrova
