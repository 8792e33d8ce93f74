// The web-filter directions: what each status shows, moving through the steps, the
// action buttons, and the return to the first step when the status changes.
#include <gtest/gtest.h>

#include "app/views/webfilter/DirectionsSteps.h"
#include "core/help/HelpContent.h"

namespace kestrova::app {
namespace {
namespace directionsstepstest {

using Kind = WebFilterStatus::Kind;
using Action = GuidanceAction;
using Controls = DirectionsSteps::Controls;

// Exercises DirectionsSteps as plain state, with no widget involved. A guidance goes in, and the
// current step, header, pips and controls are read back for the present index. That index moves
// through next, back and pressAction, and setGuidance returns it to zero only when the guidance
// differs from the one held. Some tests take their guidance from a WebFilterStatus, others build
// it by hand from plain and acting.
GuidanceStep plain(std::string text) {
    return {std::move(text), std::nullopt, std::nullopt, std::nullopt};
}
// Differs from plain only in the last member, which holds the action; the two optionals before it
// stay empty.
GuidanceStep acting(std::string text, Action action) {
    return {std::move(text), std::nullopt, std::nullopt, action};
}

TEST(DirectionsSteps, EachStatusShowsItsGuidanceFromTheFirstStep) {
    const struct {
        // filterDenied appears twice because its flag changes the directions: true gives 2 steps
        // that open with turnFilterOn, false gives 3 that open with installService.
        WebFilterStatus status;
        std::size_t steps;
        std::optional<Controls> first;  // none: no card
        bool caution;
    } cases[] = {
        {WebFilterStatus::filterDenied("No", true), 2, Controls{Action::turnFilterOn, false, false},
         true},
        {WebFilterStatus::filterDenied("No", false), 3,
         Controls{Action::installService, false, false}, true},
        {WebFilterStatus::failed("Broke"), 0, std::nullopt, true},
        {WebFilterStatus::of(Kind::notInApplications), 3, Controls{std::nullopt, true, false},
         false},
        {WebFilterStatus::of(Kind::notInstalled), 0, std::nullopt, false},
        {WebFilterStatus::of(Kind::installing), 0, std::nullopt, false},
        // The prompt is open: the first step starts nothing.
        {WebFilterStatus::of(Kind::awaitingApproval), 2, Controls{std::nullopt, true, false},
         false},
        {WebFilterStatus::of(Kind::disabledInSettings), 4,
         Controls{Action::installService, false, false}, false},
        {WebFilterStatus::of(Kind::filterOff), 2, Controls{Action::turnFilterOn, false, false},
         false},
        {WebFilterStatus::of(Kind::on), 0, std::nullopt, false},
    };
    for (const auto& c : cases) {
        const DirectionsSteps steps(c.status.guidance());
        const std::string name = c.status.label();
        EXPECT_EQ(steps.guidance().steps.size(), c.steps) << name;
        // current() is null exactly when there are no steps, so controls and header are compared
        // only for rows that have a first step.
        EXPECT_EQ(steps.current() != nullptr, c.first.has_value()) << name;
        if (c.first) {
            // The members of Controls are the action, then whether Next shows, then whether Back
            // shows. A first step with an action offers no Next, because pressing the action moves
            // on by itself.
            EXPECT_EQ(steps.controls(), *c.first) << name;
            EXPECT_EQ(steps.header(), "Step 1 of " + std::to_string(c.steps)) << name;
        }
        // The caution does not depend on the steps: failed has a caution and 0 steps, while
        // notInstalled has neither.
        EXPECT_EQ(steps.guidance().caution.has_value(), c.caution) << name;
    }
}

TEST(DirectionsSteps, ThreePlainStepsWalkForwardAndBack) {
    DirectionsSteps steps(Guidance{"Lead", {plain("One"), plain("Two"), plain("Three")}, {}});
    // Each row moves on from where the row before it stopped, so the rows cannot be reordered. The
    // third next is made on the last step and must leave everything as it was.
    const struct {
        // A plain function pointer holds these lambdas only because they capture nothing, which is
        // why the steps are passed in.
        void (*move)(DirectionsSteps&);
        std::string text;
        std::string header;
        std::vector<bool> pips;
        Controls controls;
    } walk[] = {
        {[](DirectionsSteps&) {}, "One", "Step 1 of 3", {true, false, false}, {{}, true, false}},
        {[](DirectionsSteps& s) { s.next(); },
         "Two",
         "Step 2 of 3",
         {false, true, false},
         {{}, true, true}},
        {[](DirectionsSteps& s) { s.next(); },
         "Three",
         "Step 3 of 3",
         {false, false, true},
         {{}, false, true}},
        {[](DirectionsSteps& s) { s.next(); },
         "Three",
         "Step 3 of 3",
         {false, false, true},
         {{}, false, true}},
        {[](DirectionsSteps& s) { s.back(); },
         "Two",
         "Step 2 of 3",
         {false, true, false},
         {{}, true, true}},
        {[](DirectionsSteps& s) {
             // From step 2 the first back reaches index 0 and the second must stay there, not run
             // below zero.
             s.back();
             s.back();
         },
         "One",
         "Step 1 of 3",
         {true, false, false},
         {{}, true, false}},
    };
    for (std::size_t i = 0; i < std::size(walk); ++i) {
        walk[i].move(steps);
        // Stops before the dereference below if a move left no current step.
        ASSERT_NE(steps.current(), nullptr);
        EXPECT_EQ(steps.current()->text, walk[i].text) << i;
        EXPECT_EQ(steps.header(), walk[i].header) << i;
        EXPECT_EQ(steps.pips(), walk[i].pips) << i;
        EXPECT_EQ(steps.controls(), walk[i].controls) << i;
    }
}

TEST(DirectionsSteps, OneStepWithoutAnActionHasNoButton) {
    const DirectionsSteps steps(Guidance{"Lead", {plain("Only")}, {}});
    EXPECT_EQ(steps.header(), "Step 1 of 1");
    EXPECT_EQ(steps.pips(), std::vector<bool>{true});
    // The only step is both first and last, so neither Next nor Back shows, and without an action
    // nothing is left to press.
    EXPECT_EQ(steps.controls(), (Controls{std::nullopt, false, false}));
}

TEST(DirectionsSteps, AnActionRunsThenMovesOnExceptOnTheLastStep) {
    DirectionsSteps steps(Guidance{
        "Lead",
        {acting("Turn it on", Action::turnFilterOn), acting("Back here", Action::checkAgain)},
        {}});
    std::vector<Action> performed;
    const auto perform = [&](Action action) { performed.push_back(action); };
    // On the first of two steps the press reports the action to the callback and then moves the
    // index from 0 to 1.
    steps.pressAction(perform);
    EXPECT_EQ(performed, std::vector<Action>{Action::turnFilterOn});
    EXPECT_EQ(steps.index(), 1u);
    EXPECT_EQ(steps.controls(), (Controls{Action::checkAgain, false, true}));
    // On the last step the action still runs, which is what lets "Check again" be pressed
    // repeatedly, but the index stays at 1.
    steps.pressAction(perform);
    EXPECT_EQ(performed, (std::vector<Action>{Action::turnFilterOn, Action::checkAgain}));
    EXPECT_EQ(steps.index(), 1u);
    // The same status set again leaves the position alone.
    steps.setGuidance(steps.guidance());
    EXPECT_EQ(steps.index(), 1u);
}

TEST(DirectionsSteps, ANewGuidanceStartsAtItsFirstStepEvenWhenItArrivesDuringThePress) {
    const Guidance before{"Before", {acting("Install", Action::installService), plain("Then")}, {}};
    const Guidance after{"After", {plain("A"), plain("B"), plain("C")}, {}};
    DirectionsSteps steps(before);
    // The owner's status changes at once, inside the call.
    steps.pressAction([&](Action) { steps.setGuidance(after); });
    EXPECT_EQ(steps.guidance(), after);
    // The press began at index 0 of the old guidance. If its move forward were still applied after
    // the callback replaced the guidance, the new one would open at index 1 and its first step
    // would be skipped.
    EXPECT_EQ(steps.index(), 0u);

    // The same change arriving after the press: the index has already reached 1 and has to be
    // brought back to 0.
    DirectionsSteps later(before);
    later.pressAction([](Action) {});
    EXPECT_EQ(later.index(), 1u);
    later.setGuidance(after);
    EXPECT_EQ(later.index(), 0u);
    EXPECT_EQ(later.current()->text, "A");
}

TEST(DirectionsSteps, ActionTitles) {
    EXPECT_EQ(DirectionsSteps::actionTitle(Action::installService), "Install the service");
    EXPECT_EQ(DirectionsSteps::actionTitle(Action::checkAgain), "Check again");
    EXPECT_EQ(DirectionsSteps::actionTitle(Action::turnFilterOn), "Turn the filter on");
}

// Help's way back from a switched-off service names the button Settings > Web shows then:
// the first step's, in the directions under the card.
TEST(DirectionsSteps, HelpNamesTheButtonThatBringsASwitchedOffServiceBack) {
    const Guidance guidance = WebFilterStatus::of(Kind::disabledInSettings).guidance(true);
    ASSERT_FALSE(guidance.steps.empty());
    // The action is optional and is dereferenced next, so its absence ends the test here.
    ASSERT_TRUE(guidance.steps.front().action);
    const std::string button = DirectionsSteps::actionTitle(*guidance.steps.front().action);
    // Stays empty if no point has the wanted title, and the search below then fails. If several
    // points had it, the last would be used.
    std::string detail;
    for (const auto& item : HelpPages::page(HelpTopic::stuck, HelpFacts{}).blocks)
        if (const auto* points = std::get_if<HelpBlock::Points>(&item.content))
            for (const auto& point : points->points)
                if (point.title == "A site is not blocked")
                    detail = point.detail;
    // The comma after the button's name is part of the search, so a longer name that merely starts
    // the same way does not match.
    EXPECT_NE(detail.find("Service switched off, the steps under Settings > Web bring it back: " +
                          button + ","),
              std::string::npos)
        << detail;
}

TEST(DirectionsSteps, TextSizesFollowTheBaseSize) {
    using Sizes = DirectionsSteps::Sizes;
    // Going from 12.5 to 11.5 lowers the first six sizes by one each, for example 15 to 14, while
    // the last two stay at 9.5 and 5.
    EXPECT_EQ(DirectionsSteps::sizes(12.5), (Sizes{12.5, 15, 11, 10, 11.5, 10.5, 9.5, 5}));
    EXPECT_EQ(DirectionsSteps::sizes(11.5), (Sizes{11.5, 14, 10, 9, 10.5, 9.5, 9.5, 5}));
}

}  // namespace directionsstepstest
}  // namespace
}  // namespace kestrova::app
