/*
 * Turns stored state documents into widget entries and checks their dates and summaries. The
 * helpers assemble JSON text, Stored puts it in an in-memory store with a manual clock, and
 * StatusProvider evaluates whatever load() returns. Expected moments are built in New York local
 * time, while the JSON holds UTC, five hours ahead in December. Tests either compare the leading
 * entry dates or inspect single summaries, and some set wall clock and uptime apart to see how
 * entries are dated when the two disagree.
 */
#include "core/widget/StatusProvider.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "foundation/Calendar.h"
#include "core/store/SharedStore.h"
#include "platform/memory/ManualClock.h"
#include "platform/memory/MemoryDefaultsStore.h"
#include "platform/memory/MemorySystemLog.h"

namespace kestrova {
namespace {
namespace statusprovidertest {

// Must stay above calendar, which is constructed from it: namespace-scope objects in one file are
// initialised in order of definition.
const std::string newYork = "America/New_York";
const Calendar calendar(newYork);

// The year comes last, so a test in another year has to pass the seconds too. For an hour that
// occurs twice this is taken to give the first occurrence; RepeatedHourEdge adds 3600 s to reach
// the second.
Date at(int month, int day, int hour, int minute, int second = 0, int year = 2026) {
    return *calendar.date(DateComponents{year, month, day, hour, minute, second, 0});
}

// A target as the application stores it: an application with a nickname and a rule.
std::string target(int n, const std::string& name, const std::string& windows,
                   int budget = 1440) {
    // The id prefix leaves room for exactly one digit, so n must be 0 to 9 to keep a well-formed
    // UUID. The name and windows are spliced in unescaped; several windows would need commas
    // between them, and an empty string gives an empty array.
    return R"({"id": "00000000-0000-4000-8000-00000000000)" + std::to_string(n) +
           R"(", "kind": {"macApp": {"bundleID": "app)" + std::to_string(n) +
           R"("}}, "nickname": ")" + name + R"(", "rule": {"windows": [)" + windows +
           R"(], "dailyBudgetMinutes": )" + std::to_string(budget) +
           R"(}, "addedAt": "2026-11-02T08:30:00Z"})";
}

// Minutes count from midnight on the wall clock, so 540 to 660 is 09:00 to 11:00. The default 127
// has seven bits set, and the tests expect such a window on consecutive days.
std::string window(int start, int end, int days = 127) {
    return R"({"startMinute": )" + std::to_string(start) + R"(, "endMinute": )" +
           std::to_string(end) + R"(, "days": )" + std::to_string(days) + "}";
}

// Holds raw JSON fragments that text() joins without checking them, so a malformed fragment makes
// the whole document unreadable.
struct Document {
    // Left implicit so that a DatesCase can give its document as a braced list; {} then means no
    // targets, no runtime data and nothing pending.
    Document(std::string targets_ = "", std::string runtime_ = "{}", std::string pending_ = "[]",
             std::string anchor_ = "")
        : targets(std::move(targets_)),
          runtime(std::move(runtime_)),
          pending(std::move(pending_)),
          anchor(std::move(anchor_)) {}

    // The inside of the array only: text() adds the brackets, and several targets are joined with
    // commas by the caller.
    std::string targets;
    std::string runtime;
    // Unlike targets, this carries its own brackets, so a test that replaces it must supply the
    // whole array.
    std::string pending;
    std::string anchor;

    std::string text() const {
        // An empty anchor drops the key altogether, since a key without a value would not parse.
        return R"({"config": {"targets": [)" + targets + R"(], "loosenDelayHours": 24)" +
               (anchor.empty() ? "" : R"(, "anchor": )" + anchor) + R"(}, "pending": )" +
               pending + R"(, "runtime": )" + runtime + "}";
    }
};

// The widget's side of the shared store, holding one stored document.
class Stored {
public:
    explicit Stored(const std::optional<std::string>& document, Date wall, double uptime = 5000)
        : clock_(wall, uptime, newYork) {
        // No document leaves the key absent, which is a different case from bytes that cannot be
        // decoded. The write happens after store_ is built, so the tests rely on load() reading
        // the defaults when it is called.
        if (document) {
            defaults_.set(SharedStore::stateKey, Bytes(document->begin(), document->end()));
        }
    }

