/*
 * Checks how Policy turns a config, a moment and the targets' statuses into a Decision, the sets
 * of blocked and allowed apps and hosts plus a flag that shields everything. Statuses are handed
 * in ready-made, so these cases test only how they combine with the Anchor's list. The Decision is
 * then asked about single hosts, and nextTransition supplies the moment at which the outcome may
 * next change. Blocking wins wherever a name is both blocked and allowed.
 */
#include <gtest/gtest.h>

#include "PolicyFixtures.h"
#include "core/policy/Policy.h"

namespace kestrova {
namespace {
namespace decisiontest {

using namespace kestrova::testing;

const Calendar utc("UTC");
// This is a Monday, which the weekday cases for nextTransition rely on, and 10:30 lies before the
// 13:00 window used with the Anchor.
const Date now = at(utc, 2026, 3, 2, 10, 30);

Target withAlso(Target target, std::vector<TargetKind> also) {
    target.also = std::move(also);
    return target;
}

// A blocking status applies to the target's own app and to everything in its also list, sorted
// into the app or host set by kind. A target without a status is treated as blocked all day, so a
// gap in the map blocks instead of opening.
TEST(Decision, BlockingStatusesBlockEveryKindOfTheirTarget) {
    using S = TargetStatus;
    struct Case {
        const char* name;
        std::optional<S> status;  // none: missing from the map
        bool blocks;
    };
    const std::vector<Case> cases{
        {"open", S::open(12_h), false},
        {"unconfigured", S::unconfigured(), false},
        {"closed", S::closed({13_h, 0}), true},
        {"exhausted", S::exhausted({}), true},
        {"anchored", S::anchored(), true},
        {"blocked all day", S::blockedAllDay(), true},
        {"missing from the map", std::nullopt, true},
    };
    for (const Case& c : cases) {
        Config config;
        config.targets = {
            withAlso(app(1), {TargetKind::host("a.example"), TargetKind::macApp("helper")})};
        TargetStatuses statuses;
        if (c.status) {
            statuses.emplace(uuid(1), *c.status);
        }
        // The result may hold only statuses of configured targets, so this extra entry has to
        // vanish from the comparison below.
        statuses.emplace(uuid(9), S::closed({0, 1}));  // belongs to no target
        const Decision decision = Policy::decision(config, now, statuses);
        EXPECT_EQ(decision.statuses,
                  (TargetStatuses{{uuid(1), c.status.value_or(S::blockedAllDay())}}))
            << c.name;
        const TextSet apps = c.blocks ? TextSet{"app1", "helper"} : TextSet{};
        EXPECT_EQ(decision.blockedApps, apps) << c.name;
        EXPECT_EQ(decision.blockedHosts, c.blocks ? TextSet{"a.example"} : TextSet{}) << c.name;
        EXPECT_FALSE(decision.shieldsEverything) << c.name;
    }
}

// The scope decides what the Anchor's list means: with chosen it is added to the blocked sets,
// with everythingExcept it becomes the allowed sets and the shield goes up. The end is exclusive,
// so an Anchor whose until equals now has no effect, and one without an until does not run out.
TEST(Decision, TheAnchorBlocksItsListOrShieldsEverything) {
    struct Case {
        const char* name;
        AnchorProfile::Scope scope;
        std::optional<Date> until;
        TextSet blockedApps, blockedHosts, allowedApps, allowedHosts;
        bool shields;
    };
    const std::vector<Case> cases{
        {"chosen: the list joins the blocked sets",
         AnchorProfile::Scope::chosen,
         std::nullopt,
         {"app1", "editor"},
         {"news.example"},
         {},
         {},
         false},
        {"ended exactly now: nothing",
         AnchorProfile::Scope::everythingExcept,
         now,
         {"app1"},
         {},
         {},
         {},
         false},
        {"ended before now: nothing",
         AnchorProfile::Scope::chosen,
         now.adding(-1),
         {"app1"},
         {},
         {},
         {},
         false},
        {"everything except: the list is allowed unless a target blocks it",
         AnchorProfile::Scope::everythingExcept,
         now.adding(1),
         {"app1"},
         {},
         {"editor"},
         {"news.example"},
         true},
    };
    for (const Case& c : cases) {
        Config config;
        config.targets = {app(1, rule({window(13_h, 14_h)}))};  // closed now
        config.anchor.isAnchored = true;
        config.anchor.scope = c.scope;
        config.anchor.until = c.until;
        // The list shares app1 with the closed target on purpose. Under everythingExcept it must
        // stay out of allowedApps, while under chosen it appears once in the blocked set.
        config.anchor.kinds = {TargetKind::macApp("app1"), TargetKind::macApp("editor"),
                               TargetKind::host("news.example")};
        const Decision decision =
            Policy::decision(config, now, {{uuid(1), TargetStatus::closed({13_h, 0})}});
        EXPECT_EQ(decision.blockedApps, c.blockedApps) << c.name;
        EXPECT_EQ(decision.blockedHosts, c.blockedHosts) << c.name;
        EXPECT_EQ(decision.allowedApps, c.allowedApps) << c.name;
        EXPECT_EQ(decision.allowedHosts, c.allowedHosts) << c.name;
        EXPECT_EQ(decision.shieldsEverything, c.shields) << c.name;
    }
    Config empty;
    empty.anchor.isAnchored = true;
    empty.anchor.scope = AnchorProfile::Scope::everythingExcept;
    const Decision everything = Policy::decision(empty, now, {});
    // An empty list under everythingExcept shields with no exceptions at all, even when there are
    // no targets.
    EXPECT_TRUE(everything.shieldsEverything);
    EXPECT_TRUE(everything.allowedApps.empty() && everything.allowedHosts.empty());
}

// A listed host covers itself and its subdomains, matched at a dot: mail.example.com is blocked,
// badexample.com is not. Case is ignored and one trailing dot is dropped, but not two. With the
// shield up the allowed hosts match the same way, and both.org shows that a blocked entry beats an
// allowed one.
TEST(Decision, BlocksHost) {
    Decision blocking;
    blocking.blockedHosts = {"example.com"};
    Decision shielding;
    shielding.shieldsEverything = true;
    shielding.blockedHosts = {"both.org"};
    shielding.allowedHosts = {"docs.org", "both.org"};
    struct Case {
        // The cases point at the two decisions above, which must outlive the table.
        const Decision* decision;
        const char* host;
        bool blocked;
    };
    const std::vector<Case> cases{
        {&blocking, "example.com", true},
        {&blocking, "www.example.com", true},
        {&blocking, "mail.example.com", true},
        {&blocking, "a.b.example.com", true},
        {&blocking, "badexample.com", false},
        {&blocking, "example.com.au", false},
        {&blocking, "com", false},
        {&blocking, "", false},
        // Browsers, TLS names and Host headers may carry capitals or the root's dot.
        {&blocking, "EXAMPLE.com", true},
        {&blocking, "WWW.Example.COM", true},
        {&blocking, "example.com.", true},
        {&blocking, "Mail.Example.Com.", true},
        {&blocking, "example.com..", false},
        {&shielding, "docs.org", false},
        {&shielding, "api.docs.org", false},
        {&shielding, "DOCS.org.", false},
        {&shielding, "www.docs.org", false},
        {&shielding, "mydocs.org", true},
        {&shielding, "anything.net", true},
        {&shielding, "both.org", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.decision->blocks(c.host), c.blocked) << c.host;
    }
}

// The answer is the earliest of the next window boundary today, the end of a running Anchor and
// the coming midnight. Windows that cannot open today, because of the weekday or a zero budget,
// add no boundary. Midnight always bounds the search, so there is an answer even without targets.
TEST(Decision, NextTransition) {
    // The hour literal yields minutes of the day, so the second window ends at 1440, which is the
    // next day's midnight and no separate boundary.
    const Rule split = rule({window(9_h, 12_h), window(13_h, 24_h)});
    struct Case {
        const char* name;
        std::vector<Target> targets;
        int hour, minute;
        std::optional<Date> anchorUntil;
        Date expected;
    };
    const Date midnight = at(utc, 2026, 3, 3, 0, 0);
    const std::vector<Case> cases{
        {"the end of the current window",
         {app(1, split)},
         10,
         30,
         std::nullopt,
         at(utc, 2026, 3, 2, 12, 0)},
        {"the start of the next window",
         {app(1, split)},
         12,
         30,
         std::nullopt,
         at(utc, 2026, 3, 2, 13, 0)},
        {"an end of 1440 is left to midnight", {app(1, split)}, 13, 30, std::nullopt, midnight},
        {"the earliest boundary over all targets",
         {app(1, split), app(2, rule({window(10_h + 45, 11_h)}))},
         10,
         30,
         std::nullopt,
         at(utc, 2026, 3, 2, 10, 45)},
        {"a window of another weekday is none",
         {app(1, rule({window(11_h, 12_h, Weekdays::tuesday)}))},
         10,
         30,
         std::nullopt,
         midnight},
        {"a rule that allows nothing is none",
         {app(1, rule({window(11_h, 12_h)}, 0))},
         10,
         30,
         std::nullopt,
         midnight},
        {"a day without budget is none",
         {app(1, rule({window(11_h, 12_h)}, 60,
                      std::vector<std::int64_t>{60, 0, 60, 60, 60, 60, 60}))},
         10,
         30,
         std::nullopt,
         midnight},
        {"no target: midnight", {}, 10, 30, std::nullopt, midnight},
        {"an Anchor that ends first",
         {app(1, split)},
         10,
         30,
         at(utc, 2026, 3, 2, 11, 0),
         at(utc, 2026, 3, 2, 11, 0)},
        {"an Anchor that ends later",
         {app(1, split)},
         10,
         30,
         at(utc, 2026, 3, 2, 12, 30),
         at(utc, 2026, 3, 2, 12, 0)},
        {"an Anchor that has ended", {}, 10, 30, at(utc, 2026, 3, 2, 10, 0), midnight},
    };
    for (const Case& c : cases) {
        Config config;
        config.targets = c.targets;
        // In this table an absent end means no Anchor at all, not one that runs without an end.
        config.anchor.isAnchored = c.anchorUntil.has_value();
        config.anchor.until = c.anchorUntil;
        EXPECT_EQ(Policy::nextTransition(config, at(utc, 2026, 3, 2, c.hour, c.minute), utc),
                  c.expected)
            << c.name;
    }
    // The day clocks go back is 25 hours long; midnight still comes at midnight.
    const Calendar berlin("Europe/Berlin");
    // From 01:00 to the next midnight is 24 real hours here, since one hour repeats. Adding 24
    // hours to the start of the day would land at 23:00 on the 25th, so the midnight has to come
    // from the calendar.
    EXPECT_EQ(Policy::nextTransition({}, at(berlin, 2026, 10, 25, 1, 0), berlin),
              at(berlin, 2026, 10, 26, 0, 0));
}

}  // namespace decisiontest
}  // namespace
}  // namespace kestrova
