/*
 * Checks which entry of a timeline is shown at a given wall time and when the next one is due.
 */
#include "core/widget/StatusTimeline.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {
namespace statustimelinetest {

// The blocked count serves as a label, so a test can tell which entry current() returned.
StatusEntry entry(double date, std::int64_t blocked) {
    StatusEntry made{Date{date}, {}};
    made.summary.blockedCount = blocked;
    return made;
}

// An entry holds from its own date until the next one's: 199.5 still shows the first, 200 the
// second. Before the first date the first entry shows and its own date is next; from the last date
// on there is no next.
TEST(StatusTimelineWalk, ShowsTheEntryWhoseMomentHasComeAndWakesAtTheNext) {
    const StatusTimeline timeline({entry(100, 1), entry(200, 2), entry(300, 3)});
    struct Case {
        double wall;
        std::int64_t shown;
        std::optional<Date> next;
    };
    for (const Case& c : {Case{50, 1, Date{100}},  // clock moved back: the first entry
                          Case{100, 1, Date{200}}, Case{199.5, 1, Date{200}},
                          Case{200, 2, Date{300}}, Case{300, 3, std::nullopt},
                          Case{5000, 3, std::nullopt}}) {
        SCOPED_TRACE(c.wall);
        ASSERT_NE(timeline.current(Date{c.wall}), nullptr);
        EXPECT_EQ(timeline.current(Date{c.wall})->summary.blockedCount, c.shown);
        EXPECT_EQ(timeline.nextDate(Date{c.wall}), c.next);
        EXPECT_EQ(timeline.isSpent(Date{c.wall}), !c.next);
    }
}

TEST(StatusTimelineWalk, EmptyTimelineShowsNothingAndIsSpent) {
    const StatusTimeline timeline;
    EXPECT_EQ(timeline.current(Date{0}), nullptr);
    EXPECT_TRUE(timeline.isSpent(Date{0}));
}

}  // namespace statustimelinetest
}  // namespace
}  // namespace kestrova