    // Nothing is cached in this class: timeline() and snapshot() both load again, so a clock
    // changed through clock() counts from the next call.
    SharedState load() const { return store_.load(); }
    std::vector<StatusEntry> timeline() const { return StatusProvider::timeline(load(), clock_); }
    StatusEntry snapshot() const { return StatusProvider::snapshot(load(), clock_); }
    ManualClock& clock() { return clock_; }
    // The log lives in the same defaults as the document, so the lines show what loading wrote
    // there; a missing list reads as no lines.
    std::vector<std::string> logLines() const {
        return defaults_.stringList("kestrova.log.v1").value_or(std::vector<std::string>{});
    }

private:
    ManualClock clock_;
    MemoryDefaultsStore defaults_;
    MemorySystemLog systemLog_;
    // Built from the three members above, so it must stay declared after them: members are
    // initialised in declaration order.
    SharedStore store_{defaults_, clock_, systemLog_, SharedStore::widgetIdentifier()};
};

// Stops at the shorter of the two lengths, so a timeline with too few entries fails the comparison
// by size instead of being read past its end.
std::vector<Date> datesOf(const std::vector<StatusEntry>& entries, std::size_t count) {
    std::vector<Date> dates;
    for (std::size_t i = 0; i < count && i < entries.size(); ++i) {
        dates.push_back(entries[i].date);
    }
    return dates;
}

// The end is excluded: 10:00 to 11:00 gives 20 dates, the last at 10:57, because the entry for the
// end itself comes a second after it.
std::vector<Date> every180s(Date from, Date to) {
    std::vector<Date> dates;
    for (Date d = from; d < to; d = d.adding(180)) {
        dates.push_back(d);
    }
    return dates;
}

std::vector<Date> joined(std::vector<Date> a, const std::vector<Date>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The name becomes part of the test's name, so it must be unique and made of letters and digits.
// The requested moment is the wall clock and also the first expected date.
struct DatesCase {
    const char* name;
    Document document;
    Date requested;
    std::vector<Date> expected;  // the first entries' dates
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DatesCase; failures then show the name instead of raw bytes.
void PrintTo(const DatesCase& c, std::ostream* out) {
    *out << c.name;
}

class TimelineDates : public ::testing::TestWithParam<DatesCase> {};

// Only as many entries as the case lists are compared; the timeline may go on beyond them.
TEST_P(TimelineDates, EntriesFollowTheTransitions) {
    const DatesCase& c = GetParam();
    const Stored stored(c.document.text(), c.requested);
    const auto entries = stored.timeline();
    EXPECT_EQ(datesOf(entries, c.expected.size()), c.expected);
}

// Steps are counted from the previous entry, so a window entered at 09:00:01 is next shown at
// 09:03:01. In TransitionAt180sIsTaken the window ends at minute 603, or 10:03, exactly where the
// first step from 10:00 would land, and only 10:03:01 is expected. The Anchor's 17:30Z is 12:30 in
// New York.
INSTANTIATE_TEST_SUITE_P(
    Timeline, TimelineDates,
    ::testing::Values(
        // Open 09:00-11:00: every 180 s to the end, a second after it, then midnight.
        DatesCase{"OpenWindowSteps",
                  {target(1, "Chess", window(540, 660))},
                  at(12, 14, 10, 0),
                  joined(every180s(at(12, 14, 10, 0), at(12, 14, 11, 0)),
                         {at(12, 14, 11, 0, 1), at(12, 15, 0, 0, 1), at(12, 15, 9, 0, 1)})},
        // Nothing open: one entry per transition, a second after it.
        DatesCase{"ClosedOnePerTransition",
                  {target(1, "Chess", window(540, 660))},
                  at(12, 14, 11, 30),
                  {at(12, 14, 11, 30), at(12, 15, 0, 0, 1), at(12, 15, 9, 0, 1),
                   at(12, 15, 9, 3, 1)}},
        // A transition exactly 180 s ahead is taken as the transition.
        DatesCase{"TransitionAt180sIsTaken",
                  {target(1, "Chess", window(540, 603))},
                  at(12, 14, 10, 0),
                  {at(12, 14, 10, 0), at(12, 14, 10, 3, 1), at(12, 15, 0, 0, 1)}},
        // The Anchor's end is a transition of its own.
        DatesCase{"AnchorEnd",
                  {target(1, "Chess", window(540, 660)),
                   "{}",
                   "[]",
                   R"({"scope": "chosen", "kinds": [], "isAnchored": true,
                       "anchoredAt": "2026-12-14T15:00:00Z", "until": "2026-12-14T17:30:00Z",
                       "schedules": [], "sequence": 0, "tags": []})"},
                  at(12, 14, 11, 30),
                  {at(12, 14, 11, 30), at(12, 14, 12, 30, 1), at(12, 15, 0, 0, 1)}},
        // Clocks go forward at 02:00: 09:00 is still 09:00 on the wall, not 10:00.
        DatesCase{"ClockChangeDayReadsTheWall",
                  {target(1, "Chess", window(540, 660))},
                  at(3, 14, 8, 0, 0, 2027),
                  {at(3, 14, 8, 0, 0, 2027), at(3, 14, 9, 0, 1, 2027),
                   at(3, 14, 9, 3, 1, 2027)}},
        // A window ending at 23:00 on that short day ends at 23:00, not at midnight.
        DatesCase{"ClockChangeDayEdgeBeforeMidnight",
                  {target(1, "Chess", window(1260, 1380))},
                  at(3, 14, 22, 58, 0, 2027),
                  {at(3, 14, 22, 58, 0, 2027), at(3, 14, 23, 0, 1, 2027),
                   at(3, 15, 0, 0, 1, 2027)}},
        // Clocks go back at 02:00: in the repeated hour, 01:30 is the one still ahead.
        DatesCase{"RepeatedHourEdge",
                  {target(1, "Chess", window(90, 100))},
                  at(11, 1, 1, 10).adding(3600),
                  {at(11, 1, 1, 10).adding(3600), at(11, 1, 1, 30, 1).adding(3600)}},
        // An empty configuration only passes midnights.
        DatesCase{"EmptyStateMidnights", {}, at(12, 14, 10, 0),
                  {at(12, 14, 10, 0), at(12, 15, 0, 0, 1)}}),
    [](const auto& test) { return std::string(test.param.name); });

// The request at 02:00 is 07:00Z, which is 08:00 in Berlin, so the held zone's edge is one hour
// away. Read in New York's zone, the next edge would be 09:00 instead.
TEST(StatusTimeline, HeldZoneEdgeComesFirst) {
    // Moved from Berlin to New York an hour ago: Berlin's 09:00 is New York's 03:00.
    Document document{target(1, "Chess", window(540, 660)),
                      R"({"zone": {"identifier": "Europe/Berlin",
                                   "movedAt": "2026-12-14T06:00:00Z"}})"};
    const Stored stored(document.text(), at(12, 14, 2, 0));
    const auto entries = stored.timeline();
    ASSERT_GE(entries.size(), 2U);
    EXPECT_EQ(entries[1].date, at(12, 14, 3, 0, 1));
}

TEST(StatusTimeline, SummariesAcrossWindowsBudgetsAndMidnight) {
    // Chess open 09:00-11:00; Mail spent today (a 30 min budget) and opens tomorrow.
    Document document{target(1, "Chess", window(540, 660)) + ", " +
                          target(2, "Mail", window(480, 1200), 30),
                      R"({"exhausted": {"00000000-0000-4000-8000-000000000002": "2026-12-14"}})"};
    const Stored stored(document.text(), at(12, 14, 10, 0));
    const auto entries = stored.timeline();
    // Entries 0 to 19 run from 10:00 to 10:57 in 180 s steps, which puts the one after Chess
    // closes at index 20.
    ASSERT_GE(entries.size(), 22U);
    const Policy::Summary& first = entries[0].summary;
    EXPECT_EQ(first.openNames, std::vector<std::string>{"Chess"});
    EXPECT_EQ(first.openUntil, at(12, 14, 11, 0));
    EXPECT_EQ(first.nextOpenNames, std::vector<std::string>{"Mail"});
    // Mail is still inside today's window but spent, so its next opening is tomorrow's start,
    // minute 480.
    EXPECT_EQ(first.nextOpenAt, at(12, 15, 8, 0));
    EXPECT_EQ(first.nextOpenBudgetMinutes, 30);
    EXPECT_TRUE(first.nextOpenIsExhausted);
    EXPECT_EQ(first.blockedCount, 1);

    const Policy::Summary& closed = entries[20].summary;  // 11:00:01
    EXPECT_EQ(entries[20].date, at(12, 14, 11, 0, 1));
    EXPECT_TRUE(closed.openNames.empty());
    // Both targets are closed now, and Mail's 08:00 tomorrow comes before Chess's 09:00.
    EXPECT_EQ(closed.nextOpenAt, at(12, 15, 8, 0));
    EXPECT_EQ(closed.blockedCount, 2);

    // Mail's window ends at 20:00 even while spent; after midnight its budget is fresh.
    ASSERT_GE(entries.size(), 23U);
    EXPECT_EQ(entries[21].date, at(12, 14, 20, 0, 1));
    const Policy::Summary& afterMidnight = entries[22].summary;
    EXPECT_EQ(entries[22].date, at(12, 15, 0, 0, 1));
    EXPECT_EQ(afterMidnight.nextOpenAt, at(12, 15, 8, 0));
    // The exhausted record is dated 2026-12-14, so it no longer applies to an entry evaluated on
    // the 15th.
    EXPECT_FALSE(afterMidnight.nextOpenIsExhausted);
}

// This day loses an hour at 02:00. Adding 540 and 660 elapsed minutes to midnight would give 10:00
// and 12:00 on the wall, not the rule's 09:00 and 11:00.
TEST(StatusTimeline, OpenUntilOnAClockChangeDayIsTheRulesTime) {
    const Stored stored(Document{target(1, "Chess", window(540, 660))}.text(),
                        at(3, 14, 9, 30, 0, 2027));
    const auto entries = stored.timeline();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].summary.openUntil, at(3, 14, 11, 0, 0, 2027));
    EXPECT_EQ(entries[0].summary.openStart, at(3, 14, 9, 0, 0, 2027));
}

