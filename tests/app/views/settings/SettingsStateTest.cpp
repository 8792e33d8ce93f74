// The settings sheet's starting state and the pending sheet's order.
#include <gtest/gtest.h>

#include "app/views/settings/SettingsState.h"

namespace kestrova::app {
namespace {
namespace settingsstatetest {

// Builds pending changes out of small integers and checks two things: the values a settings
// sheet's state starts with, including the delay it takes from a Config through shown(), and the
// order pendingOrder() gives. The integer goes into the last byte of a Uuid, change() puts that id
// on a delay change, and order() reads the byte back, so a sorted list compares as plain ints.
Uuid uuid(int n) {
    Uuid::Bytes bytes{};
    bytes[15] = std::uint8_t(n);
    return Uuid(bytes);
}

// The landing moment comes before the creation moment here, the reverse of PendingChange's own
// order, so that most cases can leave the creation moment at zero.
PendingChange change(int n, double effectiveAt, double createdAt = 0) {
    return {uuid(n), PendingKind::setDelay(48), Date::fromSeconds(createdAt),
            Date::fromSeconds(effectiveAt)};
}

std::vector<int> order(const std::vector<PendingChange>& changes) {
    std::vector<int> ids;
    for (const PendingChange& c : changes) {
        ids.push_back(int(c.id.bytes()[15]));
    }
    return ids;
}

TEST(SettingsState, EverySheetStartsWithNothingShownAndTakesTheDelayWhenShown) {
    SettingsState state;
    EXPECT_EQ(state.delayHours, 24);
    EXPECT_EQ(state, SettingsState{});
    for (const bool flag :
         {state.showLog, state.showDiagnostics, state.showDevices, state.confirmReset,
          state.confirmRemoveFilter, state.copiedDiagnostics, state.showImporter}) {
        EXPECT_FALSE(flag);
    }
    EXPECT_FALSE(state.result || state.setupFile || state.exportError || state.review ||
                 state.importError || state.imported);
    EXPECT_TRUE(state.setupName.empty());

    Config config;
    config.loosenDelayHours = 72;
    state.shown(config);
    EXPECT_EQ(state.delayHours, 72);

    // A sheet closed with things shown leaves nothing to the next one.
    state.showLog = true;
    state.confirmRemoveFilter = true;
    state.exportError = "The disk is full.";
    state.imported = "Imported 2 apps.";
    const SettingsState next;
    EXPECT_EQ(next, SettingsState{});
    EXPECT_EQ(next.delayHours, SettingsState::initialDelayHours);
}

// Ties must keep their stored order. Stored ids 3, 1, 2, 4 land at 5, 2, 5 and 5 hours and list as
// 1, 3, 2, 4; breaking ties by id would give 1, 2, 3, 4. In the last case both land at 2 hours,
// and sorting by creation would put 2 first.
TEST(PendingOrder, EarliestLandingFirstEqualMomentsAsStored) {
    const double hour = 3600;
    const struct {
        const char* name;
        std::vector<PendingChange> stored;
        std::vector<int> listed;
    } cases[] = {
        {"empty", {}, {}},
        {"an hour away above tomorrow, whatever the stored order",
         {change(1, 24 * hour), change(2, hour)},
         {2, 1}},
        {"the same moment keeps the stored order",
         {change(3, 5 * hour), change(1, 2 * hour), change(2, 5 * hour), change(4, 5 * hour)},
         {1, 3, 2, 4}},
        {"only the landing moment counts, not when it was made",
         {change(1, 2 * hour, 9 * hour), change(2, 2 * hour, 1 * hour)},
         {1, 2}},
    };
    for (const auto& c : cases) {
        const std::vector<PendingChange> stored = c.stored;
        EXPECT_EQ(order(pendingOrder(stored)), c.listed) << c.name;
        EXPECT_EQ(stored, c.stored) << c.name;  // a copy; the stored list stays
    }
}

}  // namespace settingsstatetest
}  // namespace
}  // namespace kestrova::app
