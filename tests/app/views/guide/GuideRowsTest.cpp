// The set-up guide card's rows, markers and footnote from a half's guide.
#include <gtest/gtest.h>

#include "app/views/guide/GuideRows.h"

namespace kestrova::app {
namespace {
namespace guiderowstest {

using State = GuideStepState;

// Makes one step for each flag, with texts numbered from 1: {true, false} gives "Step title 1",
// done, and "Step title 2", not done. Every step gets a footnote, so a test that needs a gap has
// to reset one itself.
HalfGuide guide(std::vector<bool> done, Half half = Half::rules) {
    HalfGuide result{half, {}};
    for (std::size_t i = 0; i < done.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        result.steps.push_back({"Step title " + n, "Detail " + n, "Footnote " + n, {}, done[i]});
    }
    return result;
}

// Collects the states in row order, so that one comparison checks the number of rows as well as
// each state.
std::vector<State> states(const GuideCardContent& content) {
    std::vector<State> result;
    for (const auto& row : content.rows) {
        result.push_back(row.state);
    }
    return result;
}

// The flags in done are the input and the rest is what the card content should hold for them.
struct CardCase {
    const char* name;
    std::vector<bool> done;
    std::vector<State> states;
    // Counts from 0, unlike the row numbers; empty when every step is done or there is none.
    std::optional<std::size_t> live;
    std::optional<std::string> footnote;
};

class GuideCardContentTest : public ::testing::TestWithParam<CardCase> {};

// The first step not done is live, and it alone has the action, full opacity and its footnote on
// the card. The steps around it are done or later according to their own flags, so {false, true,
// false} gives live, done, later.
TEST_P(GuideCardContentTest, LiveStepActionAndFootnoteFollowTheFirstStepNotDone) {
    const CardCase& c = GetParam();
    const GuideCardContent content = guideCardContent(guide(c.done));
    EXPECT_EQ(content.header, "Setting up Rules");
    // Also checks the number of rows, which the loop below does not, as it runs over the rows that
    // came back. With no steps the loop has nothing to do.
    EXPECT_EQ(states(content), c.states);
    EXPECT_EQ(content.liveIndex, c.live);
    EXPECT_EQ(content.footnote, c.footnote);
    for (std::size_t i = 0; i < content.rows.size(); ++i) {
        const auto& row = content.rows[i];
        // An empty optional is unequal to every index, so when all steps are done each row is
        // expected at 0.55 and without the action.
        const bool live = c.live == i;
        EXPECT_EQ(row.number, int(i) + 1);
        EXPECT_EQ(row.showsAction, live) << i;
        EXPECT_DOUBLE_EQ(row.opacity, live ? 1.0 : 0.55) << i;
    }
}

// Case names become part of the test names, so they must be unique and without spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Steps, GuideCardContentTest,
    ::testing::Values(CardCase{"nothingDone",
                             {false, false, false},
                             {State::live, State::later, State::later},
                             0,
                             "Footnote 1"},
                    CardCase{"firstDone",
                             {true, false, false},
                             {State::done, State::live, State::later},
                             1,
                             "Footnote 2"},
                    // The guides test each step on its own: a later step can be done first.
                    CardCase{"laterDoneFirst",
                             {false, true, false},
                             {State::live, State::done, State::later},
                             0,
                             "Footnote 1"},
                    CardCase{"lastLive",
                             {true, true, false},
                             {State::done, State::done, State::live},
                             2,
                             "Footnote 3"},
                    CardCase{"allDone",
                             {true, true, true},
                             {State::done, State::done, State::done},
                             std::nullopt,
                             std::nullopt},
                    CardCase{"oneStep", {false}, {State::live}, 0, "Footnote 1"},
                    CardCase{"noSteps", {}, {}, std::nullopt, std::nullopt}),
    [](const auto& param) { return std::string(param.param.name); });

// The first and third steps keep their footnotes, which shows that the card does not borrow one
// from a neighbour when the live step has none.
TEST(GuideCardContent, FootnoteIsTheLiveStepsAndAbsentWhenItHasNone) {
    HalfGuide withGap = guide({true, false, false});
    withGap.steps[1].footnote.reset();
    const GuideCardContent content = guideCardContent(withGap);
    EXPECT_EQ(content.liveIndex, 1u);
    EXPECT_EQ(content.footnote, std::nullopt);
}

// Checked both through the card content and by calling guideHeader directly.
TEST(GuideCardContent, HeaderNamesTheHalf) {
    EXPECT_EQ(guideCardContent(guide({false}, Half::anchor)).header, "Setting up the Anchor");
    EXPECT_EQ(guideHeader(Half::rules), "Setting up Rules");
}

// The same first-not-done rule supplies the spoken state: with just the second step done, the
// first is "Now", the second "Done" and the third "Not yet". The number in the label counts from
// 1.
TEST(GuideCardContent, AccessibilityLabelNamesNumberTitleAndState) {
    const GuideCardContent content = guideCardContent(guide({false, true, false}));
    EXPECT_EQ(content.rows[0].accessibilityLabel, "Step 1. Step title 1. Now");
    EXPECT_EQ(content.rows[1].accessibilityLabel, "Step 2. Step title 2. Done");
    EXPECT_EQ(content.rows[2].accessibilityLabel, "Step 3. Step title 3. Not yet");
}

struct MarkerCase {
    State state;
    GuideMarker marker;
};

class GuideMarkerTest : public ::testing::TestWithParam<MarkerCase> {};

// One number is used for all states, with two digits, so that the text can be seen to stay "12"
// whatever the state, even on a marker that is done.
TEST_P(GuideMarkerTest, FillRingAndContentFollowTheState) {
    EXPECT_EQ(guideMarker(GetParam().state, 12), GetParam().marker);
}

// The values are given by position, so they depend on the order of GuideMarker's members. Done and
// live differ in the first tone and in the flag; later is the one with a first tone of white at
// 0.07, a 1 in third place and faint at the end.
INSTANTIATE_TEST_SUITE_P(
    States, GuideMarkerTest,
    ::testing::Values(
        MarkerCase{State::done,
                   {GuideTone::moss, 1, 0, GuideTone::cardBorder, true, "12", GuideTone::ground}},
        MarkerCase{State::live,
                   {GuideTone::amber, 1, 0, GuideTone::cardBorder, false, "12", GuideTone::ground}},
        MarkerCase{
            State::later,
            {GuideTone::white, 0.07, 1, GuideTone::cardBorder, false, "12", GuideTone::faint}}));

// The kind is the same each time, since the guide's steps here turn just on whether a target
// exists and whether it has a rule.
Target target(bool withRule) {
    Target result{};
    result.kind = TargetKind::macApp("org.example.feed");
    if (withRule) {
        result.rule = Rule{{}, 30, std::nullopt};
    }
    return result;
}

// Holds the input for both halves. The Rules cases leave the Anchor's list empty and the Anchor
// cases leave the targets empty, so each half is tested on its own data.
struct ModelCase {
    const char* name;
    Half half;
    std::vector<Target> targets;
    std::vector<TargetKind> anchorKinds;
    // Completes the last step in either half.
    bool finished;
    // Completes the first step of the Anchor's guide; it stays false in the Rules cases.
    bool hasKey;
    std::vector<State> states;
};

class GuideFromModelTest : public ::testing::TestWithParam<ModelCase> {};

// What the model holds ticks the steps off: targets and rules for Rules; the key,
// the Anchor's list and the finished guide for the Anchor.
TEST_P(GuideFromModelTest, StepsAreDoneAsTheStateHasThem) {
    const ModelCase& c = GetParam();
    Config config;
    config.targets = c.targets;
    config.anchor.kinds = c.anchorKinds;
    // The guide itself records just which steps are done. Which one is live is worked out by
    // guideCardContent, so the states are compared after passing through it.
    const HalfGuide result = guideFor(c.half, config, c.finished, c.hasKey);
    EXPECT_EQ(result.half, c.half);
    EXPECT_EQ(states(guideCardContent(result)), c.states);
}

// One entry in the Anchor's list is enough to complete the second step of that half.
const TargetKind feed = TargetKind::host("feed.example.com");

// Each half runs from nothing held to everything done. In anchorListBeforeKey the list is filled
// while the key is absent: the second step counts as done although the first is still live,
// because no step waits for the one before it. In rulesFinished and anchorDropped the finished
// flag completes the third step on top of the other two.
INSTANTIATE_TEST_SUITE_P(Model, GuideFromModelTest,
                         ::testing::Values(ModelCase{"rulesEmpty",
                                                   Half::rules,
                                                   {},
                                                   {},
                                                   false,
                                                   false,
                                                   {State::live, State::later, State::later}},
                                         ModelCase{"rulesTargetNoRule",
                                                   Half::rules,
                                                   {target(false)},
                                                   {},
                                                   false,
                                                   false,
                                                   {State::done, State::live, State::later}},
                                         ModelCase{"rulesWithRule",
                                                   Half::rules,
                                                   {target(true)},
                                                   {},
                                                   false,
                                                   false,
                                                   {State::done, State::done, State::live}},
                                         ModelCase{"rulesFinished",
                                                   Half::rules,
                                                   {target(true)},
                                                   {},
                                                   true,
                                                   false,
                                                   {State::done, State::done, State::done}},
                                         ModelCase{"anchorEmpty",
                                                   Half::anchor,
                                                   {},
                                                   {},
                                                   false,
                                                   false,
                                                   {State::live, State::later, State::later}},
                                         ModelCase{"anchorListBeforeKey",
                                                   Half::anchor,
                                                   {},
                                                   {feed},
                                                   false,
                                                   false,
                                                   {State::live, State::done, State::later}},
                                         ModelCase{"anchorKeyAndList",
                                                   Half::anchor,
                                                   {},
                                                   {feed},
                                                   false,
                                                   true,
                                                   {State::done, State::done, State::live}},
                                         ModelCase{"anchorDropped",
                                                   Half::anchor,
                                                   {},
                                                   {feed},
                                                   true,
                                                   true,
                                                   {State::done, State::done, State::done}}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace guiderowstest
}  // namespace
}  // namespace kestrova::app
