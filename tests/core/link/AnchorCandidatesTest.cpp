/*
 * Checks which targets are offered for the anchor, how their kinds get onto its list, and what the
 * list then holds. A target is a candidate while it has a rule and at least one of its kinds is
 * missing from the list; adding appends the missing kinds, and the profile's scope decides how the
 * list is read. Kinds differing only in letter case count as different throughout.
 */
#include <gtest/gtest.h>

#include "core/link/AnchorCandidates.h"

namespace kestrova {
namespace {
namespace anchorcandidatestest {

using namespace AnchorCandidates;

// Each target gets a fresh random id, so even targets with equal kinds are distinct. By default it
// is ruled and has no tier.
Target target(TargetKind kind, std::vector<TargetKind> also = {}, bool ruled = true,
              std::optional<Utility> tier = std::nullopt) {
    Target t;
    t.id = Uuid::random();
    t.kind = std::move(kind);
    if (!also.empty())
        t.also = std::move(also);
    if (ruled)
        t.rule = Rule{};
    t.utilityLevel = tier;
    return t;
}

const auto app = TargetKind::macApp("org.example.App");
const auto appUpper = TargetKind::macApp("org.example.APP");
const auto site = TargetKind::host("example.com");
const auto other = TargetKind::host("other.org");

TEST(AnchorCandidates, CandidatesFollowRulesAndTheList) {
    Config config;
    config.targets = {target(app, {site}), target(other, {}, false), target(appUpper)};
    // Captures the config by reference, so each call sees the changes made just before it.
    auto names = [&] {
        std::vector<TargetKind> kinds;
        for (const auto& t : anchorCandidates(config))
            kinds.push_back(t.kind);
        return kinds;
    };
    EXPECT_EQ(names(), (std::vector<TargetKind>{app, appUpper}));  // empty list: every ruled target
    config.anchor.kinds = {app};
    EXPECT_EQ(names(),
              (std::vector<TargetKind>{app, appUpper}));  // `site` still missing; case differs
    config.anchor.kinds = {app, site, appUpper};
    EXPECT_TRUE(names().empty());
    config.targets = {target(other, {}, false)};
    config.anchor.kinds.clear();
    EXPECT_TRUE(names().empty());
}

TEST(AnchorCandidates, AddAppendsMissingKindsOnce) {
    AnchorProfile profile;
    profile.isAnchored = true;
    // Site occurs in both targets but is appended once. The result tells whether anything was
    // added, hence false below.
    EXPECT_TRUE(add(profile, {target(app, {site}), target(site, {other})}));
    EXPECT_EQ(profile.kinds, (std::vector<TargetKind>{app, site, other}));
    EXPECT_FALSE(add(profile, {target(other), target(app)}));
    EXPECT_EQ(profile.kinds.size(), 3u);
    EXPECT_TRUE(profile.isAnchored);
}

TEST(AnchorCandidates, WillHoldByScope) {
    using Scope = AnchorProfile::Scope;
    struct Case {
        Scope scope;
        std::vector<TargetKind> listed;
        Target target;
        bool holds;
    };
    // Under chosen, one listed kind is enough to hold a target. Under everythingExcept, a target
    // is let go only when all its kinds are listed: with only app excepted, app plus site is still
    // held.
    const Case cases[] = {
        {Scope::chosen, {}, target(app), false},
        {Scope::chosen, {site}, target(app, {site}), true},
        {Scope::chosen, {appUpper}, target(app), false},
        {Scope::everythingExcept, {}, target(app), true},
        {Scope::everythingExcept, {app}, target(app), false},
        {Scope::everythingExcept, {app}, target(app, {site}), true},
        {Scope::everythingExcept, {appUpper}, target(app), true},
    };
    for (const auto& c : cases) {
        AnchorProfile profile;
        profile.scope = c.scope;
        profile.kinds = c.listed;
        EXPECT_EQ(willHold(profile, c.target), c.holds) << c.target.kind.text();
    }
}

TEST(AnchorCandidates, EssentialKindsKeepRepeats) {
    Config config;
    config.targets = {target(app, {site}, true, Utility::essential), target(other),
                      target(site, {}, false, Utility::essential),
                      target(appUpper, {}, true, Utility::useful)};
    // The second site comes from a target without a rule, so only the tier counts here.
    EXPECT_EQ(essentialKinds(config), (std::vector<TargetKind>{app, site, site}));
}

}  // namespace anchorcandidatestest
}  // namespace
}  // namespace kestrova
