// Joining and ordering the windows being edited.
#include <gtest/gtest.h>

#include "app/views/editor/DraftWindow.h"
#include "core/foundation/Calendar.h"

namespace kestrova::app {
namespace {

std::vector<TimeWindow> windowsOf(const std::vector<DraftWindow>& drafts) {
    std::vector<TimeWindow> result;
    for (const DraftWindow& draft : drafts) {
        result.push_back(draft.window);
    }
    return result;
}

struct JoinCase {
    const char* name;
    std::vector<TimeWindow> drafts;
    std::vector<TimeWindow> joined;
};

TEST(DraftWindowTest, JoinsTouchingAndOverlappingDraftsOnIdenticalDays) {
    const Weekdays mon = Weekdays::monday;
    const Weekdays monTue = Weekdays::monday | Weekdays::tuesday;
    const std::vector<JoinCase> cases = {
        {"empty", {}, {}},
        {"touching", {{600, 660, mon}, {540, 600, mon}}, {{540, 660, mon}}},
        {"chain", {{540, 720, mon}, {600, 660, mon}, {690, 780, mon}}, {{540, 780, mon}}},
        {"different days",
         {{540, 600, mon}, {570, 660, monTue}},
         {{540, 600, mon}, {570, 660, monTue}}},
        {"overnight stays apart",
         {{1320, 120, mon}, {1380, 1410, mon}},
         {{1320, 120, mon}, {1380, 1410, mon}}},
    };
    for (const JoinCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(windowsOf(DraftWindow::joined(DraftWindow::make(c.drafts))), c.joined);
    }
}

TEST(DraftWindowTest, TheEarlierDraftKeepsItsIdentity) {
    const auto drafts = DraftWindow::make(std::vector<TimeWindow>{
        {600, 660, Weekdays::monday}, {540, 720, Weekdays::monday}, {540, 720, Weekdays::monday}});
    const auto joined = DraftWindow::joined(drafts);
    ASSERT_EQ(joined.size(), 1U);
    EXPECT_EQ(joined[0].id, drafts[1].id);
}

TEST(DraftWindowTest, SortsInTheCalendarsWeek) {
    const auto drafts = DraftWindow::make(std::vector<TimeWindow>{{540, 600, Weekdays::tuesday},
                                                                  {540, 600, Weekdays::workdays},
                                                                  {540, 600, Weekdays::sunday},
                                                                  {540, 600, Weekdays::everyDay},
                                                                  {540, 600, Weekdays::sunday}});
    const auto monday = DraftWindow::sorted(drafts, Calendar("UTC", "en_GB"));
    EXPECT_EQ(windowsOf(monday), (std::vector<TimeWindow>{{540, 600, Weekdays::everyDay},
                                                          {540, 600, Weekdays::workdays},
                                                          {540, 600, Weekdays::tuesday},
                                                          {540, 600, Weekdays::sunday},
                                                          {540, 600, Weekdays::sunday}}));
    EXPECT_EQ(monday[3].id, drafts[2].id);  // identical windows keep their order
    const auto sunday = DraftWindow::sorted(drafts, Calendar("UTC", "en_US"));
    EXPECT_EQ(sunday[0].window.days, Weekdays::everyDay);
    EXPECT_EQ(sunday[1].window.days, Weekdays::sunday);
}

}  // namespace
}  // namespace kestrova::app
