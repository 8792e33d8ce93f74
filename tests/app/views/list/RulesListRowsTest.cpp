// The Rules half's list worked out from a state: groups, row texts and states per
// status, pending lines, the filter and the row's Anchor menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../model/ModelFixture.h"
#include "app/views/list/RulesListRows.h"
#include "foundation/Calendar.h"
#include "core/kit/RowCopy.h"

namespace kestrova::app {
namespace {
namespace ruleslistrowstest {

using testing::app;
using testing::rule;
using testing::uuid;

// The narrow no-break space expected between a time and its AM or PM. It is a macro so that it
// joins the neighbouring string literals at compile time, which a constant could not do.
#define NB "\u202f"

// Must stay above monday: objects in one source file are initialised from top to bottom, and
// monday is computed with this calendar. The locale is fixed too, because the expected texts use
// the twelve-hour clock.
const Calendar newYork("America/New_York", "en_US");
// Monday 14 December 2026, 10:00 in New York.
const Date monday = *newYork.date({2026, 12, 14, 10, 0, 0, 0});

// The nickname is set even when it is empty. The filter test relies on that: with "" the row is
// still found by its identifier, "app2".
Target named(int n, std::optional<Rule> rule, std::string nickname) {
    Target made = app(n, std::move(rule));
    made.nickname = std::move(nickname);
    return made;
}

// Window bounds are minutes after midnight, so 540 to 1020 is 9:00 AM to 5:00 PM. An empty list
// leaves the whole day open within the budget, and a budget of 0 blocks the whole day.
Rule windows(std::vector<TimeWindow> list, std::int64_t budget) {
    Rule made;
    made.windows = std::move(list);
    made.dailyBudgetMinutes = budget;
    return made;
}

// The state is handed over by address and the filter as a view, so both must outlive the call. The
// defaults mean no filter, no selection and Monday at 10:00.
RulesListRows::Content contentOf(const SharedState& state, std::string_view filter = "",
                                 std::optional<Uuid> selection = std::nullopt, Date now = monday) {
    return RulesListRows::content({&state, now, "America/New_York", filter, selection}, newYork);
}

// Searches the sections in order and returns a pointer into content, which therefore has to stay
// alive while the row is used. Null means that no section lists the id, and title is then left
// untouched.
const RulesListRows::Row* find(const RulesListRows::Content& content, const Uuid& id,
                               std::string* title = nullptr) {
    for (const auto& section : content.sections) {
        for (const auto& row : section.rows) {
            if (row.id == id) {
                if (title != nullptr) {
                    *title = section.title;
                }
                return &row;
            }
        }
    }
    return nullptr;
}

// One target per status, each row read back with its group, texts and chip.
TEST(RulesListRows, RowsPerStatus) {
    SharedState state;
    state.config.targets = {
        named(1, windows({{540, 1020, Weekdays::everyDay}}, 120), "Videos"),
        named(2, windows({{780, 900, Weekdays::everyDay}}, 60), "News"),
        named(3, windows({{540, 1020, Weekdays::everyDay}}, 120), "Games"),
        named(4, windows({{540, 1020, Weekdays::weekend}}, 30), "Shop"),
        named(5, windows({{540, 1020, Weekdays::everyDay}}, 0), "Mail"),
        named(6, std::nullopt, "Chat"),
        named(7, windows({}, 45), "Music"),
        named(8, windows({{540, 1020, Weekdays::everyDay}}, 120), "Feed"),
    };
    // Usage is marked per target id text with the key of the day it was used up. Today's key is
    // what moves the third target to "Tomorrow", although its rule equals the first target's.
    state.runtime.exhausted[uuid(3).text()] = newYork.dayKey(monday);
    // The eighth target also has the first one's rule, so being held is all that turns "Open now"
    // into "Always blocked".
    state.config.anchor.kinds = {TargetKind::macApp("app8")};
    state.config.anchor.isAnchored = true;

    struct Case {
        int target;
        const char* title;
        const char* detail;
        TargetStatus::Kind chip;
        bool allDay;
        bool held;
    };
    using Kind = TargetStatus::Kind;
    // At 10:00 the first target is inside 540 to 1020 and open, while the second starts at 780,
    // which is 1:00 PM, and comes later today. The fourth has weekend days only, so on a Monday it
    // waits for later this week. Budgets are spelled out in the detail: 120 gives "2 hours" and 45
    // gives "45 min".
    const std::vector<Case> cases = {
        {1, "Open now", "9:00" NB "AM\u20135:00" NB "PM \u00b7 2 hours", Kind::open, false, false},
        {2, "Later today", "1:00" NB "PM\u20133:00" NB "PM \u00b7 1 hour", Kind::closed, false,
         false},
        {3, "Tomorrow", "Used up today \u00b7 2 hours", Kind::exhausted, false, false},
        {4, "Later this week", "Not today", Kind::closed, false, false},
        {5, "Always blocked", "Blocked all day", Kind::blockedAllDay, false, false},
        {6, "Needs a schedule", "Not enforced yet", Kind::unconfigured, false, false},
        {7, "Open now", "All day \u00b7 45 min", Kind::open, true, false},
        {8, "Always blocked", "9:00" NB "AM\u20135:00" NB "PM \u00b7 2 hours", Kind::anchored,
         false, true},
    };
    const auto content = contentOf(state);
    EXPECT_EQ(content.empty, RulesListRows::Empty::none);
    EXPECT_TRUE(content.foot);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        std::string title;
        const RulesListRows::Row* row = find(content, uuid(c.target), &title);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(title, c.title);
        // Target numbers start at 1 and the vector at 0, so target 8 is read from index 7.
        EXPECT_EQ(row->name, state.config.targets[std::size_t(c.target - 1)].nickname);
        EXPECT_EQ(row->detail, c.detail);
        EXPECT_EQ(row->status.kind(), c.chip);
        EXPECT_EQ(row->allDay, c.allDay);
        EXPECT_EQ(row->held, c.held);
        // The pending line is optional; it must be absent here because the state stores no pending
        // change.
        EXPECT_FALSE(row->pending);
        EXPECT_FALSE(row->selected);
    }
}

// Both targets have the same rule, so only the id passed as selection can tell the two rows apart.
TEST(RulesListRows, SelectionMarksOneRow) {
    SharedState state;
    state.config.targets = {app(1, rule(60)), app(2, rule(60))};
    const auto content = contentOf(state, "", uuid(2));
    EXPECT_FALSE(find(content, uuid(1))->selected);
    EXPECT_TRUE(find(content, uuid(2))->selected);
}

// The stored pending list gives the line; a change already due counts as landed for
// the rest of the row.
TEST(RulesListRows, PendingLinesComeFromTheStoredList) {
    SharedState state;
    state.config.targets = {named(1, rule(60), "Videos"), named(2, rule(60), "News"),
                            named(3, rule(60), "Games")};
    // Made an hour ago and due in 20 hours; the offsets are in seconds. Until then the row keeps
    // the old budget, so its detail says "1 hour" and not the 90 minutes to come.
    const PendingChange waiting{uuid(50), PendingKind::setRule(uuid(1), rule(90)),
                                monday.adding(-3600), monday.adding(20 * 3600)};
    // Its time passed a minute ago, but it is still in the stored list. The row must show both:
    // the pending line, and the new rule with no windows and 45 minutes.
    const PendingChange due{uuid(51), PendingKind::setRule(uuid(2), windows({}, 45)),
                            monday.adding(-30 * 3600), monday.adding(-60)};
    // This change names no target, so it must not give a line to any row. Standing first in the
    // list, it would show up if the first entry were taken without looking at its target.
    const PendingChange delay{uuid(52), PendingKind::setDelay(48), monday.adding(-3600),
                              monday.adding(3600)};
    state.pending = {delay, waiting, due};

    const auto content = contentOf(state);
    // The expected line comes from the same formatter, so this checks which change was picked and
    // not its wording.
    EXPECT_EQ(find(content, uuid(1))->pending, RowCopy::pendingLine(waiting, newYork));
    EXPECT_EQ(find(content, uuid(1))->detail, "Today 9:00" NB "AM\u20135:00" NB "PM \u00b7 1 hour");
    const RulesListRows::Row* landed = find(content, uuid(2));
    EXPECT_EQ(landed->pending, RowCopy::pendingLine(due, newYork));
    EXPECT_EQ(landed->detail, "All day \u00b7 45 min");
    EXPECT_TRUE(landed->allDay);
    EXPECT_FALSE(find(content, uuid(3))->pending);
}

TEST(RulesListRows, FilterNarrowsAndDecidesTheEnds) {
    // The three differ in what a filter can find: a nickname with capitals, an identifier alone,
    // and a nickname on a target without a rule.
    SharedState some;
    some.config.targets = {named(1, rule(60), "Evening Videos"), named(2, rule(60), ""),
                           named(3, std::nullopt, "news feed")};
    struct Case {
        const char* name;
        SharedState state;
        std::string filter;
        // Target numbers in the order in which the sections show them.
        std::vector<int> listed;
        RulesListRows::Empty empty;
        bool foot;
    };
    // The foot is shown only with an empty filter, and a single blank already counts as a filter:
    // it matches "Evening Videos" and "news feed", which contain a space, but not "app2". With a
    // filter set, a state without targets reports noMatches instead of the invitation.
    const std::vector<Case> cases = {
        {"nothing configured", SharedState{}, "", {}, RulesListRows::Empty::invitation, true},
        {"no filter", some, "", {1, 2, 3}, RulesListRows::Empty::none, true},
        {"lower case finds a capitalised name",
         some,
         "videos",
         {1},
         RulesListRows::Empty::none,
         false},
        {"a nickname hides the identifier",
         some,
         "app1",
         {},
         RulesListRows::Empty::noMatches,
         false},
        {"an identifier without a nickname", some, "app2", {2}, RulesListRows::Empty::none, false},
        {"blanks are not empty", some, " ", {1, 3}, RulesListRows::Empty::none, false},
        {"no match without targets",
         SharedState{},
         "x",
         {},
         RulesListRows::Empty::noMatches,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto content = contentOf(c.state, c.filter);
        std::vector<int> listed;
        for (const auto& section : content.sections) {
            for (const auto& row : section.rows) {
                // The last byte of the id gives back the number that the test target was made
                // with.
                listed.push_back(int(row.id.bytes()[15]));
            }
        }
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(content.empty, c.empty);
        EXPECT_EQ(content.foot, c.foot);
    }
}

TEST(RulesListRows, AnchorMenuByListAndScope) {
    Target target = app(1, rule(60));
    // Gives the target a second kind, so that a listed further kind can be told apart from a
    // listed own kind.
    target.also = std::vector{TargetKind::host("example.com")};
    using Action = RulesListRows::MenuAction;
    using Scope = AnchorProfile::Scope;
    struct Case {
        const char* name;
        Scope scope;
        std::vector<TargetKind> kinds;
        bool anchored;
        // Without a value the hold has no end.
        std::optional<Date> until;
        // Without a value the row gets no menu item, which is expected as long as the Anchor
        // holds.
        std::optional<RulesListRows::MenuItem> item;
    };
    const TargetKind own = TargetKind::macApp("app1");
    const TargetKind further = TargetKind::host("example.com");
    // Only the own kind decides between adding and taking off: with just example.com listed, the
    // item still offers to add. The scope changes the wording, not the action. In the last case
    // anchored is still true, but until lies 60 seconds before now, so the Anchor no longer counts
    // as holding and the item is back.
    const std::vector<Case> cases = {
        {"listed, chosen",
         Scope::chosen,
         {own},
         false,
         std::nullopt,
         RulesListRows::MenuItem{"Take it off the anchor", Action::takeOff}},
        {"listed, everything except",
         Scope::everythingExcept,
         {own},
         false,
         std::nullopt,
         RulesListRows::MenuItem{"Stop letting it through", Action::takeOff}},
        {"only a further kind listed",
         Scope::chosen,
         {further},
         false,
         std::nullopt,
         RulesListRows::MenuItem{"Also hold it in the Anchor", Action::addToAnchor}},
        {"not listed, everything except",
         Scope::everythingExcept,
         {},
         false,
         std::nullopt,
         RulesListRows::MenuItem{"Let it through while anchored", Action::addToAnchor}},
        {"holding without an end", Scope::chosen, {own}, true, std::nullopt, std::nullopt},
        {"holding until later", Scope::chosen, {}, true, monday.adding(60), std::nullopt},
        {"a timed Anchor past its end",
         Scope::chosen,
         {own},
         true,
         monday.adding(-60),
         RulesListRows::MenuItem{"Take it off the anchor", Action::takeOff}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnchorProfile anchor;
        anchor.scope = c.scope;
        anchor.kinds = c.kinds;
        anchor.isAnchored = c.anchored;
        anchor.until = c.until;
        EXPECT_EQ(RulesListRows::anchorMenu(anchor, target, monday), c.item);
    }
}

TEST(RulesListRows, TakingOffRemovesEveryEqualEntryOnly) {
    // The own kind appears twice, and a host has the same text, "app1". Both application entries
    // must go, the host must stay because its type differs, and the remaining entries keep their
    // order.
    const std::vector<TargetKind> kinds = {TargetKind::macApp("app1"),
                                           TargetKind::host("example.com"),
                                           TargetKind::macApp("app1"), TargetKind::host("app1")};
    EXPECT_EQ(RulesListRows::kindsWithout(kinds, TargetKind::macApp("app1")),
              (std::vector<TargetKind>{TargetKind::host("example.com"), TargetKind::host("app1")}));
}

}  // namespace ruleslistrowstest
}  // namespace
}  // namespace kestrova::app