// The clock mark says the wall clock should read 15:00; it reads 15:20.
Document markedDocument() {
    // The mark pairs 14:00 New York time (19:00Z) with uptime 1000. The trusted time is the mark's
    // wall time plus the uptime since, so uptime 4600 means 15:00.
    return {target(1, "Chess", window(540, 1020)),
            R"({"clock": {"wall": "2026-12-14T19:00:00Z", "uptime": 1000}})"};
}

TEST(StatusTimeline, MovedWallClockDatesEveryEntryByTheDrift) {
    Stored stored(markedDocument().text(), at(12, 14, 14, 20), 1000);
    stored.clock().setNow(at(12, 14, 14, 20));
    stored.clock().setUptime(1000);
    // Trusted: 14:00 + 0 s elapsed... the mark is at 14:00 local (19:00Z), uptime 1000.
    stored.clock().setUptime(1000 + 3600);
    stored.clock().setNow(at(12, 14, 15, 20));  // expected 15:00, 20 min ahead
    const auto entries = stored.timeline();
    ASSERT_GE(entries.size(), 2U);
    EXPECT_EQ(entries[0].date, at(12, 14, 15, 20));
    EXPECT_EQ(entries[1].date, at(12, 14, 15, 23));
    // Evaluated at 15:00 trusted, so 17:00 lies 1200 s later on this wall clock.
    EXPECT_EQ(entries[0].summary.openUntil, at(12, 14, 17, 20));
    // The start moves by the same 1200 s as the end, from 09:00 to 09:20, so the span keeps its
    // length.
    EXPECT_EQ(entries[0].summary.openStart, at(12, 14, 9, 20));
}

