// What the home computes: the root's screen, the toolbar's items, the sidebar header
// and the filter.
#include <gtest/gtest.h>

#include "app/views/sheetkit/HomeRows.h"
#include "core/policy/TimeFormat.h"
#include "foundation/Calendar.h"

namespace kestrova::app {
namespace {
namespace homerowstest {

using HomeRows::Tint;

const Calendar calendar{"America/New_York", "en_US"};

// 10:00 on Monday 14 December 2026 in New York.
Date at(int day, int hour, int minute, int second = 0) {
    // The year and month are fixed, so the day alone picks the weekday the sublines print: 13 is a
    // Sunday, 14 a Monday and 17 a Thursday. The result is dereferenced unchecked, so pass only
    // moments that exist in December.
    return *calendar.date({2026, 12, day, hour, minute, second, 0});
}
// Must stay below `calendar`: at() reads it while this constant is being initialised, and
// constants in one source file are initialised from top to bottom.
const Date now = at(14, 10, 0);

Uuid uuid(int n) {
    Uuid::Bytes bytes{};
    bytes[15] = std::uint8_t(n);
    return Uuid(bytes);
}

// The three names feed displayName(), which the filter test relies on: the nickname wins, then the
// system name, then the host. Leaving the later arguments out therefore gives a target shown by
// its host.
Target site(int n, std::string host, std::string nickname = {},
            std::optional<std::string> systemName = std::nullopt) {
    Target target;
    target.id = uuid(n);
    target.kind = TargetKind::host(std::move(host));
    target.nickname = std::move(nickname);
    target.systemName = std::move(systemName);
    return target;
}

TEST(HomeRoot, OnboardingUntilItIsFinishedThenTheHome) {
    EXPECT_EQ(HomeRows::rootScreen(false), HomeRows::RootScreen::onboarding);
    EXPECT_EQ(HomeRows::rootScreen(true), HomeRows::RootScreen::home);
}

TEST(HomeHeadline, FirstRowThatApplies) {
    struct Case {
        const char* name;
        Policy::Summary summary;
        std::string headline;
    };
    Policy::Summary three;
    three.openNames = {"Video", "Feed", "News"};
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds, hence "1:02:05". Below an hour the hours
    // are dropped, as in "0:59". Only the first of the three names is spelled out; the others
    // become "+2".
    three.openUntil = now.adding(3725);
    Policy::Summary one;
    one.openNames = {"Video"};
    one.openUntil = now.adding(59);
    Policy::Summary overdue = one;
    // The end is already five seconds past, which can be seen before the summary is computed
    // again. The countdown must stop at "0:00" and not go negative.
    overdue.openUntil = now.adding(-5);
    Policy::Summary allDay;
    allDay.allDayNames = {"Video", "Feed"};
    Policy::Summary untilWithoutNames = allDay;
    // An end time by itself does not make the headline a countdown. With no open names the all-day
    // row still applies and the end is ignored.
    untilWithoutNames.openUntil = now.adding(60);
    Policy::Summary blocked;
    blocked.blockedCount = 1;
    Policy::Summary waiting;
    waiting.unconfiguredCount = 3;
    const std::vector<Case> cases{
        {"three open", three, "Video +2 open · 1:02:05"},
        {"one open", one, "Video open · 0:59"},
        {"never below zero", overdue, "Video open · 0:00"},
        {"all day", allDay, "Video +1 open all day"},
        {"an end without open names", untilWithoutNames, "Video +1 open all day"},
        {"empty", Policy::Summary{}, "No unblock button."},
        {"one blocked", blocked, "1 blocked."},
        {"nothing enforced", waiting, "Nothing enforced yet."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HomeRows::headline(c.summary, now), c.headline) << c.name;
    }
}

TEST(HomeSubline, FirstRowThatAppliesWithTheOpeningDay) {
    struct Case {
        const char* name;
        Policy::Summary summary;
        std::optional<std::string> subline;
    };
    Policy::Summary allDay;
    allDay.allDayNames = {"Video"};
    // Here the all-day names and an open window come together. The headline is then the open
    // window's countdown, so the subline about the budget has to stay away.
    Policy::Summary allDayWhileOpen = allDay;
    allDayWhileOpen.openNames = {"Feed"};
    allDayWhileOpen.openUntil = now.adding(600);
    Policy::Summary today;
    today.blockedCount = 1;
    // Same day as `now`, so the text is the time alone. The opening on the 17th below adds the
    // weekday. Of the two names only the first is shown.
    today.nextOpenAt = at(14, 21, 15);
    today.nextOpenNames = {"Video", "Feed"};
    Policy::Summary thursday = today;
    thursday.nextOpenAt = at(17, 9, 15);
    Policy::Summary noNames = today;
    // Without a name there is nothing to say opens, although nextOpenAt is still set, so the line
    // falls through to the count of targets waiting for a schedule.
    noNames.nextOpenNames.clear();
    noNames.unconfiguredCount = 3;
    const std::vector<Case> cases{
        {"all day", allDay, "Up to the budget · resets at midnight"},
        {"all day while a window is open", allDayWhileOpen, std::nullopt},
        {"opens today", today, "Video opens 9:15\u202FPM"},
        {"opens on a later day", thursday, "Video opens Thursday 9:15\u202FAM"},
        {"an opening without names", noNames, "3 waiting for a schedule"},
        {"nothing", Policy::Summary{}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HomeRows::subline(c.summary, now, calendar), c.subline) << c.name;
    }
}

TEST(HomeAnchorSubline, HoldingLineWheneverItHoldsThenWhyItCannotDrop) {
    struct Case {
        const char* name;
        AnchorProfile anchor;
        bool cloud;
        bool key;
        std::string subline;
    };
    // The base for the cases below: holding, with no end, since 9:05 on the day of `now`. The
    // copies change one field each, so a different subline comes from that field or from the two
    // flags in the table.
    AnchorProfile held;
    held.kinds = {TargetKind::host("example.com")};
    held.isAnchored = true;
    held.anchoredAt = at(14, 9, 5);
    AnchorProfile timed = held;
    timed.until = now.adding(3600);
    AnchorProfile unknownMoment = held;
    // With no moment recorded the "since" part is left out and the rest stays. Its row also passes
    // false for both flags, which shows that the holding line comes before either complaint.
    unknownMoment.anchoredAt.reset();
    AnchorProfile yesterday = held;
    // The start is written by its distance from `now`: the same day gives the time alone, the day
    // before adds "Sun", and thirteen days back, below, gives "Dec 1".
    yesterday.anchoredAt = at(13, 22, 40);
    AnchorProfile longAgo = held;
    longAgo.anchoredAt = at(1, 8, 0);
    AnchorProfile runOut = held;
    // The end is exclusive: an anchor whose `until` equals `now` no longer holds, even though
    // isAnchored is still true. It is then judged like a free one, so with both flags false the
    // sync folder is named first, and with both true it is ready to drop.
    runOut.until = now;
    AnchorProfile empty;
    AnchorProfile allExcept;
    // An empty list means different things by scope. Under the default scope nothing has been
    // chosen yet, while everything except nothing is a complete choice and can be dropped.
    allExcept.scope = AnchorProfile::Scope::everythingExcept;
    const std::vector<Case> cases{
        {"held", held, true, true, "since 9:05\u202FAM · your iPhone's tag lifts it"},
        {"held with an end", timed, true, true, "since 9:05\u202FAM · your iPhone's tag lifts it"},
        {"held, moment unknown, cloud away", unknownMoment, false, false,
         "your iPhone's tag lifts it"},
        {"held since yesterday", yesterday, true, true,
         "since Sun 10:40\u202FPM · your iPhone's tag lifts it"},
        {"held for weeks", longAgo, true, true, "since Dec 1, 8:00\u202FAM · your iPhone's tag lifts it"},
        {"run out, cloud and key missing", runOut, false, false,
         "Sync folder unreachable · nothing can be released"},
        {"no key", empty, true, false, "no iPhone on the link"},
        {"nothing chosen", empty, true, true, "choose what it holds"},
        {"everything except nothing", allExcept, true, true, "ready to drop"},
        {"something chosen", runOut, true, true, "ready to drop"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HomeRows::anchorSubline(c.anchor, now, c.cloud, c.key, calendar), c.subline)
            << c.name;
    }
}

TEST(HomeHeader, RulesAndAnchorHalves) {
    SharedState empty;
    // The facts hold a pointer to the state, not a copy, so the state must outlive them.
    const HomeRows::HeaderFacts rules{Half::rules, &empty, now, true, true, "America/New_York"};
    const HomeRows::Header rulesHeader = HomeRows::header(rules, calendar);
    EXPECT_EQ(rulesHeader.eyebrow.text, "Kestrova");
    EXPECT_EQ(rulesHeader.eyebrow.tint, Tint::amber);
    EXPECT_EQ(rulesHeader.headline, "No unblock button.");
    EXPECT_FALSE(rulesHeader.subline);
    EXPECT_FALSE(rulesHeader.anchored);
    HomeRows::HeaderFacts anchorHalf = rules;
    anchorHalf.half = Half::anchor;
    const HomeRows::Header anchorHeader = HomeRows::header(anchorHalf, calendar);
    EXPECT_EQ(anchorHeader.eyebrow.text, "Free");
    EXPECT_EQ(anchorHeader.eyebrow.tint, Tint::moss);
    EXPECT_EQ(anchorHeader.headline, "Nothing held yet");
    ASSERT_TRUE(anchorHeader.subline);
    EXPECT_EQ(anchorHeader.subline->text, "choose what it holds");
    EXPECT_FALSE(anchorHeader.anchored);

    SharedState anchored;
    anchored.config.anchor.kinds = {TargetKind::host("example.com"), TargetKind::host("a.org")};
    anchored.config.anchor.isAnchored = true;
    HomeRows::HeaderFacts held = rules;
    // Because this is a pointer, the later edits to `anchored` show in the next header() call
    // without building the facts again.
    held.state = &anchored;
    // In the rules half the anchor gets a row of its own while it holds. In the anchor half the
    // same news moves into the eyebrow and the headline.
    const auto anchoredRow = HomeRows::header(held, calendar).anchored;
    ASSERT_TRUE(anchoredRow);
    EXPECT_EQ(anchoredRow->text, "Anchored · 2 items");
    EXPECT_EQ(anchoredRow->tint, Tint::ember);
    held.half = Half::anchor;
    EXPECT_EQ(HomeRows::header(held, calendar).eyebrow.text, "Anchored");
    EXPECT_EQ(HomeRows::header(held, calendar).eyebrow.tint, Tint::ember);
    EXPECT_EQ(HomeRows::header(held, calendar).headline, "2 items");

    // At its end time the Anchor no longer holds, before enforcement lifts it.
    anchored.config.anchor.until = now;
    EXPECT_EQ(HomeRows::header(held, calendar).eyebrow.text, "Free");
    held.half = Half::rules;
    EXPECT_FALSE(HomeRows::header(held, calendar).anchored);

    // The end set above still stands, so the anchor is free here. The headline goes by the scope
    // and not by the empty list, which under the default scope read "Nothing held yet".
    anchored.config.anchor.scope = AnchorProfile::Scope::everythingExcept;
    anchored.config.anchor.kinds.clear();
    held.half = Half::anchor;
    EXPECT_EQ(HomeRows::header(held, calendar).headline, "Everything");
}

TEST(HomeToolbar, PendingCountsOnlyChangesStillAhead) {
    SharedState state;
    state.config.targets = {site(1, "example.com")};
    // Ids start at 11 to stay apart from the target's id 1. Every change removes that one target,
    // so landing one of them alters the target list as well as the pending list.
    const auto change = [&](int n, Date effective) {
        return PendingChange{uuid(10 + n), PendingKind::removeTarget(uuid(1)), now.adding(-7200),
                             effective};
    };
    EXPECT_EQ(HomeRows::pendingItem(
                  HomeRows::toolbarSummary(state, now, "America/New_York", calendar)),
              (HomeRows::ToolbarItem{"Pending changes", "clock.arrow.circlepath", Tint::cream,
                                     "Pending changes"}));
    state.pending = {change(1, now.adding(3600)), change(2, now.adding(7200))};
    EXPECT_EQ(HomeRows::pendingItem(
                  HomeRows::toolbarSummary(state, now, "America/New_York", calendar)),
              (HomeRows::ToolbarItem{"2 pending", "", Tint::pending, "Pending changes"}));
    // A change already due is landed on the copy and no longer counted.
    state.pending.front().effectiveAt = now.adding(-1);
    // Kept to show that landing the due change leaves the caller's state alone. The first change
    // is one second past and drops out; the second is two hours ahead and still counts, though it
    // removes the same target, which gives 1.
    const SharedState before = state;
    EXPECT_EQ(HomeRows::toolbarSummary(state, now, "America/New_York", calendar).pendingCount, 1);
    EXPECT_EQ(state, before);
}

TEST(HomeToolbar, AddHelpDestinationAndCaptionsFollowTheHalf) {
    // anchorHalfAdds matters only while the anchor half is showing. The first case sets it to the
    // anchor in the rules half, and the destination is still the rules.
    struct Case {
        Half half;
        Half anchorHalfAdds;
        Half destination;
        std::string help;
    };
    const std::vector<Case> cases{
        {Half::rules, Half::anchor, Half::rules, "Add an app or website"},
        {Half::anchor, Half::anchor, Half::anchor, "Add to the anchor"},
        {Half::anchor, Half::rules, Half::rules, "Add an app or website"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HomeRows::addDestination(c.half, c.anchorHalfAdds), c.destination);
        EXPECT_EQ(HomeRows::addItem(c.half, c.anchorHalfAdds),
                  (HomeRows::ToolbarItem{"Add", "plus", Tint::cream, c.help}));
    }
    EXPECT_EQ(HomeRows::addCaptions(Half::anchor).application,
              "Any app on this computer, held while anchored");
    EXPECT_EQ(HomeRows::addCaptions(Half::rules).website,
              "A site and its subdomains, in any browser");
    EXPECT_EQ(HomeRows::settingsItem().symbol, "gearshape");
    EXPECT_EQ(HomeRows::helpItem().help, "Help");
}

// "a.org", "b.org", …
std::string host(int n) { return std::string(1, char('a' + n)).append(".org"); }

TEST(HomeFilter, ShownFromNineItemsOfTheCurrentHalf) {
    Config config;
    // Eight targets, a.org to h.org, stay one short of the limit; the ninth, added below, brings
    // the filter up.
    for (int n = 0; n < 8; ++n) {
        config.targets.push_back(site(n, host(n)));
    }
    EXPECT_FALSE(HomeRows::showsFilter(Half::rules, config));
    config.targets.push_back(site(8, "s8.org"));
    EXPECT_TRUE(HomeRows::showsFilter(Half::rules, config));
    // Each half counts its own list. The nine targets are still there, yet three anchor items show
    // no filter in the anchor half; six more make nine and do.
    config.anchor.kinds = {TargetKind::host("a.org"), TargetKind::host("b.org"),
                           TargetKind::host("c.org")};
    EXPECT_FALSE(HomeRows::showsFilter(Half::anchor, config));
    for (int n = 0; n < 6; ++n) {
        // Starting at 10 gives k.org to p.org, so none of the nine anchor items repeats another.
        config.anchor.kinds.push_back(TargetKind::host(host(10 + n)));
    }
    EXPECT_TRUE(HomeRows::showsFilter(Half::anchor, config));
}

TEST(HomeFilter, MatchesTheDisplayNameIgnoringCase) {
    struct Case {
        Target target;
        std::string filter;
        bool kept;
    };
    // Only the displayed name is searched, so a host hidden behind a nickname or system name does
    // not match: "example" misses "Evening videos". The filter is not trimmed, and a lone space
    // fails on a name without one. Case is ignored beyond ASCII, so "ärzte" finds "Ärzte", but
    // accents count and "cafe" does not find "Café". An empty filter keeps the row.
    const std::vector<Case> cases{
        {site(1, "video.example.com", "Evening videos"), "", true},
        {site(1, "video.example.com", "Evening videos"), "VIDEOS", true},
        {site(1, "video.example.com", "Evening videos"), "example", false},
        {site(2, "feed.example.com", "", "Social Feed"), "feed.example", false},
        {site(2, "feed.example.com", "", "Social Feed"), "social", true},
        {site(3, "news.example.com"), "NEWS.EX", true},
        {site(3, "news.example.com"), " ", false},
        {site(4, "a.org", "Ärzte Café"), "ärzte", true},
        {site(4, "a.org", "Ärzte Café"), "cafe", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HomeRows::matches(c.target.displayName(), c.filter), c.kept)
            << c.target.displayName() << " / " << c.filter;
    }
    EXPECT_EQ(HomeRows::noMatches("vid"), "Nothing matches \u201Cvid\u201D.");
}

}  // namespace homerowstest
}  // namespace
}  // namespace kestrova::app
