// First-run onboarding's panes, their order, the selection and what finishing hands on.
#include <gtest/gtest.h>

#include <functional>

#include "app/views/onboarding/OnboardingFlow.h"

namespace kestrova::app {
namespace {
namespace onboardingflowtest {

using Pane = OnboardingFlow::Pane;

// A new flow already has a valid selection: finishing without a single click gives the Anchor
// without both.
TEST(OnboardingFlow, OpensOnThePromisePaneWithTheAnchorPicked) {
    const OnboardingFlow flow;
    EXPECT_EQ(flow.pane(), Pane::promise);
    EXPECT_FALSE(flow.requesting());
    EXPECT_EQ(flow.startTitle(), "Start");
    EXPECT_TRUE(flow.startEnabled());
    EXPECT_TRUE(flow.anchorRowOn());
    EXPECT_FALSE(flow.bothTicked());
    EXPECT_EQ(flow.finish(), (OnboardingFlow::Choice{Half::anchor, false}));
}

// start returns whether the caller should now ask for permission. The first call returns true and
// marks the request open; until answered is called, further calls return false and the pane stays
// where it is.
TEST(OnboardingFlow, StartAsksOnceUntilTheAnswerThenShowsTheStartPane) {
    OnboardingFlow flow;
    EXPECT_TRUE(flow.start());
    EXPECT_EQ(flow.startTitle(), "Asking\u2026");
    EXPECT_FALSE(flow.startEnabled());
    // A second click or Return while the request is open asks nothing.
    EXPECT_FALSE(flow.start());
    EXPECT_EQ(flow.pane(), Pane::promise);
    flow.answered();
    EXPECT_EQ(flow.pane(), Pane::start);
    EXPECT_FALSE(flow.requesting());
    EXPECT_EQ(flow.startTitle(), "Start");
}

// back changes the pane and leaves the picked half alone. The earlier request is closed by then,
// so start returns true again, and the second answer leads to the start pane with Rules still
// picked.
TEST(OnboardingFlow, BackKeepsTheSelectionAndStartAsksAgain) {
    OnboardingFlow flow;
    flow.start();
    flow.answered();
    flow.pickRules();
    flow.back();
    EXPECT_EQ(flow.pane(), Pane::promise);
    EXPECT_EQ(flow.chosen(), Half::rules);
    EXPECT_TRUE(flow.start());
    flow.answered();
    EXPECT_EQ(flow.pane(), Pane::start);
    EXPECT_TRUE(flow.rulesRowOn());
}

// One sequence of clicks and the state it must end in. The clicks run in order on a fresh flow.
// There is no field for the hourglass because the test expects it to be the opposite of anchorLit.
struct PickCase {
    const char* name;
    std::vector<std::function<void(OnboardingFlow&)>> clicks;
    bool anchorOn;
    bool rulesOn;
    bool both;
    std::string finishTitle;
    bool anchorLit;
    OnboardingFlow::Choice choice;
};

// Runs the test below once for each PickCase listed in the instantiation.
class OnboardingPickTest : public ::testing::TestWithParam<PickCase> {};

TEST_P(OnboardingPickTest, RowsTickFinishTitleMarkAndChoiceFollowTheLastClick) {
    const PickCase& c = GetParam();
    OnboardingFlow flow;
    // The picks belong to the start pane, so the flow is first taken there through a request and
    // its answer.
    flow.start();
    flow.answered();
    for (const auto& click : c.clicks) {
        click(flow);
    }
    EXPECT_EQ(flow.anchorRowOn(), c.anchorOn);
    EXPECT_EQ(flow.rulesRowOn(), c.rulesOn);
    EXPECT_EQ(flow.bothTicked(), c.both);
    EXPECT_EQ(flow.finishTitle(), c.finishTitle);
    EXPECT_EQ(flow.anchorLit(), c.anchorLit);
    EXPECT_EQ(flow.hourglassLit(), !c.anchorLit);
    EXPECT_EQ(flow.finish(), c.choice);
    // Both is only ever wanted with the Anchor first.
    EXPECT_TRUE(!flow.wantsBoth() || flow.chosen() == Half::anchor);
}

// These three give the picks short names for the click lists below. They stand before the
// instantiation because its values are built from them.
const auto anchor = [](OnboardingFlow& f) { f.pickAnchor(); };
const auto rules = [](OnboardingFlow& f) { f.pickRules(); };
const auto both = [](OnboardingFlow& f) { f.pickBoth(); };

// The last click decides. In the case named both, Rules is picked first; the second click moves
// the choice back to the Anchor, unticks both rows and yields the Anchor with true. In
// rulesAfterBoth the Rules click clears the both tick, so the result is Rules with false. The case
// names become part of the test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Picks, OnboardingPickTest,
    ::testing::Values(
        PickCase{"nothing",
                 {},
                 true,
                 false,
                 false,
                 "Start with the Anchor",
                 true,
                 {Half::anchor, false}},
        PickCase{"anchor",
                 {rules, anchor},
                 true,
                 false,
                 false,
                 "Start with the Anchor",
                 true,
                 {Half::anchor, false}},
        PickCase{
            "rules", {rules}, false, true, false, "Start with Rules", false, {Half::rules, false}},
        PickCase{"both",
                 {rules, both},
                 false,
                 false,
                 true,
                 "Start with the Anchor",
                 true,
                 {Half::anchor, true}},
        PickCase{"rulesAfterBoth",
                 {both, rules},
                 false,
                 true,
                 false,
                 "Start with Rules",
                 false,
                 {Half::rules, false}},
        PickCase{"anchorAfterBoth",
                 {both, anchor},
                 true,
                 false,
                 false,
                 "Start with the Anchor",
                 true,
                 {Half::anchor, false}}),
    [](const auto& param) { return std::string(param.param.name); });

// The promise to reopen is made only where a service manager can keep it.
TEST(OnboardingText, PromisesAReopeningOnlyWhereSomethingReopens) {
    // The argument says whether a service manager is there to restart the program. With true the
    // note promises a reopening and gives the time; with false it must not mention one.
    const std::string reopens = OnboardingText::promiseNoteFor(true);
    const std::string stays = OnboardingText::promiseNoteFor(false);
    EXPECT_NE(reopens.find("reopens within about ten seconds if it is killed"), std::string::npos);
    EXPECT_EQ(stays.find("reopens"), std::string::npos);
    EXPECT_EQ(stays.find("Settings"), std::string::npos);
    // Checking the end of the note pins down its closing statement, so no further sentence can
    // follow it unnoticed.
    EXPECT_TRUE(stays.ends_with("killing it (kill, a task manager) is the one escape."));
}

TEST(OnboardingText, SpeaksOfThisComputerAndNoOtherPlatform) {
    // The searches are case-sensitive, which is why Mac and macOS are looked for separately. A new
    // onboarding text is covered once it is added to this list.
    for (const char* text :
         {OnboardingText::promiseEyebrow, OnboardingText::anchorDetail, OnboardingText::promiseNote,
          OnboardingText::promiseNoteWithoutWatchdog, OnboardingText::startAnchorDetail}) {
        const std::string value(text);
        EXPECT_EQ(value.find("Mac"), std::string::npos) << value;
        EXPECT_EQ(value.find("macOS"), std::string::npos) << value;
        EXPECT_EQ(value.find("Force Quit"), std::string::npos) << value;
    }
}

}  // namespace onboardingflowtest
}  // namespace
}  // namespace kestrova::app