// With 3900 s of uptime since the mark, the trusted time is 14:00 plus 65 minutes, or 15:05. That
// equals the wall clock, so the window's end stays at 17:00.
TEST(StatusTimeline, TrustedClockDatesEntriesAtTheEvaluatedMoments) {
    Stored stored(markedDocument().text(), at(12, 14, 15, 5), 1000 + 3900);
    const auto entries = stored.timeline();

    ASSERT_GE(entries.size(), 2U);
    EXPECT_EQ(entries[0].date, at(12, 14, 15, 5));
    EXPECT_EQ(entries[0].summary.openUntil, at(12, 14, 17, 0));
}

TEST(StatusTimeline, SnapshotEvaluatesAtTheTrustedNowAndShiftsLikeTheTimeline) {
    Stored stored(markedDocument().text(), at(12, 14, 15, 20), 1000 + 3600);
    const StatusEntry snapshot = stored.snapshot();
    EXPECT_EQ(snapshot.date, at(12, 14, 15, 20));
    // Comparing whole summaries ties the two paths together: a snapshot that skipped the shift
    // would end at 17:00 where the timeline says 17:20.
    EXPECT_EQ(snapshot.summary, stored.timeline().front().summary);
}

// The mark's 14:00 plus 7200 s gives the 16:00 on the wall. An uptime that paused during sleep
// would fall behind and make the dates shift.
TEST(StatusTimeline, SnapshotCountsUptimeThroughSleep) {
    // Asleep for two hours: the uptime (boot time) counted them, so the wall clock is
    // trusted and nothing shifts.
    Stored stored(markedDocument().text(), at(12, 14, 16, 0), 1000 + 7200);
    const StatusEntry snapshot = stored.snapshot();
    EXPECT_EQ(snapshot.summary.openUntil, at(12, 14, 17, 0));
}

