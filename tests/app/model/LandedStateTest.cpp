// The landing the views share: it follows every tick, change of state and change of the
// clock's zone, and always equals what a view working it out alone would find.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ModelFixture.h"
#include "app/model/LandedState.h"

namespace kestrova::app::testing {
namespace {
namespace landedstatetest {

class LandedStateTest : public ModelTest {};

TEST_F(LandedStateTest, FollowsTheTickTheStateAndTheZone) {
    SharedState state;
    state.config.targets = {app(1, rule(120)), app(2, rule(60, 780, 900)), app(3)};
    // Opens the second target from 10:00 once it lands, half a minute from now.
    state.pending = {PendingChange{uuid(50), PendingKind::setRule(uuid(2), rule(60, 600, 900)),
                                   clock.now().adding(-hour), clock.now().adding(30)}};
    make(state);
    settle();

    struct Step {
        const char* name;
        std::function<void()> act;
        std::optional<TargetStatus> second;  // none: only the equality is checked
        std::size_t landedPending;
    };
    const std::vector<Step> steps = {
        {"as made", [] {}, TargetStatus::closed({780, 0}), 1},
        {"a tick past the change's moment",
         [&] {
             clock.advance(60);
             model->tick();
         },
         TargetStatus::open(900), 0},
        {"a tick past both windows",
         [&] {
             clock.advance(8 * hour);
             model->tick();
         },
         TargetStatus::closed({600, 1}), 0},
        {"another zone, no tick", [&] { clock.setTimeZoneIdentifier("Asia/Tokyo"); },
         std::nullopt, 0},
        {"a target added", [&] { model->addHost("example.com"); }, std::nullopt, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        const std::string reading = clock.timeZoneIdentifier();
        const LandedState alone(model->state(), model->now(), reading,
                                Calendar(reading, clock.localeIdentifier()));
        const LandedState& shared = model->landed();
        EXPECT_EQ(shared.now(), model->now());
        EXPECT_EQ(shared.statuses(), alone.statuses());
        EXPECT_EQ(shared.landed(), alone.landed());
        EXPECT_EQ(&shared.stored(), &model->state());
        EXPECT_EQ(shared.statuses().size(), model->state().config.targets.size());
        EXPECT_EQ(shared.landed().pending.size(), step.landedPending);
        if (step.second) {
            EXPECT_EQ(shared.statuses().at(uuid(2)), *step.second);
        }
    }
}

}  // namespace landedstatetest
}  // namespace
}  // namespace kestrova::app::testing
