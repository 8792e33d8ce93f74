/*
 * Pins the wording that tells a person what anchoring or blocking a target will cost, chosen by
 * the target's Utility tier. One test builds a Config for each case and compares the tier, names
 * and detail that anchorWarning returns. The others call UtilityText directly with names, a tier
 * and an optional detail. Sentences are compared whole, so a change of wording has to be made here
 * as well.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TableFixtures.h"
#include "core/model/UtilityText.h"

namespace kestrova {
namespace {
namespace utilitytexttest {

using fixtures::app;
using fixtures::site;
using fixtures::withAlso;
using fixtures::withTier;

// The leading space matters, because this is appended straight after the first sentence. Useful
// and idle targets get this ending, while essential ones get tagAway, which opens with the same
// words.
const std::string tagOnly = " Only the paired tag lifts an anchor.";
const std::string tagAway =
    " Only the paired tag lifts an anchor. If the tag is not with you, nothing here comes back "
    "until you find it.";

// Sets just the scope, kinds and targets, and leaves the rest of Config at its defaults. The lists
// are taken by value so that they can be moved in.
Config anchored(AnchorProfile::Scope scope, std::vector<TargetKind> kinds,
                std::vector<Target> targets) {
    Config config;
    config.anchor.scope = scope;
    config.anchor.kinds = std::move(kinds);
    config.targets = std::move(targets);
    return config;
}

// The warning speaks for one tier, the most needed one among the targets held. With Netflix idle,
// Editor untiered and two essential targets all held, it names the two essential ones and leaves
// the others out.
TEST(AnchorWarning, NamesTheMostNeededHeldTier) {
    using Scope = AnchorProfile::Scope;
    // The second argument is the name the warning lists. The detail sentence still says "Messages"
    // for this target, so it does not come from that name. The next target has no name, and its
    // identifier is listed instead.
    const Target messages = withTier(app("com.apple.MobileSMS", "Texts"), Utility::essential);
    const Target maps = withTier(app("com.apple.Maps"), Utility::essential);
    const Target idle = withTier(app("com.netflix.netflix", "Netflix"), Utility::idle);
    const Target plain = app("org.example.editor", "Editor");  // no tier counts as useful
    const Target hazard = withTier(site("reddit.com"), Utility::hazard);
    // Shares the name "Texts" with messages under another identifier, so holding both must list
    // the name once.
    const Target twin = withTier(app("org.example.twin", "Texts"), Utility::essential);
    struct Case {
        const char* label;
        Config config;
        std::optional<AnchorWarning> expected;
    };
    // An empty list of kinds means opposite things: everythingExcept then holds every target and
    // chosen holds none. Hazard targets give no warning by themselves. When the kind of messages
    // is listed as an exception, that target drops out and the warning falls to idle.
    const Case cases[] = {
        {"everything except nothing holds all",
         anchored(Scope::everythingExcept, {}, {idle, plain, messages, maps}),
         AnchorWarning{Utility::essential,
                       {"Texts", "com.apple.Maps"},
                       "Messages is how people reach you, and how codes texted to you arrive."}},
        {"chosen nothing holds nothing", anchored(Scope::chosen, {}, {messages, plain}),
         std::nullopt},
        {"only hazard held", anchored(Scope::everythingExcept, {}, {hazard}), std::nullopt},
        {"an untiered target is useful",
         anchored(Scope::everythingExcept, {}, {hazard, idle, plain}),
         AnchorWarning{Utility::useful, {"Editor"}, std::nullopt}},
        {"a name once", anchored(Scope::everythingExcept, {}, {twin, messages}),
         AnchorWarning{Utility::essential,
                       {"Texts"},
                       "Messages is how people reach you, and how codes texted to you arrive."}},
        {"chosen by a further kind",
         anchored(Scope::chosen, {TargetKind::host("maps.apple.com")},
                  {idle, withAlso(withTier(app("org.x", "Atlas"), Utility::essential),
                                  {TargetKind::host("maps.apple.com")})}),
         AnchorWarning{Utility::essential, {"Atlas"}, std::nullopt}},
        {"everything except lets listed kinds through",
         anchored(Scope::everythingExcept, {TargetKind::macApp("com.apple.MobileSMS")},
                  {messages, idle}),
         AnchorWarning{Utility::idle, {"Netflix"}, std::nullopt}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(anchorWarning(c.config), c.expected) << c.label;
    }
}

TEST(UtilityText, ListsNamesAsProse) {
    using Names = std::vector<std::string>;
    // No names gives "This", so a sentence built on the result still has a subject. The last two
    // names are joined by "and" with no comma before it.
    const std::pair<Names, std::string> cases[] = {{{}, "This"},
                                                   {{"A"}, "A"},
                                                   {{"A", "B"}, "A and B"},
                                                   {{"A", "B", "C"}, "A, B and C"},
                                                   {{"A", "B", "C", "D"}, "A, B, C and D"}};
    for (const auto& [names, expected] : cases) {
        EXPECT_EQ(UtilityText::list(names), expected);
    }
}

TEST(UtilityText, AnchoringAndBlockingSentences) {
    const std::string detail = "Clock holds your alarms.";
    // The results are computed while the table is being built, so the loop below does nothing but
    // compare.
    struct Case {
        std::optional<std::string> result;
        std::optional<std::string> expected;
    };
    // A detail replaces the opening sentence when there is one name; with two or three names the
    // general sentence is used and its verb turns plural. An empty list counts as singular, "This
    // goes". Idle gets a sentence from anchoring but none from blocking, and hazard gets none from
    // either. Blocking something essential adds the note about the delay after the detail or the
    // general sentence.
    const Case cases[] = {
        {UtilityText::anchoring({"Notes"}, Utility::useful, detail), detail + tagOnly},
        {UtilityText::anchoring({"Notes", "Mail"}, Utility::useful, detail),
         "Notes and Mail are worth having around." + tagOnly},
        {UtilityText::anchoring({"Clock"}, Utility::essential, std::nullopt),
         "Clock is how this computer does its job." + tagAway},
        {UtilityText::anchoring({"A", "B", "C"}, Utility::essential, detail),
         "A, B and C are how this computer does its job." + tagAway},
        {UtilityText::anchoring({"Netflix"}, Utility::idle, std::nullopt),
         "Netflix goes the moment you anchor." + tagOnly},
        {UtilityText::anchoring({}, Utility::idle, std::nullopt),
         "This goes the moment you anchor." + tagOnly},
        {UtilityText::anchoring({"A", "B"}, Utility::idle, std::nullopt),
         "A and B go the moment you anchor." + tagOnly},
        {UtilityText::anchoring({"Reddit"}, Utility::hazard, detail), std::nullopt},
        {UtilityText::blocking("Clock", Utility::essential, detail),
         detail + " Kestrova has no emergency unblock, so undoing this waits out the delay."},
        {UtilityText::blocking("Health", Utility::essential, std::nullopt),
         "Health is how this computer does its job. Kestrova has no emergency unblock, so undoing "
         "this waits out the delay."},
        {UtilityText::blocking("Notes", Utility::useful, std::nullopt),
         "Notes is worth having around."},
        {UtilityText::blocking("Notes", Utility::useful, detail), detail},
        {UtilityText::blocking("Netflix", Utility::idle, detail), std::nullopt},
        {UtilityText::blocking("Reddit", Utility::hazard, std::nullopt), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, c.expected);
    }
}

}  // namespace utilitytexttest
}  // namespace
}  // namespace kestrova
