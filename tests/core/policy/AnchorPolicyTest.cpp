/*
 * Checks the rules that take an Anchor down on a schedule, keep it down, lift it and decide how
 * long loosening must wait. A due drop found by AnchorSchedules::nextDrop is handed to
 * Policy::scheduledDrop, which matches it to a schedule, works out the lift and changes the Config
 * in place; scheduledDrops covers the whole stretch since the last check. An Anchor that is down
 * without an end holds until the tag, the longest hold there is. The later tests cover expiry, the
 * comparison of schedule lists and the delay in hours.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Calendar.h"
#include "core/model/Config.h"
#include "core/policy/AnchorPolicy.h"
#include "core/policy/AnchorSchedules.h"
#include "ScheduleFixtures.h"

namespace kestrova {
namespace {
namespace anchorpolicytest {

using namespace schedule_fixtures;

// 2026-12-13 is a Sunday, 2026-12-14 a Monday; clocks go forward on 2026-03-08.
// An Anchor that holds one application and has a paired tag.
Config anchorConfig(std::vector<AnchorSchedule> schedules) {
    Config config;
    config.anchor.kinds = {TargetKind::macApp("org.mozilla.firefox")};
    config.anchor.tags = {PairedTag{Bytes{1, 2, 3}, "Desk"}};
    config.anchor.schedules = std::move(schedules);
    // Starting at 5 rather than 0 lets a case tell a single step, to 6, from a value that was
    // reset.
    config.anchor.sequence = 5;
    return config;
}

// Builds the expected Anchor from the one before the drop. Kinds, tags, scope and schedules are
// carried over, so comparing whole profiles also shows that a drop leaves them alone.
AnchorProfile down(AnchorProfile anchor, std::optional<Date> anchoredAt, std::optional<Date> until,
                   std::int64_t sequence) {
    anchor.isAnchored = true;
    anchor.anchoredAt = anchoredAt;
    anchor.until = until;
    anchor.sequence = sequence;
    return anchor;
}

TEST(AnchorPolicy, ScheduledDropDropsOrLengthensTheAnchor) {
    const Date monday22 = at(2026, 12, 14, 22, 0);
    // The check runs 60 seconds after the drop was due, so a result shows which of the two moments
    // it was taken from.
    const Date now = monday22.adding(60);
    const Date tuesday6 = at(2026, 12, 15, 6, 0);
    const AnchorSchedule overnight = schedule(1320, Weekdays::everyDay, 360);
    const AnchorSchedule untilTag = schedule(1320, Weekdays::everyDay);
    const AnchorSchedule noon = schedule(540, Weekdays::everyDay, 720);

    struct Case {
        const char* name;
        Config config;
        Date due;
        Date now;
        std::optional<AnchorSchedule> expected;
        AnchorProfile after;
    };
    std::vector<Case> cases;
    const auto add = [&](const char* name, Config config, Date due, Date when,
                         std::optional<AnchorSchedule> expected,
                         std::optional<AnchorProfile> after = std::nullopt) {
        // Without an expected profile the Anchor must come out as it went in. The copy is taken
        // here because the next statement moves config away.
        AnchorProfile anchor = after.value_or(config.anchor);
        cases.push_back({name, std::move(config), due, when, expected, anchor});
    };

    Config plain = anchorConfig({overnight});
    // The start is the moment of the check, 22:01, while the end belongs to the drop due at 22:00
    // and falls on Tuesday 06:00. The sequence goes from 5 to 6.
    add("drops with now as its moment", plain, monday22, now, overnight,
        down(plain.anchor, now, tuesday6, 6));

    Config nothing = plain;
    nothing.anchor.kinds.clear();
    add("holds nothing", nothing, monday22, now, std::nullopt);
    Config everything = nothing;
    everything.anchor.scope = AnchorProfile::Scope::everythingExcept;
    add("everything except nothing holds everything", everything, monday22, now, overnight,
        down(everything.anchor, now, tuesday6, 6));
    Config untagged = plain;
    untagged.anchor.tags.clear();
    add("no paired tag", untagged, monday22, now, std::nullopt);
    // A due time of 22:01 is minute 1321, and the schedule has 1320.
    add("no schedule drops then", plain, monday22.adding(60), now, std::nullopt);
    // Here now equals the lift, Tuesday 06:00, and that already counts as over.
    add("late check after the lift", plain, monday22, tuesday6, std::nullopt);

    Config heldByTag = plain;
    // An Anchor held until the tag cannot be held longer, so nothing changes and the sequence
    // stays at 7.
    heldByTag.anchor = down(plain.anchor, at(2026, 12, 14, 8, 0), std::nullopt, 7);
    add("down until the tag", heldByTag, monday22, now, std::nullopt);

    const Date nine = at(2026, 12, 14, 9, 0);
    Config until10 = anchorConfig({noon});
    until10.anchor = down(until10.anchor, at(2026, 12, 14, 8, 0), at(2026, 12, 14, 10, 0), 7);
    // The later end wins: 10:00 becomes 12:00 with the original start of 08:00 kept, and the
    // sequence steps from 7 to 8 because the hold changed.
    add("down until 10, lift at 12", until10, nine, nine, noon,
        down(until10.anchor, at(2026, 12, 14, 8, 0), at(2026, 12, 14, 12, 0), 8));
    Config until14 = until10;
    // An end at 14:00 already outlasts the lift at 12:00; taking the schedule's end would shorten
    // the hold.
    until14.anchor.until = at(2026, 12, 14, 14, 0);
    add("down until 14, lift at 12", until14, nine, nine, std::nullopt);

    Config timed = anchorConfig({untilTag});
    timed.anchor = down(timed.anchor, at(2026, 12, 14, 20, 0), at(2026, 12, 15, 1, 0), 7);
    add("a drop without lift holds until the tag", timed, monday22, now, untilTag,
        down(timed.anchor, at(2026, 12, 14, 20, 0), std::nullopt, 8));

    // Two schedules share minute 1320. At 22:02 the first has already lifted at 22:01, and the
    // second, which would hold until 06:00, is not tried in its place.
    const AnchorSchedule earlyLift = schedule(1320, Weekdays::everyDay, 1321);
    add("only the first schedule of a minute counts", anchorConfig({earlyLift, overnight}),
        monday22, monday22.adding(120), std::nullopt);

    Config expired = anchorConfig({overnight});
    // This Anchor ended at 21:00 but is still marked down at 22:01. Its expiry is handled whether
    // or not a schedule matches: without a matching drop it ends up lifted with the sequence still
    // 7, and with one it gets a fresh start time and sequence 8.
    expired.anchor = down(expired.anchor, at(2026, 12, 14, 1, 0), at(2026, 12, 14, 21, 0), 7);
    AnchorProfile lifted = expired.anchor;
    lifted.isAnchored = false;
    lifted.anchoredAt.reset();
    lifted.until.reset();
    add("lifts an expired Anchor even when nothing drops", expired, monday22.adding(60), now,
        std::nullopt, lifted);
    add("lifts an expired Anchor, then drops it again", expired, monday22, now, overnight,
        down(lifted, now, tuesday6, 8));

    // A sequence at its limit stays there: wrapped, every remote record would be newer.
    constexpr auto most = std::numeric_limits<std::int64_t>::max();
    Config lastDrop = plain;
    lastDrop.anchor.sequence = most;
    add("drops at the last sequence", lastDrop, monday22, now, overnight,
        down(plain.anchor, now, tuesday6, most));
    Config lastLengthening = until10;
    lastLengthening.anchor.sequence = most;
    add("lengthens at the last sequence", lastLengthening, nine, nine, noon,
        down(until10.anchor, at(2026, 12, 14, 8, 0), at(2026, 12, 14, 12, 0), most));

    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Policy::scheduledDrop(c.config, c.due, c.now, newYork), c.expected);
        EXPECT_EQ(c.config.anchor, c.after);
    }
}

// Dropping at the start of the day plus the minutes gives 10:00 on the day the clock goes
// forward; matching that moment's minute (600) against the schedule's (540) then finds no
// schedule, so the drop would be skipped for the whole day.
TEST(AnchorPolicy, ScheduledDropHappensOnTheDayTheClockChanges) {
    Config config = anchorConfig({schedule(540, Weekdays::everyDay, 1020)});
    // The search starts at midnight, before the clock changes, and its result goes straight into
    // scheduledDrop, so both must read minute 540 as 09:00 on the wall clock.
    const auto due =
        AnchorSchedules::nextDrop(config.anchor.schedules, at(2026, 3, 8, 0, 0), newYork);
    ASSERT_TRUE(due);
    EXPECT_EQ(due, utc("2026-03-08T13:00:00Z"));  // 09:00 EDT
    const Date now = due->adding(1);
    EXPECT_TRUE(Policy::scheduledDrop(config, *due, now, newYork));
    EXPECT_EQ(config.anchor.until, utc("2026-03-08T21:00:00Z"));  // 17:00 EDT
}

// Taking the weekday and the day from now (Monday) instead of from the due drop: the
// every-day drop of Sunday 22:00, seen on Monday at 08:00, would drop the Anchor until
// Tuesday 06:00 (Monday's drop and lift), and the Sunday-only drop, seen on Monday at
// 05:00, would match no schedule and be missed.
TEST(AnchorPolicy, LateScheduledDropUsesTheDueDropsOwnDay) {
    struct Case {
        const char* name;
        Weekdays days;
        Date now;
        std::optional<Date> until;  // none: nothing dropped
    };
    const std::vector<Case> cases = {
        {"every day, seen after its lift", Weekdays::everyDay, at(2026, 12, 14, 8, 0),
         std::nullopt},
        {"Sunday only, seen before its lift", Weekdays::sunday, at(2026, 12, 14, 5, 0),
         at(2026, 12, 14, 6, 0)},
        {"every day, seen before its lift", Weekdays::everyDay, at(2026, 12, 14, 5, 0),
         at(2026, 12, 14, 6, 0)},
    };
    // Sunday 20:00 lies before the Sunday drop, so each case gets the same due time of Sunday
    // 22:00, whose lift is Monday 06:00. At 08:00 that has passed; at 05:00 one hour of it is
    // left.
    const Date lastCheck = at(2026, 12, 13, 20, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Config config = anchorConfig({schedule(1320, c.days, 360)});
        const auto due = AnchorSchedules::nextDrop(config.anchor.schedules, lastCheck, newYork);
        ASSERT_EQ(due, at(2026, 12, 13, 22, 0));
        EXPECT_EQ(Policy::scheduledDrop(config, *due, c.now, newYork).has_value(),
                  c.until.has_value());
        EXPECT_EQ(config.anchor.isAnchored, c.until.has_value());
        EXPECT_EQ(config.anchor.until, c.until);
    }
}

// After a long sleep several drops can be due at once. Carrying out only the earliest
// (which has already lifted) would miss the drop that is still running.
TEST(AnchorPolicy, ScheduledDropsCarriesOutEveryDueDrop) {
    const AnchorSchedule nightly = schedule(1320, Weekdays::everyDay, 360);
    const AnchorSchedule mondayEvening = schedule(1200, Weekdays::monday, 540);
    const AnchorSchedule mondayMorning = schedule(540, Weekdays::monday);
    struct Case {
        const char* name;
        std::vector<AnchorSchedule> schedules;
        Date lastCheck;
        Date now;
        std::vector<AnchorSchedule> changed;
        std::optional<Date> until;
        bool anchored;
    };
    // In the second case three drops are due. Sunday 22:00 lifted on Monday at 06:00, Monday 20:00
    // holds until Tuesday 09:00, and Monday 22:00 would end sooner, on Tuesday at 06:00, so
    // mondayEvening alone is reported. In the third case the drop of 22:00 lies before the last
    // check and is not carried out again.
    const std::vector<Case> cases = {
        {"slept through two nightly drops",
         {nightly},
         at(2026, 12, 13, 21, 0),
         at(2026, 12, 14, 23, 0),
         {nightly},
         at(2026, 12, 15, 6, 0),
         true},
        {"the longer hold stays",
         {nightly, mondayEvening},
         at(2026, 12, 13, 21, 0),
         at(2026, 12, 14, 23, 0),
         {mondayEvening},
         at(2026, 12, 15, 9, 0),
         true},
        {"nothing due",
         {nightly},
         at(2026, 12, 14, 22, 30),
         at(2026, 12, 14, 23, 0),
         {},
         std::nullopt,
         false},
        {"only lifted drops due",
         {nightly},
         at(2026, 12, 13, 21, 0),
         at(2026, 12, 14, 8, 0),
         {},
         std::nullopt,
         false},
        {"a last check long ago still drops until the tag",
         {mondayMorning},
         at(2026, 1, 1, 0, 0),
         at(2026, 12, 14, 12, 0),
         {mondayMorning},
         std::nullopt,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Config config = anchorConfig(c.schedules);
        // Drops that change nothing are left out of the result: the many Mondays since January
        // give mondayMorning once.
        EXPECT_EQ(Policy::scheduledDrops(config, c.lastCheck, c.now, newYork), c.changed);
        EXPECT_EQ(config.anchor.isAnchored, c.anchored);
        EXPECT_EQ(config.anchor.until, c.until);
    }
}

TEST(AnchorPolicy, LiftExpiredAnchorAndTighterUntil) {
    const Date ten = at(2026, 12, 14, 10, 0);
    struct Case {
        const char* name;
        bool anchored;
        std::optional<Date> until;
        bool lifts;
    };
    // The end itself counts as passed, so a hold until 10:00 lifts at exactly 10:00. An Anchor
    // that is up has nothing to lift, and its stored end stays as it is.
    const std::vector<Case> cases = {
        {"end equals now", true, ten, true},
        {"end passed", true, ten.adding(-1), true},
        {"end ahead", true, ten.adding(1), false},
        {"held until the tag", true, std::nullopt, false},
        {"up with a stored end", false, ten.adding(-1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Config config = anchorConfig({});
        config.anchor.isAnchored = c.anchored;
        config.anchor.anchoredAt = ten.adding(-3600);
        config.anchor.until = c.until;
        const Config before = config;
        EXPECT_EQ(Policy::liftExpiredAnchor(config, ten), c.lifts);
        if (c.lifts) {
            EXPECT_FALSE(config.anchor.isAnchored);
            EXPECT_EQ(config.anchor.anchoredAt, std::nullopt);
            EXPECT_EQ(config.anchor.until, std::nullopt);
            // Lifting by time leaves the sequence alone, unlike a drop or a longer hold, which
            // step it.
            EXPECT_EQ(config.anchor.sequence, before.anchor.sequence);
        } else {
            EXPECT_EQ(config, before);
        }
    }

    // No end means until the tag and outranks a date on either side; of two dates the later is the
    // tighter.
    EXPECT_EQ(Policy::tighterUntil(std::nullopt, ten), std::nullopt);
    EXPECT_EQ(Policy::tighterUntil(ten, std::nullopt), std::nullopt);
    EXPECT_EQ(Policy::tighterUntil(ten, ten.adding(5)), ten.adding(5));
    EXPECT_EQ(Policy::tighterUntil(ten.adding(5), ten), ten.adding(5));
}

TEST(AnchorPolicy, ClassifyingAScheduleChange) {
    using S = std::vector<AnchorSchedule>;
    const auto t = ChangeClass::tightening;
    const auto l = ChangeClass::loosening;
    // The base drops at 22:00 and lifts at 06:00, which is 120 + 360 = 480 minutes. A lift at 420
    // makes 540 and tightens, one at 300 makes 420 and loosens.
    const AnchorSchedule base = schedule(1320, Weekdays::workdays, 360);
    struct Case {
        const char* name;
        S newList;
        S old;
        ChangeClass expected;
    };
    // A new list tightens when each old drop, by day and minute, still has a hold at least as
    // long. Moving the drop to 1260 therefore loosens, although 21:00 to 06:00 spans the old hold,
    // because nothing drops at 1320 any more. In the day masks 6 and 56 share no bit and together
    // make 62, so the split list still covers the same days.
    const std::vector<Case> cases = {
        {"old list empty", S{}, S{}, t},
        {"new list empty", S{}, S{base}, l},
        {"identical", S{base}, S{base}, t},
        {"a day removed", S{schedule(1320, Weekdays(60), 360)}, S{base}, l},
        {"a day added", S{schedule(1320, Weekdays(63), 360)}, S{base}, t},
        {"days split over two schedules",
         S{schedule(1320, Weekdays(6), 360), schedule(1320, Weekdays(56), 360)}, S{base}, t},
        {"lift later", S{schedule(1320, Weekdays::workdays, 420)}, S{base}, t},
        {"lift earlier", S{schedule(1320, Weekdays::workdays, 300)}, S{base}, l},
        {"lift removed", S{schedule(1320, Weekdays::workdays)}, S{base}, t},
        {"lift added", S{base}, S{schedule(1320, Weekdays::workdays)}, l},
        {"drop earlier", S{schedule(1260, Weekdays::workdays, 360)}, S{base}, l},
        {"drop later", S{schedule(1380, Weekdays::workdays, 360)}, S{base}, l},
        {"a drop added", S{base, schedule(600, Weekdays::weekend)}, S{base}, t},
        // Overnight 22:00 to 06:00 holds 480 minutes; 23:00 the same day holds 60.
        {"overnight lift beats a same-evening one", S{base},
         S{schedule(1320, Weekdays::workdays, 1380)}, t},
        {"same-evening lift is shorter", S{schedule(1320, Weekdays::workdays, 1380)}, S{base}, l},
        // A lift at the drop minute holds 0 minutes.
        {"lift at the drop minute is the shortest", S{schedule(1320, Weekdays::workdays, 1320)},
         S{schedule(1320, Weekdays::workdays, 1321)}, l},
        {"any lift covers one at the drop minute", S{schedule(1320, Weekdays::workdays, 1321)},
         S{schedule(1320, Weekdays::workdays, 1320)}, t},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Policy::classify(c.newList, c.old), c.expected);
    }
}

TEST(AnchorPolicy, AnchorDelayIsTheLongestOverCoveredTargets) {
    const auto target = [](TargetKind kind, std::optional<Utility> level,
                           std::vector<TargetKind> also = {}) {
        Target t;
        t.kind = std::move(kind);
        t.utilityLevel = level;
        // Without further kinds the optional stays unset instead of holding an empty list.
        if (!also.empty()) {
            t.also = std::move(also);
        }
        return t;
    };
    const TargetKind firefox = TargetKind::macApp("org.mozilla.firefox");
    const TargetKind video = TargetKind::host("video.example");
    const TargetKind mail = TargetKind::macApp("org.gnome.Evolution");
    const std::vector<Target> targets = {
        target(firefox, Utility::essential, {video}),  // 6 hours
        target(mail, Utility::hazard),                 // 96 hours
    };
    using Scope = AnchorProfile::Scope;
    struct Case {
        const char* name;
        std::vector<Target> targets;
        Scope scope;
        std::vector<TargetKind> kinds;
        bool inTrial;
        std::int64_t expected;
    };
    // A target counts as covered when one of its kinds is held. Exempting firefox and mail still
    // leaves the first target covered through video, so the result is 6; exempting video too
    // leaves nothing covered and gives 24. The starting period replaces the 96 hours of mail with
    // 1.
    const std::vector<Case> cases = {
        {"no targets", {}, Scope::chosen, {firefox}, false, 24},
        {"chosen, empty list", targets, Scope::chosen, {}, false, 24},
        {"chosen through an also kind", targets, Scope::chosen, {video}, false, 6},
        {"chosen, both", targets, Scope::chosen, {video, mail}, false, 96},
        {"everything except, empty list", targets, Scope::everythingExcept, {}, false, 96},
        {"everything except the hazard", targets, Scope::everythingExcept, {mail}, false, 6},
        {"everything except one of two kinds",
         targets,
         Scope::everythingExcept,
         {firefox, mail},
         false,
         6},
        {"everything except all",
         targets,
         Scope::everythingExcept,
         {firefox, video, mail},
         false,
         24},
        {"starting period", targets, Scope::chosen, {mail}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Config config;
        config.targets = c.targets;
        config.anchor.scope = c.scope;
        config.anchor.kinds = c.kinds;
        config.isInTrial = c.inTrial;
        EXPECT_EQ(Policy::anchorDelayHours(config), c.expected);
    }
}

}  // namespace anchorpolicytest
}  // namespace
}  // namespace kestrova
