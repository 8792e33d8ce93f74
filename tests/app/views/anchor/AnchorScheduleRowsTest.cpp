// The schedule screen's rows and button; the schedule sheet's drafts, their
// validation and what saving them would do; the draft row's derived fields.
#include <gtest/gtest.h>

#include "AnchorTestValues.h"
#include "app/views/anchor/AnchorScheduleRows.h"
#include "app/views/anchor/AnchorScheduleSummaries.h"
#include "app/views/anchor/ScheduleDrafts.h"
#include "app/views/sheetkit/TimeOfDay.h"
#include "foundation/Calendar.h"

namespace kestrova::app {
namespace {
namespace anchorschedulerowstest {

using testing::at;
using testing::schedule;
// Holds the function itself, so uuid(3) below gives the same identifier that schedule(3, ...) is
// expected to carry.
const auto uuid = testing::numbered;
const Calendar& calendar = testing::newYork();
// A fixed moment, passed explicitly to each check that depends on time, so the results do not vary
// with the day the tests run.
const Date now = testing::monday10();

using testing::withSchedules;

TEST(AnchorScheduleScreen, RowsAndTheirDividers) {
    // The input is deliberately out of order: rows come out by drop minute, so 1320 moves from
    // first to last. The two drops at 420 also swap, which shows that ties follow neither input
    // order nor identifier.
    const auto rows = AnchorScheduleRows::rows(
        {schedule(1, 1320, Weekdays::workdays, 420), schedule(2, 420, Weekdays::everyDay),
         schedule(3, 420, Weekdays{Weekdays::monday, Weekdays::wednesday}, 1440)},
        calendar);
    // The last field is false only for the first row, so dividers stand between rows and not above
    // the list. A lift at 1440 reads "midnight", and no lift reads "Until the tag".
    const std::vector<AnchorScheduleRows::Row> expected{
        {uuid(3), "7:00\u202FAM · Mon, Wed", "Lifts at midnight", false},
        {uuid(2), "7:00\u202FAM · Every day", "Until the tag", true},
        {uuid(1), "10:00\u202FPM · Weekdays", "Lifts at 7:00\u202FAM", true},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_TRUE(AnchorScheduleRows::rows({}, calendar).empty());
}

TEST(AnchorScheduleScreen, EditButtonOnlyWhileFree) {
    using Button = AnchorScheduleRows::EditButton;
    const auto one = schedule(1, 420, Weekdays::workdays);
    EXPECT_EQ(AnchorScheduleRows::editButton(withSchedules({}), now),
              (Button{"plus", "Add a drop time"}));
    EXPECT_EQ(AnchorScheduleRows::editButton(withSchedules({one}), now),
              (Button{"clock", "Change the schedule"}));
    EXPECT_EQ(AnchorScheduleRows::editButton(withSchedules({one}, true), now), std::nullopt);
    // A time one minute ahead still counts as held, so there is no button. In the next check the
    // time equals now and the button is back: the hold ends at that instant, not after it.
    EXPECT_EQ(AnchorScheduleRows::editButton(withSchedules({one}, true, now.adding(60)), now),
              std::nullopt);
    EXPECT_EQ(AnchorScheduleRows::editButton(withSchedules({one}, true, now), now),
              (Button{"clock", "Change the schedule"}));
}

// --- The sheet -------------------------------------------------------------------------

SharedState stateWith(std::vector<AnchorSchedule> inForce) {
    SharedState state;
    state.config.anchor = withSchedules(std::move(inForce));
    return state;
}

TEST(ScheduleSheetDrafts, AddRemoveAndEditedness) {
    const auto kept = schedule(1, 420, Weekdays::workdays);
    ScheduleDrafts drafts({kept});
    EXPECT_FALSE(drafts.isEdited());

    // A copy is kept, since the draft itself is removed below and its identifier is still needed
    // for that.
    const AnchorSchedule added = drafts.add();
    EXPECT_EQ(added.minuteOfDay, 1320);
    EXPECT_EQ(added.days, Weekdays::workdays);
    EXPECT_EQ(added.liftMinuteOfDay, std::nullopt);
    EXPECT_NE(added.id, kept.id);
    EXPECT_TRUE(drafts.isEdited());

    drafts.remove(added.id);
    EXPECT_FALSE(drafts.isEdited()) << "back to what is in force";

    // The same times under a new identifier are still an edit.
    drafts.remove(kept.id);
    // The new draft already has workdays and no lift, so setting the minute to 420 makes it equal
    // to the kept one in everything but its identifier. Comparing times alone would call this
    // unedited.
    AnchorSchedule again = drafts.add();
    again.minuteOfDay = kept.minuteOfDay;
    drafts.write(again);
    EXPECT_TRUE(drafts.isEdited());
}

TEST(ScheduleSheetDrafts, BindingReadsAndWritesByIdentifier) {
    const auto first = schedule(1, 420, Weekdays::workdays);
    ScheduleDrafts drafts({first, schedule(2, 600, Weekdays::weekend)});
    // The edited copy keeps the identifier of `first`, and that is how write finds the draft to
    // replace. `first` itself still says 420, so the read below proves that the stored draft is
    // returned.
    drafts.write(DraftRowFields::withDropMinute(first, 450));
    EXPECT_EQ(drafts.drafts()[0].minuteOfDay, 450);
    EXPECT_EQ(drafts.drafts()[0].id, first.id);
    EXPECT_EQ(drafts.read(first).minuteOfDay, 450);

    drafts.remove(first.id);
    // A row's fields may still ask for their value after the row was removed. The caller's own
    // value comes back, so the lookup has an answer even when nothing matches.
    EXPECT_EQ(drafts.read(first), first) << "a removed row reads its own value";
    drafts.write(DraftRowFields::withDropMinute(first, 500));
    EXPECT_EQ(drafts.drafts().size(), 1u) << "writing a removed row does nothing";
}

TEST(ScheduleSheetValidation, FirstFailingTestGivesTheText) {
    const auto inForce = schedule(1, 420, Weekdays::workdays);
    // Each case gives a full list of drafts and the one message expected for it; nullopt means the
    // list is valid.
    struct Case {
        const char* name;
        std::vector<AnchorSchedule> drafts;
        std::optional<std::string> error;
    };
    const Case cases[] = {
        {"valid", {inForce, schedule(2, 1320, Weekdays::workdays, 420)}, std::nullopt},
        // Days are checked over every draft before any lift.
        {"lift first, empty days second",
         {schedule(2, 600, Weekdays::workdays, 600), schedule(3, 700, Weekdays())},
         "Each drop needs at least one day."},
        {"lift equal to drop", {schedule(2, 600, Weekdays::workdays, 600)},
         "A lift has to come after its drop."},
        {"lift a minute later", {schedule(2, 600, Weekdays::workdays, 601)}, std::nullopt},
        {"lift a minute earlier lifts the next day", {schedule(2, 600, Weekdays::workdays, 599)},
         std::nullopt},
        {"drop and lift at midnight", {schedule(2, 0, Weekdays::workdays, 1440)}, std::nullopt},
    };
    const SharedState state = stateWith({inForce});
    for (const Case& c : cases) {
        // Removing the schedule in force and adding the case's drafts under new identifiers makes
        // each list an edited one. canSave can then depend on validity alone, even where the times
        // match what is in force.
        ScheduleDrafts drafts({inForce});
        drafts.remove(inForce.id);
        for (const auto& d : c.drafts) {
            // Writing an unknown identifier does nothing, so each case's schedule needs a slot
            // made by add() and has to take over that slot's identifier. Written under its own, it
            // would be lost.
            const AnchorSchedule& slot = drafts.add();
            AnchorSchedule placed = d;
            placed.id = slot.id;
            drafts.write(placed);
        }
        EXPECT_EQ(drafts.validationError(state, now), c.error) << c.name;
        EXPECT_EQ(drafts.canSave(state, now), !c.error) << c.name;
    }
}

TEST(ScheduleSheetValidation, ActivityLimitAndHoldingRefuse) {
    // Nineteen distinct drop minutes in force; one more new minute needs twenty.
    std::vector<AnchorSchedule> inForce;
    // The minutes are 0, 60 and so on up to 18 * 60 = 1080, all different. The default draft's
    // 1320 is not among them, so adding it brings the count to 20.
    for (int n = 0; n < 19; ++n) {
        inForce.push_back(schedule(n + 1, 60 * n, Weekdays::workdays));
    }
    SharedState state = stateWith(inForce);
    ScheduleDrafts drafts(inForce);
    drafts.add();
    const auto error = drafts.validationError(state, now);
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->starts_with("That would need 20 windows and anchor times")) << *error;
    EXPECT_FALSE(drafts.canSave(state, now));

    // A minute already in use adds nothing.
    drafts.write(DraftRowFields::withDropMinute(drafts.drafts().back(), 60));
    // The added draft now shares minute 60 with the second schedule, which brings the count back
    // to 19. Minutes are counted once each, not per schedule.
    EXPECT_EQ(drafts.validationError(state, now), std::nullopt);

    // The list was valid a moment ago, so the refusal comes from the Anchor being down and not
    // from the drafts.
    state.config.anchor.isAnchored = true;
    EXPECT_EQ(drafts.validationError(state, now), std::string(AnchorScheduleSummaries::lockedLead));
}

TEST(ScheduleSheetNotes, ClassificationAndTheWaitingChange) {
    const auto inForce = schedule(1, 420, Weekdays::workdays);
    SharedState state = stateWith({inForce});
    state.config.targets.push_back(Target{});
    state.config.targets.back().kind = TargetKind::host("video.example");

    ScheduleDrafts drafts({inForce});
    EXPECT_TRUE(drafts.notes(state, now).empty()) << "nothing edited, nothing waiting";

    drafts.add();
    EXPECT_EQ(drafts.notes(state, now), std::vector<std::string>{"Saving applies at once."});

    // The added 22:00 draft is still there, but the 07:00 drop in force is gone. One loosening is
    // enough to make the whole save wait.
    drafts.remove(inForce.id);
    EXPECT_EQ(drafts.notes(state, now),
              std::vector<std::string>{
                  "This gives time back, so it waits 1 day in Pending before it applies."});

    // The waiting change is due 86400 seconds, one day, after now. It adds a second note and
    // leaves the first as it was.
    state.pending.push_back(PendingChange{uuid(50), PendingKind::setAnchorSchedules({}), now,
                                          now.adding(86400)});
    EXPECT_EQ(drafts.notes(state, now),
              (std::vector<std::string>{
                  "This gives time back, so it waits 1 day in Pending before it applies.",
                  "Saving replaces the change waiting in Pending."}));
    // The schedule in force was removed above, so front() is the added draft. Without days it is
    // invalid, and only the note about the waiting change remains.
    drafts.write(DraftRowFields::withDays(drafts.drafts().front(), Weekdays()));
    EXPECT_EQ(drafts.notes(state, now),
              std::vector<std::string>{"Saving replaces the change waiting in Pending."})
        << "an invalid list says nothing about applying";
}

// --- A draft row ----------------------------------------------------------------------

TEST(DraftRowFields, LiftSwitchAndMinutes) {
    const auto held = schedule(1, 1320, Weekdays::workdays);
    EXPECT_FALSE(DraftRowFields::liftsBySelf(held));
    // 420 is what the lift field would show if it were switched on. The schedule itself still has
    // no lift, as the line before confirms.
    EXPECT_EQ(DraftRowFields::liftMinute(held), 420);

    const auto on = DraftRowFields::withLiftsBySelf(held, true);
    EXPECT_EQ(on.liftMinuteOfDay, 420);
    EXPECT_EQ(on.id, held.id);
    const auto moved = DraftRowFields::withLiftMinute(on, 480);
    EXPECT_EQ(DraftRowFields::withLiftsBySelf(moved, true).liftMinuteOfDay, 480)
        << "switching on keeps a lift that is there";
    const auto off = DraftRowFields::withLiftsBySelf(moved, false);
    EXPECT_EQ(off.liftMinuteOfDay, std::nullopt);
    // Switching off discards the 480 set earlier, so nothing is left to restore and the default
    // 420 returns.
    EXPECT_EQ(DraftRowFields::withLiftsBySelf(off, true).liftMinuteOfDay, 420)
        << "on again starts at 07:00, not at the lift before";
}

// The draft row's time fields read and store through the shared time of day.
TEST(DraftRowFields, WallClockHourAndMinute) {
    struct Case {
        TimeOfDay time;
        bool allowsMidnight;
        std::int64_t minute;
    };
    // The flag matters only at 00:00, which becomes 1440 where midnight may end the day and 0
    // elsewhere. Other readings are plain sums, such as 23 * 60 + 59 = 1439.
    const Case cases[] = {
        {{0, 0}, false, 0},     {{0, 0}, true, 1440},  {{2, 30}, false, 150},
        {{2, 30}, true, 150},   {{23, 59}, true, 1439}, {{22, 0}, false, 1320},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.time.minuteOfDay(c.allowsMidnight), c.minute);
        // The way back needs no flag: 0 and 1440 both read 00:00. The difference is lost in the
        // reading, so the field has to supply it again when storing.
        EXPECT_EQ(TimeOfDay::of(c.minute), c.time);
    }
}

TEST(DraftRowFields, DaysSummary) {
    // The second value is true only for the empty set here, so a row can set off "No days" from an
    // ordinary summary.
    EXPECT_EQ(DraftRowFields::daysSummary(Weekdays(), calendar),
              (DraftRowFields::DaysSummary{"No days", true}));
    EXPECT_EQ(DraftRowFields::daysSummary(Weekdays::workdays, calendar),
              (DraftRowFields::DaysSummary{"Weekdays", false}));
}

}  // namespace anchorschedulerowstest
}  // namespace
}  // namespace kestrova::app