TEST(StatusTimeline, StopsAtTwoHundredEntries) {
    // Open all day: an entry every 180 s, which reaches 200 entries before 36 hours.
    const Stored stored(Document{target(1, "Chess", "", 120)}.text(), at(12, 14, 10, 0));
    const auto entries = stored.timeline();
    ASSERT_EQ(entries.size(), StatusProvider::maxEntries);
    // The first entry is the request itself, so the 200th lies 199 steps on: 35820 s, or 19:57,
    // before midnight could add an entry of its own.
    EXPECT_EQ(entries.back().date, at(12, 14, 10, 0).adding(199 * 180.0));
    EXPECT_EQ(entries.front().summary.allDayNames, std::vector<std::string>{"Chess"});
}

// Counted from 23:00 on the 14th, 36 hours end at 11:00 on the 16th, so here the horizon ends the
// timeline before the entry limit does.
TEST(StatusTimeline, StopsAtTheHorizon) {
    const Date now = at(12, 14, 23, 0);
    const Stored stored(Document{target(1, "Chess", window(60, 120))}.text(), now);
    const auto entries = stored.timeline();
    ASSERT_FALSE(entries.empty());
    EXPECT_LT(entries.size(), StatusProvider::maxEntries);
    EXPECT_LT(entries.back().date, now.adding(StatusProvider::horizonSeconds));
    // 01:00-02:00 twice in 36 hours; the third midnight lies past the horizon.
    EXPECT_EQ(entries.back().date, at(12, 16, 2, 0, 1));
}

