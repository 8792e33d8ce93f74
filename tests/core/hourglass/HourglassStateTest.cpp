/*
 * Checks how the hourglass figure's state is chosen: the presets themselves, then the choice from
 * one target's status and from a policy summary. Both forms of S::of end in a preset, and an open
 * window also becomes a running level, the time left divided by the window's length. The current
 * time and the calendar are passed in, so a row can sit exactly on a day boundary. Warnings reach
 * the target form through RuntimeState and the summary form through the summary's own flags.
 */
#include <gtest/gtest.h>

#include "../policy/PolicyFixtures.h"
#include "core/hourglass/HourglassState.h"
#include "core/policy/Summary.h"
#include "core/policy/TargetStatus.h"

namespace kestrova {
namespace {
namespace hourglassstatetest {

using namespace kestrova::testing;
using S = HourglassState;

const Calendar utc("UTC");
// This must stay below utc: globals in one file are initialised in order, and the call uses that
// calendar.
const Date monday = at(utc, 2026, 3, 2, 0, 0);

// Hours may pass 23: on(24, 1) is 00:01 on Tuesday. Adding plain seconds matches the clock because
// UTC has no daylight saving change.
Date on(int hour, int minute = 0, int second = 0) {
    return monday.adding(hour * 3600.0 + minute * 60.0 + second);
}

TEST(HourglassState, PresetsAndFixedStates) {
    // The expected values are positional, beginning with the sand and mound levels, so reordering
    // the fields of HourglassState would change what each row means. running(0.25, ...) fills the
    // mound with the remaining 0.75, and a warning alters glass, tone, glow and pulse but no
    // level.
    const struct {
        const char* name;
        S state;
        S expected;
    } cases[] = {
        {"doneForToday",
         S::doneForToday(),
         {0, 1, false, false, S::Glass::cream, S::Tone::sand, S::Tone::sand, S::Glow::amber, 0.35,
          S::Pulse::none, false, false}},
        {"usedUp",
         S::usedUp(),
         {0, 1, false, false, S::Glass::dim, S::Tone::sand, S::Tone::ember, S::Glow::ember, 0.45,
          S::Pulse::none, false, false}},
        {"anchored",
         S::anchored(),
         {0.55, 0.4, false, true, S::Glass::cream, S::Tone::sand, S::Tone::sand, S::Glow::ember,
          0.9, S::Pulse::none, false, true}},
        {"running",
         S::running(0.25, false),
         {0.25, 0.75, true, false, S::Glass::cream, S::Tone::sand, S::Tone::sand, S::Glow::moss, 1,
          S::Pulse::slow, false, false}},
        {"warned",
         S::running(0.25, true),
         {0.25, 0.75, true, false, S::Glass::amber, S::Tone::sand, S::Tone::amber, S::Glow::amber,
          1, S::Pulse::fast, false, false}},
        {"waiting",
         S::waiting(true),
         {1, 0, false, false, S::Glass::cream, S::Tone::sand, S::Tone::sand, S::Glow::amber, 0.55,
          S::Pulse::breathe, true, false}},
        {"unset",
         S::unset(),
         {0, 0, false, false, S::Glass::pending, S::Tone::sand, S::Tone::sand, std::nullopt, 1,
          S::Pulse::none, false, false}},
        {"blocked",
         S::blocked(),
         {0, 0.55, false, false, S::Glass::grey, S::Tone::grey, S::Tone::grey, std::nullopt, 1,
          S::Pulse::none, false, false}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.state, c.expected) << c.name;
    }
    // Both have an empty top and a full mound, so only the colours and the glow tell them apart.
    EXPECT_NE(S::doneForToday(), S::usedUp());
}

struct TargetCase {
    const char* name;
    Target target;
    TargetStatus status;
    Date now;
    S expected;
};

TEST(HourglassState, OfTargetStatus) {
    const Target bare = app(1);
    const Target morning = app(2, rule({window(9_h, 11_h)}));
    const Target evening = app(3, rule({window(21_h, 24_h)}));
    // The level is time left over window length. When no window holds the current time the start
    // is midnight: at 18 with an end of 22 that is 4 / 22. In the evening window, an end of 26
    // seen at 22 leaves 4 of 5 hours, 0.8. An end already passed gives 0, not a negative level.
    // The waiting flag turns true once less than 600 seconds remain, so exactly ten minutes is
    // still false.
    const std::vector<TargetCase> cases = {
        {"no rule runs from midnight", bare, TargetStatus::open(22_h), on(18),
         S::running(4.0 / 22, false)},
        {"no window holds the minute", morning, TargetStatus::open(22_h), on(18),
         S::running(4.0 / 22, false)},
        {"inside its window", morning, TargetStatus::open(11_h), on(10), S::running(0.5, false)},
        {"past midnight ends tomorrow", evening, TargetStatus::open(26_h), on(22),
         S::running(0.8, false)},
        {"end before start", morning, TargetStatus::open(8_h), on(10), S::running(0, false)},
        {"stale", bare, TargetStatus::open(10_h), on(12), S::running(0, false)},
        {"exhausted", bare, TargetStatus::exhausted(std::nullopt), on(10), S::usedUp()},
        {"exhausted until tomorrow", bare, TargetStatus::exhausted(NextOpen{9_h, 1}), on(10),
         S::usedUp()},
        {"opens in ten minutes", bare, TargetStatus::closed(NextOpen{10_h + 10, 0}), on(10),
         S::waiting(false)},
        {"opens in 9:59", bare, TargetStatus::closed(NextOpen{10_h + 10, 0}), on(10, 0, 1),
         S::waiting(true)},
        {"opening passed", bare, TargetStatus::closed(NextOpen{9_h, 0}), on(10), S::waiting(true)},
        {"opens tomorrow", bare, TargetStatus::closed(NextOpen{9_h, 1}), on(10), S::doneForToday()},
        {"anchored", bare, TargetStatus::anchored(), on(10), S::anchored()},
        {"unconfigured", bare, TargetStatus::unconfigured(), on(10), S::unset()},
        {"blocked all day", bare, TargetStatus::blockedAllDay(), on(10), S::blocked()},
    };
    const RuntimeState runtime;
    for (const auto& c : cases) {
        const S state = S::of(c.target, c.status, runtime, c.now, utc);
        EXPECT_EQ(state.glass, c.expected.glass) << c.name;
        EXPECT_NEAR(state.sandLevel, c.expected.sandLevel, 1e-12) << c.name;
        EXPECT_NEAR(state.moundLevel, c.expected.moundLevel, 1e-12) << c.name;
        // The levels come from a division and were checked with a tolerance above. Copying the
        // expected ones in lets the exact comparison cover the remaining fields.
        S levelled = state;
        levelled.sandLevel = c.expected.sandLevel;
        levelled.moundLevel = c.expected.moundLevel;
        EXPECT_EQ(levelled, c.expected) << c.name;
    }
}

TEST(HourglassState, WarnedOnlyToday) {
    const Target target = app(1, rule({window(9_h, 11_h)}));
    const struct {
        const char* name;
        std::optional<std::string> warnedDay;
        bool warned;
    } cases[] = {
        {"never", std::nullopt, false},
        {"yesterday", "2026-03-01", false},
        {"today", "2026-03-02", true},
    };
    for (const auto& c : cases) {
        RuntimeState runtime;
        // Today's entry for another target must not leak, so the rows without a current entry of
        // their own still expect false.
        runtime.warned[uuid(2).text()] = "2026-03-02";  // another target
        if (c.warnedDay) {
            runtime.warned[target.id.text()] = *c.warnedDay;
        }
        EXPECT_EQ(S::of(target, TargetStatus::open(11_h), runtime, on(10), utc),
                  S::running(0.5, c.warned))
            << c.name;
    }
}

struct SummaryCase {
    const char* name;
    Policy::Summary summary;
    S expected;
};

Policy::Summary openSummary(std::optional<Date> until, std::vector<std::string> names,
                            std::optional<Date> start = std::nullopt, bool warned = false) {
    Policy::Summary s;
    s.openUntil = until;
    s.openNames = std::move(names);
    s.openStart = start;
    s.openWarned = warned;
    return s;
}

TEST(HourglassState, OfSummary) {
    const Date now = on(6);
    // The summary is taken by value, so a row changes its own copy and allDay stays intact for the
    // next row.
    auto with = [](Policy::Summary s, auto change) {
        change(s);
        return s;
    };
    const Policy::Summary allDay =
        with(Policy::Summary{}, [](auto& s) { s.allDayNames = {"Mail"}; });
    // An open group counts only with names and an end after now; otherwise the choice moves on. A
    // next opening wins over all-day names. Open from 4 until 8, seen at 6, leaves 2 of 4 hours,
    // 0.5; all day at 6 leaves 18 of 24, 0.75. An opening at 23:59 is still today and waits, while
    // 00:01 belongs to tomorrow and gives doneForToday.
    const std::vector<SummaryCase> cases = {
        {"open", openSummary(on(8), {"Mail"}, on(4), false), S::running(0.5, false)},
        {"open, warned", openSummary(on(8), {"Mail"}, on(4), true), S::running(0.5, true)},
        {"open without a start starts now", openSummary(on(8), {"Mail"}), S::running(1, false)},
        {"open until now falls through", openSummary(now, {"Mail"}, on(4)), S::blocked()},
        {"open without names falls through", openSummary(on(8), {}, on(4)), S::unset()},
        {"next open exhausted",
         with(allDay,
              [&](auto& s) {
                  // This opening is later today, yet the exhausted flag turns it into usedUp in
                  // place of waiting.
                  s.nextOpenAt = on(7);
                  s.nextOpenIsExhausted = true;
              }),
         S::usedUp()},
        {"next open today beats all day", with(allDay, [&](auto& s) { s.nextOpenAt = on(6, 5); }),
         S::waiting(true)},
        {"next open later today", with(allDay, [&](auto& s) { s.nextOpenAt = on(23, 59); }),
         S::waiting(false)},
        {"next open tomorrow", with(allDay, [&](auto& s) { s.nextOpenAt = on(24, 1); }),
         S::doneForToday()},
        {"all day", allDay, S::running(0.75, false)},
        {"all day, warned", with(allDay, [](auto& s) { s.allDayWarned = true; }),
         S::running(0.75, true)},
        {"empty", Policy::Summary{}, S::unset()},
        {"blocked", with(Policy::Summary{}, [](auto& s) { s.blockedCount = 2; }), S::blocked()},
        {"anchored",
         with(Policy::Summary{},
              [](auto& s) {
                  s.blockedCount = 2;
                  s.isAnchored = true;
              }),
         S::anchored()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(S::of(c.summary, now, utc), c.expected) << c.name;
    }
}

}  // namespace hourglassstatetest
}  // namespace
}  // namespace kestrova
