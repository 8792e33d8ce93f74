/*
 * Checks how Clock weighs the wall clock against a projection from a stored mark, which pairs a
 * wall time with a monotonic uptime. Reading turns the state, a wall time and an uptime into a
 * trusted now and a drift; saving through refreshMarks decides whether the stored marks move. The
 * two sides must agree, since a mark that followed a wrong wall clock would make the next reading
 * accept it. The trusted now also dates a change of time zone, after which the old zone is held
 * for a while. Times and uptimes are passed in, so no case waits on the machine's clock.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/Calendar.h"
#include "core/model/SharedState.h"
#include "core/policy/Clock.h"
#include "core/policy/ClockFault.h"

namespace kestrova {
namespace {
namespace clocktest {

const Date base = *Iso8601::parse("2026-12-14T12:00:00Z");
constexpr double markUptime = 5000;
// An uptime u at or above 5000 projects to base plus u - 5000 seconds, so uptime 8600 stands for
// 13:00:00Z. A lower uptime means the monotonic clock has restarted, and the mark can no longer
// project anything.
const ClockMark mark{base, markUptime};

SharedState withMark(std::optional<ClockMark> clock) {
    SharedState state;
    state.runtime.clock = clock;
    return state;
}

// Up to and including 5 seconds either way, the wall clock is returned with a drift of 0; past
// that the projection is returned with the signed gap. Gaps of years differ by direction: a wall
// clock far behind is itself the earlier moment and is returned with drift 0, while one far ahead
// loses to the projection and its gap is kept.
TEST(Clock, TrustedNowFollowsTheWallClockOnlyWhileItAgreesWithTheProjection) {
    struct Case {
        const char* name;
        std::optional<ClockMark> stored;
        double elapsed;  // monotonic seconds since the mark
        double offset;   // wall clock minus the projection
        Clock::Reading expected;
    };
    const Date projected = base.adding(3600);
    const double years = 3 * 365 * 86400.0;
    const std::vector<Case> cases = {
        {"no mark", std::nullopt, 3600, 99999, {projected.adding(99999), 0}},
        {"agrees", mark, 3600, 0, {projected, 0}},
        {"exactly 5 ahead", mark, 3600, 5, {projected.adding(5), 0}},
        {"exactly 5 behind", mark, 3600, -5, {projected.adding(-5), 0}},
        {"5.5 ahead", mark, 3600, 5.5, {projected, 5.5}},
        // Under the tolerance, but a wall clock moved nine minutes buys nothing.
        {"nine minutes ahead", mark, 3600, 540, {projected, 540}},
        {"600.5 behind", mark, 3600, -600.5, {projected, -600.5}},
        {"moved two hours forward", mark, 3600, 7200, {projected, 7200}},
        {"same uptime projects to the mark", mark, 0, 0, {base, 0}},
        {"same uptime, wall moved", mark, 0, 7200, {base, 7200}},
        // After a restart the monotonic clock starts again near zero.
        {"restart trusts the wall clock",
         mark,
         -4000,
         86400 * 30,
         {base.adding(-4000 + 86400 * 30), 0}},
        // Years apart, one clock is broken or faked: the earlier moment.
        {"boot clock years ahead", mark, years, -years, {base, 0}},
        {"wall clock years ahead", mark, 3600, years, {projected, years}},
        {"wall clock years behind", mark, 3600, -years, {projected.adding(-years), 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const double uptime = markUptime + c.elapsed;
        // The offset is added on top of the elapsed time, so it is exactly the gap to the
        // projection. For nine minutes ahead, uptime is 8600 and wall is base plus 4140 seconds;
        // the projection is base plus 3600, which leaves a drift of 540.
        const Date wall = base.adding(c.elapsed + c.offset);
        EXPECT_EQ(Clock::read(withMark(c.stored), wall, uptime), c.expected);
    }
}

// Telling has a wider limit than reading: a drift counts only above 600 seconds in either
// direction, with 600 itself still quiet. A drift of 540 therefore already makes read return the
// projection, yet goes unmentioned.
TEST(Clock, OnlyADriftOverTheToleranceIsTold) {
    for (const auto& [drift, told] : std::vector<std::pair<double, bool>>{
             {0, false}, {540, false}, {-600, false}, {600.5, true}, {-7200, true}}) {
        EXPECT_EQ(Clock::noticeable(Clock::Reading{base, drift}), told) << drift;
    }
}

// The limit is one year of 365 days, and a gap of exactly that length is still no fault; one
// second more is. The sign does not matter. A lower uptime than the mark's rules out a comparison,
// so even 30 years pass after a restart.
TEST(Clock, ClocksYearsApartAreAFault) {
    const double year = 365 * 86400.0;
    const SharedState state = withMark(mark);
    for (const auto& [elapsed, offset, fault] : std::vector<std::tuple<double, double, bool>>{
             {3600, 0, false},
             {3600, 7200, false},
             {3600, year, false},
             {3600, year + 1, true},
             {3 * year, -3 * year, true},  // the boot clock moved on, the wall clock not
             {3600, -2 * year, true},
             {-4000, 30 * year, false},  // a new boot trusts the wall clock
         }) {
        EXPECT_EQ(Clock::faulted(state, base.adding(elapsed + offset), markUptime + elapsed), fault)
            << elapsed << " " << offset;
    }
    // Without a mark there is nothing to compare against, so no distance can be a fault.
    EXPECT_FALSE(Clock::faulted(withMark(std::nullopt), base.adding(99 * year), 1));
}

// Stamp returns the mark to store next: a new pair of wall and uptime when the clocks agree, when
// there is no mark or after a restart, and otherwise the stored mark unchanged. In the agreeing
// case the new mark takes the wall clock's base plus 62, not the projected base plus 60, so small
// corrections are followed.
TEST(Clock, StampFollowsTheWallClockOnlyWhileTheyAgree) {
    struct Case {
        const char* name;
        std::optional<ClockMark> stored;
        double uptime;
        Date wall;
        ClockMark expected;
    };
    const double later = markUptime + 60;
    const std::vector<Case> cases = {
        {"no mark", std::nullopt, later, base, {base, later}},
        {"equal mark", mark, markUptime, base, mark},
        {"agrees", mark, later, base.adding(60 + 2), {base.adding(62), later}},
        {"apart by 5.5", mark, later, base.adding(60 + 5.5), mark},
        {"ahead by nine minutes", mark, later, base.adding(60 + 540), mark},
        {"behind by an hour", mark, later, base.adding(60 - 3600), mark},
        {"restart", mark, 12, base.adding(-86400), {base.adding(-86400), 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Clock::stamp(c.stored, c.wall, c.uptime), c.expected);
    }
}

// Each save under a wall clock nine more minutes ahead: every step is under the
// tolerance, and none of them may move the mark.
TEST(Clock, SmallStepsOfTheWallClockDoNotAddUp) {
    SharedState state = withMark(mark);
    const std::string zone = "America/New_York";
    double uptime = markUptime;
    for (int step = 1; step <= 50; ++step) {
        // Only 20 real seconds pass per step while the wall clock gains another 540. At step 50
        // the true time is base plus 1000 and the wall shows base plus 28000.
        uptime += 20;
        const Date real = base.adding(uptime - markUptime);
        const Date wall = real.adding(step * 540.0);
        Clock::refreshMarks(state, wall, uptime, zone);
        const Clock::Reading reading = Clock::read(state, wall, uptime);
        // The asserts stop at the first bad step, because each step reads the state the earlier
        // ones left. Had a save moved the mark to the wall clock, the next drift would read 540
        // instead of the full sum, such as 1080 at step 2.
        ASSERT_EQ(reading.now, real) << step;
        ASSERT_EQ(reading.drift, step * 540.0) << step;
    }
    EXPECT_EQ(state.runtime.clock, mark);
}

TEST(Clock, ClockMovedForwardThenBackKeepsTheMarkUntilTheyAgreeAgain) {
    SharedState state = withMark(mark);
    const std::string zone = "America/New_York";

    // Two hours ahead after ten minutes of real time.
    const double uptime1 = markUptime + 600;
    const Date wall1 = base.adding(600 + 7200);
    const Clock::Reading ahead = Clock::read(state, wall1, uptime1);
    EXPECT_EQ(ahead, (Clock::Reading{base.adding(600), 7200}));
    EXPECT_EQ(Clock::describe(ahead.drift), "2 h 0 min");
    Clock::refreshMarks(state, wall1, uptime1, zone);
    // Saving while the clocks are apart leaves the original mark, and that is what lets the next
    // reading recognise the corrected wall clock.
    EXPECT_EQ(state.runtime.clock, mark);

    // Set right again.
    const double uptime2 = markUptime + 900;
    const Date wall2 = base.adding(900);
    EXPECT_EQ(Clock::read(state, wall2, uptime2), (Clock::Reading{wall2, 0}));
    Clock::refreshMarks(state, wall2, uptime2, zone);
    // Once the clocks agree, the save moves the mark on to the current pair, so later projections
    // start from here.
    EXPECT_EQ(state.runtime.clock, (ClockMark{wall2, uptime2}));
}

// The value is rounded to whole seconds first, then each unit is cut off, not rounded: 90 seconds
// give 1 min and 5430 give 1 h 30 min. From one day up the minutes are dropped, and hours are
// shown only when they are not zero, so 89999 is 1 day and 90000 is 1 d 1 h.
TEST(Clock, DescribeRoundsAndDropsTheSign) {
    const std::vector<std::pair<double, std::string>> cases = {
        {0, "0 min"},          {59, "0 min"},          {59.5, "1 min"},  // rounds to 60 s first
        {-90, "1 min"},        {3599, "59 min"},       {3600, "1 h 0 min"}, {7200, "2 h 0 min"},
        {-5430, "1 h 30 min"}, {86399, "23 h 59 min"}, {86400, "1 day"},    {89999, "1 day"},
        {90000, "1 d 1 h"},    {172800, "2 days"},     {176399, "2 days"},  {180000, "2 d 2 h"},
    };
    for (const auto& [seconds, text] : cases) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(Clock::describe(seconds), text);
    }
}

// The old zone is reported as moved, with the end of its hold, while the time is before that end;
// at the end itself the reading is settled. The hold is 86400 seconds here and 3600 in a trial. A
// mark naming the current zone is settled whatever moment it carries.
TEST(Clock, ZoneReadingHoldsTheOldZoneForTheBaseDelay) {
    struct Case {
        const char* name;
        std::optional<ZoneMark> stored;
        bool inTrial;
        Date at;
        Clock::ZoneReading expected;
    };
    const std::string berlin = "Europe/Berlin";
    const std::string current = "America/New_York";
    const Date moved = base;
    const std::vector<Case> cases = {
        {"no mark", std::nullopt, false, base, Clock::ZoneReading::settled()},
        {"same zone even with a moment", ZoneMark{current, moved}, false, base,
         Clock::ZoneReading::settled()},
        {"moved, within the hold", ZoneMark{berlin, moved}, false, base.adding(3600),
         Clock::ZoneReading::moved(berlin, moved.adding(86400))},
        {"one second before the end", ZoneMark{berlin, moved}, false, base.adding(86399),
         Clock::ZoneReading::moved(berlin, moved.adding(86400))},
        {"exactly at the end", ZoneMark{berlin, moved}, false, base.adding(86400),
         Clock::ZoneReading::settled()},
        {"starting period holds one hour", ZoneMark{berlin, moved}, true, base.adding(3599),
         Clock::ZoneReading::moved(berlin, moved.adding(3600))},
        {"starting period, over", ZoneMark{berlin, moved}, true, base.adding(3600),
         Clock::ZoneReading::settled()},
        {"not saved yet: held from the reading", ZoneMark{berlin, std::nullopt}, false,
         base.adding(500000), Clock::ZoneReading::moved(berlin, base.adding(500000 + 86400))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedState state;
        state.runtime.zone = c.stored;
        state.config.isInTrial = c.inTrial;
        EXPECT_EQ(Clock::zone(state, c.at, current), c.expected);
    }

    // Without a moment, the reading is taken at the state's trusted now.
    SharedState state = withMark(mark);
    state.runtime.zone = ZoneMark{berlin, std::nullopt};
    const Date trusted = base.adding(60);
    // This form takes a wall clock and an uptime instead of a moment. The wall is two hours ahead,
    // but the mark projects base plus 60, so the hold ends a day after that; counting from the
    // wall clock would end it 7200 seconds too late.
    EXPECT_EQ(Clock::zone(state, current, trusted.adding(7200), markUptime + 60),
              Clock::ZoneReading::moved(berlin, trusted.adding(86400)));
}

// The stored identifier stays the old zone for the whole hold, and the moment records when the
// change was first seen. Going back to the old zone clears the moment, and reaching the end of the
// hold adopts the current zone without one. A second change must not restart the hold, hence the
// unchanged moment.
TEST(Clock, ZoneMarkTransitionsOnSave) {
    struct Case {
        const char* name;
        std::optional<ZoneMark> stored;
        std::string current;
        Date now;
        ZoneMark expected;
    };
    const double hold = 86400;
    const Date seen = base;
    const std::vector<Case> cases = {
        {"first save", std::nullopt, "Europe/Berlin", base, {"Europe/Berlin", std::nullopt}},
        {"settled",
         ZoneMark{"Europe/Berlin", std::nullopt},
         "Europe/Berlin",
         base,
         {"Europe/Berlin", std::nullopt}},
        {"change just seen",
         ZoneMark{"Europe/Berlin", std::nullopt},
         "Asia/Tokyo",
         base,
         {"Europe/Berlin", base}},
        {"held",
         ZoneMark{"Europe/Berlin", seen},
         "Asia/Tokyo",
         seen.adding(hold - 1),
         {"Europe/Berlin", seen}},
        {"second change during the hold keeps the hold",
         ZoneMark{"Europe/Berlin", seen},
         "America/Chicago",
         seen.adding(3600),
         {"Europe/Berlin", seen}},
        {"back before the end",
         ZoneMark{"Europe/Berlin", seen},
         "Europe/Berlin",
         seen.adding(3600),
         {"Europe/Berlin", std::nullopt}},
        {"hold over",
         ZoneMark{"Europe/Berlin", seen},
         "Asia/Tokyo",
         seen.adding(hold),
         {"Asia/Tokyo", std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Clock::rewriteZone(c.stored, c.current, c.now, hold), c.expected);
    }
}

// The base delay in hours becomes seconds with a floor of 3600, which also catches zero and
// negative values. A trial gives 3600 whatever the base delay, so 48 hours do not count there.
TEST(Clock, SaveHoldIsTheBaseDelayAndAtLeastAnHour) {
    struct Case {
        std::int64_t baseHours;
        bool inTrial;
        double seconds;
    };
    const std::vector<Case> cases = {
        {24, false, 86400}, {48, true, 3600}, {0, false, 3600}, {-5, false, 3600}, {2, false, 7200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baseHours);
        Config config;
        config.loosenDelayHours = c.baseHours;
        config.isInTrial = c.inTrial;
        EXPECT_EQ(Clock::holdSeconds(config), c.seconds);
    }

    // A save stamps the move with the trusted now, not the wall clock.
    SharedState state = withMark(mark);
    state.runtime.zone = ZoneMark{"Europe/Berlin", std::nullopt};
    // The uptime is 60 seconds past the mark and the wall clock two hours beyond that, so base
    // plus 60 is the moment to store.
    Clock::refreshMarks(state, base.adding(60 + 7200), markUptime + 60, "Asia/Tokyo");
    EXPECT_EQ(state.runtime.zone, (ZoneMark{"Europe/Berlin", base.adding(60)}));
}

TEST(Clock, HeldCalendarIsTheGivenCalendarInTheHeldZone) {
    const Calendar like("America/New_York", "de_DE", 3);
    const Date until = base.adding(3600);
    // No calendar is returned when nothing is held, when the held zone equals the given calendar's
    // own, or when the identifier names no known zone. Callers must therefore handle an empty
    // result.
    EXPECT_FALSE(Clock::ZoneReading::settled().heldCalendar(like));
    EXPECT_FALSE(Clock::ZoneReading::moved("America/New_York", until).heldCalendar(like));
    EXPECT_FALSE(Clock::ZoneReading::moved("Mars/Olympus_Mons", until).heldCalendar(like));

    const auto held = Clock::ZoneReading::moved("Asia/Tokyo", until).heldCalendar(like);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->timeZoneIdentifier(), "Asia/Tokyo");
    EXPECT_EQ(held->localeIdentifier(), "de_DE");
    EXPECT_EQ(held->firstWeekday(), 3);
}

// Known zones get their generic name in the requested locale, with no mention of standard or
// daylight time. Unknown identifiers fall back to the part after the last slash, with underscores
// turned into spaces.
TEST(Clock, ZoneNames) {
    struct Case {
        std::string identifier;
        std::string locale;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"Europe/Berlin", "en_US", "Central European Time"},
        {"America/New_York", "en_US", "Eastern Time"},
        {"America/New_York", "de_DE", "Nordamerikanische Ostküstenzeit"},
        {"Mars/Olympus_Mons", "en_US", "Olympus Mons"},
        {"Nowhere_Land", "en_US", "Nowhere Land"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier + " " + c.locale);
        EXPECT_EQ(Clock::zoneName(c.identifier, c.locale), c.expected);
    }
}

}  // namespace clocktest
}  // namespace
}  // namespace kestrova
