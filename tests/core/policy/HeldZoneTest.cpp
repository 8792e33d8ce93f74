/*
 * Checks the statuses given while a held zone applies beside the current one. The result for a
 * target must be the stricter of the two zones' answers, expressed in the current zone's minutes
 * and days, and the single-target Policy::status must agree with the map from Policy::statuses.
 * Policy::tighter, which merges two such answers, is then tested alone with a table of status
 * pairs. The moments judged all lie on 2 March 2026 in the current zone.
 */
#include <gtest/gtest.h>

#include "PolicyFixtures.h"
#include "core/policy/Policy.h"

namespace kestrova {
namespace {
namespace heldzonetest {

using namespace kestrova::testing;

// The held zone is six hours ahead of the current one, all year.
const Calendar current("UTC");
const Calendar held("Asia/Dhaka");

// The reading names the zone by text, while the calendar above stands for the same zone where
// tighter is called directly.
Clock::ZoneReading heldFrom(const std::string& zone) {
    return Clock::ZoneReading::moved(zone, at(current, 2026, 3, 9, 0, 0));
}

Config nineToFive() {
    Config config;
    config.targets = {app(1, rule({window(9_h, 17_h)})), app(2)};
    return config;
}

TEST(HeldZone, TheTighterOfBothZonesInCurrentTime) {
    struct Case {
        const char* name;
        int hour;
        TargetStatus expected;
    };
    // At 10:00 it is 16:00 in Dhaka, so the window there ends in an hour, at 11:00 current time.
    // At 20:00 it is 02:00 on 3 March there; that window opens at 03:00 current time, the current
    // one at 09:00, and the later counts because both must be open.
    const std::vector<Case> cases{
        {"10:00: the held window ends first, at 11:00", 10, TargetStatus::open(11_h)},
        {"12:00: closed in the held zone, opening at 03:00 tomorrow", 12,
         TargetStatus::closed(NextOpen{3_h, 1})},
        {"20:00: both closed; the current opening is later", 20,
         TargetStatus::closed(NextOpen{9_h, 1})},
    };
    const Config config = nineToFive();
    for (const Case& c : cases) {
        const Date now = at(current, 2026, 3, 2, c.hour, 0);
        const auto found = Policy::statuses(config, {}, now, heldFrom("Asia/Dhaka"), current);
        EXPECT_EQ(found.size(), 2U) << c.name;
        EXPECT_EQ(found.at(uuid(1)), c.expected) << c.name;
        EXPECT_EQ(found.at(uuid(2)), TargetStatus::unconfigured()) << c.name;
        EXPECT_EQ(
            Policy::status(config.targets[0], config, {}, now, heldFrom("Asia/Dhaka"), current),
            c.expected)
            << c.name;
    }
}

TEST(HeldZone, NoHeldCalendarGivesTheOneCalendarAnswer) {
    const Config config = nineToFive();
    const Date now = at(current, 2026, 3, 2, 10, 0);
    const auto plain = Policy::statuses(config, {}, now, current);
    // Three readings that leave just the current calendar: nothing moved, a held zone equal to the
    // current one, and a name that is no known zone. Each must give the same result as the
    // overload without a reading.
    for (const auto& zone :
         {Clock::ZoneReading::settled(), heldFrom("UTC"), heldFrom("Mars/Olympus")}) {
        EXPECT_EQ(Policy::statuses(config, {}, now, zone, current), plain);
        EXPECT_EQ(Policy::status(config.targets[0], config, {}, now, zone, current),
                  plain.at(uuid(1)));
    }
}

TEST(HeldZone, ASpentBudgetHoldsUnderEitherDayKey) {
    Config config;
    config.targets = {app(1, rule({window(9_h, 17_h)}))};
    config.anchor.isAnchored = true;
    const Date now = at(current, 2026, 3, 2, 20, 0);  // already 3 March in the held zone
    struct Case {
        const char* name;
        std::string mark;
        bool anchored;
        TargetStatus expected;
    };
    // The day is 2 March in the current zone and 3 March in the held one, so a mark matches just
    // one of them. The other side is merely closed, yet the result is exhausted with the later
    // opening: in the first row 09:00 on 3 March, against 03:00 from the held zone.
    const std::vector<Case> cases{
        {"spent today in the current zone", "2026-03-02", false,
         TargetStatus::exhausted(NextOpen{9_h, 1})},
        // Held: opens 09:00 on 4 March there, 03:00 on 4 March here: two days ahead.
        {"spent today in the held zone", "2026-03-03", false,
         TargetStatus::exhausted(NextOpen{3_h, 2})},
        {"the Anchor holds in both", "2026-03-02", true, TargetStatus::anchored()},
    };
    for (const Case& c : cases) {
        config.anchor.kinds =
            c.anchored ? std::vector{config.targets[0].kind} : std::vector<TargetKind>{};
        config.anchor.isAnchored = c.anchored;
        RuntimeState runtime;
        runtime.exhausted[uuid(1).text()] = c.mark;
        EXPECT_EQ(
            Policy::statuses(config, runtime, now, heldFrom("Asia/Dhaka"), current).at(uuid(1)),
            c.expected)
            << c.name;
    }
}

// The rows rank the statuses from strictest to loosest: anchored, blocked all day, exhausted,
// closed, open, unconfigured. Between two open ones the earlier end counts; between closed or
// exhausted ones the later opening does.
TEST(HeldZone, TighterTable) {
    using S = TargetStatus;
    const Date now = at(current, 2026, 3, 2, 10, 0);  // 16:00 held
    struct Case {
        const char* name;
        S a, b, expected;
    };
    // A is given in held time and B in current time, so just A's times move back by six hours:
    // S::closed({9_h, 2}) becomes {3_h, 2}. A joined end of 1440 + 7_h becomes 1440 + 1_h, still
    // after B's 1440. An exhausted status without an opening counts as later than one that has an
    // opening.
    const std::vector<Case> cases{
        {"open, open: the earlier end, converted", S::open(17_h), S::open(17_h), S::open(11_h)},
        {"open, open: equal ends keep B", S::open(23_h), S::open(17_h), S::open(17_h)},
        {"open, open: a joined held end later than midnight", S::open(1440 + 7_h), S::open(1440),
         S::open(1440)},
        {"open, unconfigured: A's end converted", S::open(17_h), S::unconfigured(), S::open(11_h)},
        {"open, closed: B", S::open(17_h), S::closed({18_h, 0}), S::closed({18_h, 0})},
        {"open, exhausted: B", S::open(17_h), S::exhausted({}), S::exhausted({})},
        {"exhausted, open: A's opening converted", S::exhausted(NextOpen{9_h, 1}), S::open(17_h),
         S::exhausted(NextOpen{3_h, 1})},
        {"exhausted without opening, open", S::exhausted({}), S::open(17_h), S::exhausted({})},
        {"exhausted, unconfigured", S::exhausted(NextOpen{9_h, 1}), S::unconfigured(),
         S::exhausted(NextOpen{3_h, 1})},
        {"exhausted, closed: the later opening is B's", S::exhausted(NextOpen{9_h, 1}),
         S::closed({10_h, 1}), S::exhausted(NextOpen{10_h, 1})},
        {"exhausted without opening, exhausted", S::exhausted({}), S::exhausted(NextOpen{10_h, 1}),
         S::exhausted({})},
        {"closed, closed: the later opening is A's", S::closed({9_h, 2}), S::closed({10_h, 1}),
         S::closed({3_h, 2})},
        {"closed, closed: equal moments keep B", S::closed({9_h, 1}), S::closed({3_h, 1}),
         S::closed({3_h, 1})},
        {"closed, exhausted: exhausted, the later opening", S::closed({9_h, 2}),
         S::exhausted(NextOpen{10_h, 1}), S::exhausted(NextOpen{3_h, 2})},
        {"closed, open: A's opening converted", S::closed({9_h, 1}), S::open(17_h),
         S::closed({3_h, 1})},
        {"closed, unconfigured", S::closed({9_h, 1}), S::unconfigured(), S::closed({3_h, 1})},
        {"unconfigured, open: B", S::unconfigured(), S::open(17_h), S::open(17_h)},
        {"unconfigured, closed: B", S::unconfigured(), S::closed({9_h, 1}), S::closed({9_h, 1})},
        {"unconfigured, unconfigured", S::unconfigured(), S::unconfigured(), S::unconfigured()},
        {"blocked all day in A", S::blockedAllDay(), S::open(17_h), S::blockedAllDay()},
        {"blocked all day in B", S::open(17_h), S::blockedAllDay(), S::blockedAllDay()},
        {"anchored beats blocked all day", S::anchored(), S::blockedAllDay(), S::anchored()},
        {"anchored in B", S::unconfigured(), S::anchored(), S::anchored()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Policy::tighter(c.a, held, c.b, current, now), c.expected) << c.name;
    }
}

}  // namespace heldzonetest
}  // namespace
}  // namespace kestrova
