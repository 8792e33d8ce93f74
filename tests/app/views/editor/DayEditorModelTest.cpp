// The week sheet's day editor and texts over a week held by the test.
#include <gtest/gtest.h>

#include "app/views/editor/DayEditorModel.h"
#include "app/views/editor/WeekSheetFace.h"

namespace kestrova::app {
namespace {
namespace dayeditormodeltest {

// Runs the day editor against a week that the fixture owns, reached only through a pair of read
// and write callbacks. Each write is counted, which lets a test tell a skipped write from one that
// stores the same value. The editor keeps its rows as typed, even overlapping or too short, while
// the week receives them joined; applying to other days is what merges the rows themselves. The
// texts are checked along the way, since they depend on the whole week and not just the open day.
// Weekdays are numbered from 1 for Sunday.
constexpr int sunday = 1;
constexpr int monday = 2;
constexpr int tuesday = 3;
const std::string tooShort =
    "Each window must be at least 15 minutes long, and a night that runs past midnight needs "
    "that much on each side of it.";
const std::string overlap = "Windows on the same day must not overlap.";

// Takes minutes from midnight, so 540 is 9:00 and 1440 the end of the day. The weekday is left to
// the week's map, whose key says which day a window belongs to.
TimeWindow span(std::int64_t start, std::int64_t end) {
    return {start, end, Weekdays::everyDay};
}

std::vector<TimeWindow> spans(std::initializer_list<std::pair<std::int64_t, std::int64_t>> list) {
    std::vector<TimeWindow> result;
    for (const auto& [start, end] : list) {
        result.push_back(span(start, end));
    }
    return result;
}

// The rule editor's side of the binding: the week, and every write it took.
class DayEditorModelTest : public ::testing::Test {
protected:
    // The callbacks capture the fixture, not the model, so returning the model by value leaves
    // them valid. load() reads the week here, so a test has to fill the week before calling this.
    DayEditorModel open(int weekday) {
        DayEditorModel day(WeekBinding{[this] { return week; },
                                       [this](const WeekDraft& changed) {
                                           week = changed;
                                           ++writes;
                                       }},
                           weekday, Calendar("America/New_York", "en_US"));
        day.load();
        return day;
    }
    // A day with no entry reads as an empty list, and find() avoids adding one. The tests
    // therefore can't tell a missing day from one stored empty.
    std::vector<TimeWindow> on(int weekday) const {
        const auto found = week.spans.find(weekday);
        return found == week.spans.end() ? std::vector<TimeWindow>{} : found->second;
    }