// The next date follows from the rules in force at the entry before it. At 11:00 that is still the
// old rule, so neither 11:45 nor the new 12:00 edge produces an entry today.
TEST(StatusTimeline, PendingChangesShowFromTheNextEntryOnAndAddNoEntries) {
    // Chess gets a window 12:00-13:00, due at 11:45; nothing else happens before 12:00.
    Document document{target(1, "Chess", window(540, 600))};
    // The targetID has to repeat the id that target(1, ...) builds. The due time 16:45Z is 11:45
    // in New York, between the request and the new window's start.
    document.pending = R"([{"id": "A0000000-0000-4000-8000-000000000001",
        "kind": {"setRule": {"targetID": "00000000-0000-4000-8000-000000000001",
          "rule": {"windows": [{"startMinute": 720, "endMinute": 780, "days": 127}],
                   "dailyBudgetMinutes": 1440}}},
        "createdAt": "2026-12-13T16:45:00Z", "effectiveAt": "2026-12-14T16:45:00Z"}])";
    const Stored stored(document.text(), at(12, 14, 11, 0));
    const auto entries = stored.timeline();
    ASSERT_GE(entries.size(), 3U);
    EXPECT_EQ(entries[0].summary.pendingCount, 1);
    EXPECT_EQ(entries[0].summary.nextOpenAt, at(12, 15, 9, 0));
    // The old rule had no edge left today; the due moment makes no entry of its own.
    EXPECT_EQ(entries[1].date, at(12, 15, 0, 0, 1));
    // Midnight lies past the due time, so the change counts as applied there: nothing is pending
    // and the next opening is the new rule's minute 720.
    EXPECT_EQ(entries[1].summary.pendingCount, 0);
    EXPECT_EQ(entries[1].summary.nextOpenAt, at(12, 15, 12, 0));
}

TEST(StatusTimeline, EmptyAndUnreadableDocumentsGiveEmptySummaries) {
    for (const std::optional<std::string>& document :
         {std::optional<std::string>(), std::optional<std::string>("{not json")}) {
        const Stored stored(document, at(12, 14, 10, 0));
        for (const StatusEntry& entry : stored.timeline()) {
            EXPECT_TRUE(entry.summary.isEmpty());
        }
    }
}

TEST(StatusTimeline, UnreadableDocumentIsLoggedUnderTheWidgetsTag) {
    const Stored missing(std::nullopt, at(12, 14, 10, 0));
    // Called only for its load, which is what would write to the log; an absent document is a
    // normal state and leaves no line.
    missing.timeline();
    EXPECT_TRUE(missing.logLines().empty());

    const Stored unreadable(std::string("{not json"), at(12, 14, 10, 0));
    unreadable.timeline();
    const auto lines = unreadable.logLines();
    ASSERT_FALSE(lines.empty());
    // Searches within the line, so other text before or after the tagged message does not matter.
    EXPECT_NE(lines[0].find("[widgets] Failed to decode state: "), std::string::npos);
}

TEST(StatusTimeline, PlaceholderIsChessOpenForAnHour) {
    const Date wall = at(12, 14, 10, 0);
    const StatusEntry entry = StatusProvider::placeholder(wall);
    // Starts from a default summary, so a placeholder that set any other compared field would fail
    // too.
    Policy::Summary expected;
    expected.openNames = {"Chess"};
    expected.openUntil = wall.adding(3600);
    expected.blockedCount = 3;
    EXPECT_EQ(entry.date, wall);
    EXPECT_EQ(entry.summary, expected);
}

TEST(SummaryShift, MovesOnlyTheDatesThatAreSet) {
    Policy::Summary summary;
    summary.openNames = {"Chess"};
    summary.openUntil = Date{1000};
    summary.nextOpenAt = Date{2000};
    summary.anchorUntil = Date{3000};
    summary.blockedCount = 2;
    summary.openWarned = true;
    EXPECT_EQ(summary.shifted(0), summary);

    // Copying the original keeps the names, the count and the warned flag in the comparison. Only
    // the set dates move, 1000 - 90 = 910 for one, and unset dates must stay unset instead of
    // becoming -90.
    Policy::Summary expected = summary;
    expected.openUntil = Date{910};
    expected.nextOpenAt = Date{1910};
    expected.anchorUntil = Date{2910};
    const Policy::Summary moved = summary.shifted(-90);
    EXPECT_EQ(moved, expected);
    EXPECT_FALSE(moved.openStart);
    EXPECT_FALSE(moved.openWarnedAt);
    EXPECT_FALSE(moved.nextOpenUntil);
}

}  // namespace statusprovidertest
}  // namespace
}  // namespace kestrova