    WeekDraft week;
    // Not reset by open(), so a test that opens several editors has to clear it or compare with an
    // earlier count.
    int writes = 0;
};

TEST_F(DayEditorModelTest, AnEmptyWeek) {
    DayEditorModel day = open(monday);
    EXPECT_EQ(writes, 0);  // opening an empty day writes nothing
    EXPECT_TRUE(day.rows.empty());
    EXPECT_TRUE(day.weekIsEmpty());
    // With no windows on any day the whole day counts as open, so the preview is one full span and
    // not an empty list.
    EXPECT_EQ(day.previewSpans(), spans({{0, 1440}}));
    EXPECT_EQ(day.emptyText(),
              "No windows on any day, so Monday is open all day, up to the budget. Add one here "
              "and the other days are blocked until they get their own.");
    EXPECT_EQ(day.sectionTitle(), "Windows on Monday");
    EXPECT_EQ(day.applyTitle(), "Apply to other days");
    EXPECT_FALSE(day.canApply());
    EXPECT_EQ(day.footnote(), "Adds Monday's hours to those days, on top of what they have.");
    EXPECT_EQ(WeekSheetFace::title(std::nullopt, Calendar("UTC", "en_US")), "Week");
    EXPECT_EQ(WeekSheetFace::footnote(week), "Click a day's name to give it its first window.");
    EXPECT_EQ(WeekSheetFace::inWords(week, Calendar("UTC", "en_US")),
              "No windows. Open all day, every day, up to the budget.");
}

TEST_F(DayEditorModelTest, AnEmptyDayInAWeekWithWindows) {
    // A single window on Tuesday reverses what an empty Monday means: the day is now blocked, and
    // its preview has no spans.
    week = WeekDraft({{540, 600, Weekdays::tuesday}});
    DayEditorModel day = open(monday);
    EXPECT_EQ(day.emptyText(), "No windows. Monday is blocked all day.");
    EXPECT_TRUE(day.previewSpans().empty());
}

// Add window takes the next free stretch after the latest end, then wraps to morning.
TEST_F(DayEditorModelTest, AddWindowTakesTheNextFreeStretch) {
    struct Case {
        const char* name;
        std::vector<TimeWindow> before;
        std::optional<TimeWindow> added;
    };
    // The new window starts at the latest end and lasts an hour, or less if midnight comes first:
    // 1410 leaves 30 minutes, giving 1410 to 1440. After 1430 only 10 remain, under the 15-minute
    // minimum, so the search starts again at 0 and gives 0 to 60.
    const std::vector<Case> cases = {
        {"no rows: noon", {}, span(720, 780)},
        {"after a row ending at noon", spans({{600, 720}}), span(720, 780)},
        {"after 23:30: the half hour left", spans({{1320, 1410}}), span(1410, 1440)},
        {"after 23:50: the early morning", spans({{1320, 1430}}), span(0, 60)},
        {"a full day: nothing", spans({{0, 1440}}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        week = WeekDraft();
        week.set(c.before, monday);
        DayEditorModel day = open(monday);
        // Counted after opening, because loading a day that has windows already writes once.
        const int before = writes;
        EXPECT_EQ(day.addWindow(), c.added.has_value());
        const auto windows = day.windows();
        if (!c.added) {
            EXPECT_EQ(windows, c.before);
            EXPECT_EQ(writes, before);
            continue;
        }
        EXPECT_NE(std::find(windows.begin(), windows.end(), *c.added), windows.end());
        // The rows stay separate while the week gets them joined: 600 to 720 and the added 720 to
        // 780 are stored as 600 to 780.
        EXPECT_EQ(on(monday), TimeWindow::joined(windows));  // written to the week
    }
}

TEST_F(DayEditorModelTest, RowsAreValidatedAndWrittenJoined) {
    struct Case {
        const char* name;
        std::vector<TimeWindow> rows;
        std::optional<std::string> error;
        std::vector<TimeWindow> stored;
    };
    // Touching is not overlapping: 540 to 600 and 600 to 660 share only an edge, so they pass and
    // are stored as one. An error doesn't hold back the write either: the 10-minute window 540 to
    // 550 is reported and still stored.
    const std::vector<Case> cases = {
        {"touching", spans({{540, 600}, {600, 660}}), std::nullopt, spans({{540, 660}})},
        {"overlapping", spans({{540, 660}, {600, 720}}), overlap, spans({{540, 720}})},
        {"too short", spans({{540, 550}}), tooShort, spans({{540, 550}})},
        {"past midnight", spans({{1320, 60}}), tooShort, spans({{1320, 60}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        week = WeekDraft();
        DayEditorModel day = open(monday);
        // Assigning the rows directly writes nothing. The extra row is there to be removed, since
        // that removal is what sends the remaining rows to the week.
        day.rows = DraftWindow::make(c.rows);
        const DraftWindow extra = DraftWindow::make(span(1439, 1440));
        day.rows.push_back(extra);
        // An unknown id must leave the week alone, so the count stays at 0.
        day.remove(Uuid::random());  // nothing removed, nothing written
        EXPECT_EQ(writes, 0);
        day.remove(extra.id);  // the rows left are written
        EXPECT_EQ(writes, 1);
        // Applying also needs a chosen day; with one set, canApply() depends on the validation
        // error alone.
        day.applyTo = Weekdays::tuesday;
        EXPECT_EQ(day.validationError(), c.error);
        EXPECT_EQ(day.canApply(), !c.error);
        EXPECT_EQ(day.rows.size(), c.rows.size());  // the rows stay as typed
        EXPECT_EQ(on(monday), c.stored);
        // The counter belongs to the fixture and would otherwise carry over into the next case.
        writes = 0;
    }
}

TEST_F(DayEditorModelTest, EditsReachTheWeekAndClearTheNote) {
    week = WeekDraft({{540, 600, Weekdays::monday}, {780, 840, Weekdays::tuesday}});
    DayEditorModel day = open(monday);
    ASSERT_EQ(day.rows.size(), 1U);
    EXPECT_EQ(writes, 1);  // loading a day with windows writes it back once
    EXPECT_EQ(on(monday), spans({{540, 600}}));

    // Set by hand, without applying, to show that a later edit clears the note. Left in place, it
    // would describe hours that have since changed.
    day.appliedNote = "Tue now has Monday's hours too.";
    day.setWindow(day.rows[0].id, span(540, 660));
    EXPECT_EQ(on(monday), spans({{540, 660}}));
    EXPECT_EQ(on(tuesday), spans({{780, 840}}));
    EXPECT_FALSE(day.appliedNote);

    // Tuesday still has its window, so emptying Monday blocks that day instead of opening the
    // whole week.
    day.remove(day.rows[0].id);
    EXPECT_TRUE(on(monday).empty());
    EXPECT_EQ(day.emptyText(), "No windows. Monday is blocked all day.");
}

TEST_F(DayEditorModelTest, ApplyAddsTheDaysHoursToTheChosenDays) {
    week = WeekDraft({{540, 600, Weekdays::monday}, {570, 660, Weekdays::tuesday}});
    DayEditorModel day = open(monday);
    day.applyTo = Weekdays::tuesday;
    EXPECT_EQ(day.applyTitle(), "Apply to Tue");
    // Monday's 540 to 600 joins Tuesday's own 570 to 660 into 540 to 660, and Monday keeps what it
    // had. Applying also clears the chosen days, which resets the button's title and disables it,
    // while the footnote reports what was done.
    day.apply();
    EXPECT_EQ(on(tuesday), spans({{540, 660}}));
    EXPECT_EQ(on(monday), spans({{540, 600}}));
    EXPECT_TRUE(day.applyTo.isEmpty());
    EXPECT_EQ(day.applyTitle(), "Apply to other days");
    EXPECT_FALSE(day.canApply());
    EXPECT_EQ(day.footnote(), "Tue now has Monday's hours too.");

    // A second editor on the same week, so it builds on the result above. Sunday is empty and gets
    // noon to 13:00; on Tuesday that starts an hour after 660, so the two spans stay apart.
    DayEditorModel sundayEditor = open(sunday);
    sundayEditor.addWindow();
    sundayEditor.applyTo = Weekdays::workdays;
    EXPECT_EQ(sundayEditor.applyTitle(), "Apply to Weekdays");
    sundayEditor.apply();
    EXPECT_EQ(sundayEditor.footnote(), "Weekdays now have Sunday's hours too.");
    EXPECT_EQ(on(tuesday), spans({{540, 660}, {720, 780}}));
}

// Apply joins and orders the rows first, and writes them joined.
TEST_F(DayEditorModelTest, ApplyMergesTheRows) {
    DayEditorModel day = open(monday);
    day.rows = DraftWindow::make(spans({{600, 660}, {540, 600}}));
    day.applyTo = Weekdays::friday;
    day.apply();
    // Two rows went in out of order and one comes out. Unlike a removal, applying replaces the
    // editor's own rows with the joined ones.
    ASSERT_EQ(day.rows.size(), 1U);
    EXPECT_EQ(day.rows[0].window, span(540, 660));
    EXPECT_EQ(on(6), spans({{540, 660}}));
    EXPECT_TRUE(day.appliedNote);
}

TEST_F(DayEditorModelTest, TheWeekInWords) {
    const Calendar calendar("America/New_York", "en_US");
    week = WeekDraft({{540, 1020, Weekdays::workdays}, {600, 720, Weekdays::weekend}});
    EXPECT_EQ(WeekSheetFace::title(monday, calendar), "Monday");
    EXPECT_EQ(WeekSheetFace::footnote(week),
              "Drag a window to move it, its edges to resize. Click empty track to add one, a "
              "day's name for exact times.");
    const std::string words = WeekSheetFace::inWords(week, calendar);
    EXPECT_EQ(words.find(" \u00b7 "), std::string::npos);
    // Two groups of days give two lines, so exactly one line break is expected and no middle dot
    // between them.
    EXPECT_EQ(std::count(words.begin(), words.end(), '\n'), 1) << words;
    EXPECT_NE(words.find("Weekdays"), std::string::npos);
    EXPECT_NE(words.find("Weekends"), std::string::npos);
}

}  // namespace dayeditormodeltest
}  // namespace
}  // namespace kestrova::app
