// What the Anchor pane computes: what fills it, the state card and footnote, the
// guide's steps and action, and the settings rows.
#include <gtest/gtest.h>

#include "AnchorTestValues.h"
#include "app/views/anchor/AnchorPaneRows.h"
#include "foundation/Calendar.h"
#include "core/model/Config.h"

namespace kestrova::app {
namespace {
namespace anchorpanerowstest {

using Scope = AnchorProfile::Scope;
using Tint = AnchorPaneRows::Tint;
using AnchorPaneRows::Body;
using AnchorPaneRows::GuideAction;
using AnchorPaneRows::Screen;

using testing::anchor;
using testing::at;
// Compares the Anchor pane's computed texts, tints and actions with tables of expected values,
// without building a widget. Profiles, guides and link states go in as plain data, together with
// one fixed calendar and one fixed moment, so that words such as "yesterday" or "since 9:30" come
// out the same on any day and in any time zone. Most tables hold one row per state, and each row
// names itself in the failure message.
const Calendar& calendar = testing::newYork();
// Monday 14 December at 10:00, the "today" against which the dates in the tables below are read.
const Date now = testing::monday10();

// Times are minutes after midnight, so 420 is 7:00 and 1020 is 17:00. Without a lift the Anchor
// holds until the tag is scanned.
AnchorSchedule schedule(std::int64_t minute, Weekdays days,
                        std::optional<std::int64_t> lift = std::nullopt) {
    // The id is random because no summary may depend on it.
    return AnchorSchedule{Uuid::random(), minute, days, lift};
}

TEST(AnchorPaneScreen, RawValuesRoundTripAndOthersAreNone) {
    for (Screen screen : {Screen::schedule, Screen::scope, Screen::phone}) {
        EXPECT_EQ(AnchorPaneRows::screen(AnchorPaneRows::rawValue(screen)), screen);
    }
    // The match is exact: an empty text, a capital and a trailing space are each turned down
    // instead of being corrected.
    for (const char* other : {"", "Schedule", "devices", "schedule "}) {
        EXPECT_EQ(AnchorPaneRows::screen(other), std::nullopt) << other;
    }
}

TEST(AnchorPaneStateCard, EveryStateHasItsEyebrowLineAndButton) {
    struct Case {
        const char* name;
        AnchorProfile anchor;
        bool cloud;
        AnchorPaneRows::StateCard card;
    };
    const Date dropped = at(12, 14, 9, 30);
    // The last flag is the button, present in the free states and absent while holding. The sync
    // folder changes the line of a free Anchor only; a holding one says the same with the folder
    // unreachable. A lift time equal to now already counts as reached, so that card reads Free.
    const Case cases[] = {
        {"free and ready", anchor(Scope::chosen, 3), true,
         {false, "Free", Tint::moss, "3 items · ready", true}},
        {"free, one item", anchor(Scope::chosen, 1), true,
         {false, "Free", Tint::moss, "1 item · ready", true}},
        {"free, sync folder unreachable", anchor(Scope::chosen, 3), false,
         {false, "Free", Tint::moss, "3 items · sync folder unreachable", true}},
        {"everything", anchor(Scope::everythingExcept, 0), true,
         {false, "Free", Tint::moss, "Everything · ready", true}},
        {"everything except", anchor(Scope::everythingExcept, 2), true,
         {false, "Free", Tint::moss, "Everything except 2 · ready", true}},
        {"holding since this morning", anchor(Scope::chosen, 3, true, dropped), true,
         {true, "Anchored", Tint::ember, "3 items since 9:30\u202FAM", false}},
        {"holding with a lift today", anchor(Scope::chosen, 3, true, dropped, at(12, 14, 17, 0)),
         true,
         {true, "Anchored", Tint::ember, "3 items since 9:30\u202FAM · lifts 5:00\u202FPM", false}},
        // A holding Anchor whose moment is unknown still says it holds.
        {"holding, moment unknown", anchor(Scope::chosen, 3, true), false,
         {true, "Anchored", Tint::ember, "3 items", false}},
        {"holding, moment unknown, with a lift",
         anchor(Scope::chosen, 3, true, std::nullopt, at(12, 14, 17, 0)), true,
         {true, "Anchored", Tint::ember, "3 items · lifts 5:00\u202FPM", false}},
        {"lift time reached", anchor(Scope::chosen, 3, true, dropped, now), true,
         {false, "Free", Tint::moss, "3 items · ready", true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnchorPaneRows::stateCard(c.anchor, now, c.cloud, calendar), c.card) << c.name;
    }
}

TEST(AnchorPaneStateLine, SinceAndLiftsNameTheDayWhenItIsNotToday) {
    struct Case {
        const char* name;
        std::optional<Date> since;
        std::optional<Date> until;
        std::string line;
    };
    // The neighbouring days have words of their own. Farther off, a weekday is used up to six days
    // away: the 10th and the 17th are four days back and three ahead, both "Thursday". At seven
    // days, the 7th and the 21st, the weekday would be today's own, so the date is given.
    const Case cases[] = {
        {"yesterday to tomorrow", at(12, 13, 21, 0), at(12, 15, 7, 0),
         "2 items since yesterday at 9:00\u202FPM · lifts tomorrow at 7:00\u202FAM"},
        {"within the week", at(12, 10, 8, 15), at(12, 17, 17, 0),
         "2 items since Thursday at 8:15\u202FAM · lifts Thursday at 5:00\u202FPM"},
        {"a week or more away", at(12, 7, 8, 15), at(12, 21, 17, 0),
         "2 items since Dec 7 at 8:15\u202FAM · lifts Dec 21 at 5:00\u202FPM"},
        {"today, just after midnight", at(12, 14, 0, 5), std::nullopt,
         "2 items since 12:05\u202FAM"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnchorPaneRows::stateLine(anchor(Scope::chosen, 2, true, c.since, c.until), now,
                                            true, calendar),
                  c.line)
            << c.name;
    }
}

// Holding is looked at before the scope. The first two calls have the same scope and differ only
// in holding, yet the first speaks of the tag and the second of what would be blocked.
TEST(AnchorPaneFootnote, HoldingThenScope) {
    EXPECT_EQ(AnchorPaneRows::listFootnote(anchor(Scope::everythingExcept, 0, true), now),
              "Scan the paired tag in Kestrova on your iPhone to release it, there and here. The "
              "list cannot change until then.");
    EXPECT_EQ(AnchorPaneRows::listFootnote(anchor(Scope::everythingExcept, 0), now),
              "Everything not listed here is blocked while anchored: apps are quit, and sites go "
              "to the shield page. The desktop, the file manager and system settings are never "
              "blocked.");
    EXPECT_EQ(AnchorPaneRows::listFootnote(anchor(Scope::chosen, 2), now),
              "Anything here is blocked while anchored. Windows and budgets still apply the rest "
              "of the time.");
}

// The guide's steps and done marks, and what fills the pane.
TEST(AnchorPaneGuide, StepsBodyAndAction) {
    struct Case {
        const char* name;
        AnchorProfile anchor;
        bool hasKey;
        bool finished;
        std::vector<bool> done;
        Body body;
        GuideAction action;
    };
    // The three marks stand for the key, something chosen, and the guide finished. An empty
    // "everything except" list counts as chosen because it blocks everything, while an empty
    // chosen list blocks nothing and leaves that step open.
    const Case cases[] = {
        {"new user", anchor(Scope::chosen, 0), false, false, {false, false, false}, Body::guide,
         GuideAction::checkAgain},
        // The key lost again brings the guide back with the first step live.
        {"no key, rest done", anchor(Scope::chosen, 2), false, true, {false, true, true},
         Body::guide, GuideAction::checkAgain},
        {"key, nothing chosen", anchor(Scope::chosen, 0), true, false, {true, false, false},
         Body::guide, GuideAction::chooseApps},
        {"everything except nothing counts as chosen", anchor(Scope::everythingExcept, 0), true,
         false, {true, true, false}, Body::guide, GuideAction::drop},
        {"all done", anchor(Scope::chosen, 2), true, true, {true, true, true}, Body::setUp,
         GuideAction::none},
    };
    for (const Case& c : cases) {
        Config config;
        config.anchor = c.anchor;
        // The finished flag comes before the key here, the reverse of the order in the table. Both
        // are bool, so swapping them would compile.
        const HalfGuide guide = HalfGuide::macAnchor(config, c.finished, c.hasKey);
        ASSERT_EQ(guide.steps.size(), 3u) << c.name;
        std::vector<bool> done;
        std::optional<std::size_t> live;
        for (std::size_t i = 0; i < guide.steps.size(); ++i) {
            done.push_back(guide.steps[i].isDone);
            // The live step is the first one not done. Marks of true, false, false make it step 1,
            // which asks to choose apps; with all three done there is no live step and no action.
            if (!live && !guide.steps[i].isDone) {
                live = i;
            }
        }
        EXPECT_EQ(done, c.done) << c.name;
        EXPECT_EQ(AnchorPaneRows::body(std::nullopt, guide), c.body) << c.name;
        EXPECT_EQ(AnchorPaneRows::guideAction(live), c.action) << c.name;
        // An open sub-screen stays, whatever the guide says.
        EXPECT_EQ(AnchorPaneRows::body(Screen::scope, guide), Body::subScreen) << c.name;
    }
    // An index one past the last step gives no action, the same as having no live step.
    EXPECT_EQ(AnchorPaneRows::guideAction(std::size_t(3)), GuideAction::none);
}

TEST(AnchorPaneGuide, CautionAndDetailFollowTheSyncFolder) {
    EXPECT_EQ(AnchorPaneRows::guideCaution(true), std::nullopt);
    // The opening words are enough here; the rest of the sentence may change without breaking the
    // test.
    const auto caution = AnchorPaneRows::guideCaution(false);
    ASSERT_TRUE(caution);
    EXPECT_TRUE(caution->starts_with("Kestrova cannot reach the sync folder")) << *caution;
    EXPECT_EQ(AnchorPaneRows::linkDetailTint(true), Tint::muted);
    EXPECT_EQ(AnchorPaneRows::linkDetailTint(false), Tint::ember);
}

TEST(AnchorPaneSettings, ScheduleSummaries) {
    struct Case {
        const char* name;
        std::vector<AnchorSchedule> schedules;
        std::string summary;
    };
    // A lift earlier than the drop is accepted: 1320 to 420 runs from 10:00 PM to 7:00 AM. Minute
    // 1440, the end of the day, reads as midnight. From two schedules on, only their number is
    // given.
    const Case cases[] = {
        {"none", {}, "No drop times"},
        {"weekdays until the tag", {schedule(420, Weekdays::workdays)},
         "7:00\u202FAM weekdays · until the tag"},
        {"every day with a lift", {schedule(420, Weekdays::everyDay, 1020)},
         "7:00\u202FAM every day · lifts 5:00\u202FPM"},
        {"weekends", {schedule(1320, Weekdays::weekend, 420)},
         "10:00\u202FPM weekends · lifts 7:00\u202FAM"},
        {"named days keep their capitals",
         {schedule(420, Weekdays{Weekdays::monday, Weekdays::wednesday})},
         "7:00\u202FAM Mon, Wed · until the tag"},
        {"lift at the end of the day", {schedule(1200, Weekdays::workdays, 1440)},
         "8:00\u202FPM weekdays · lifts midnight"},
        {"two", {schedule(420, Weekdays::workdays), schedule(1320, Weekdays::weekend)},
         "2 drop times"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnchorPaneRows::scheduleSummary(c.schedules, calendar), c.summary) << c.name;
    }
}

TEST(AnchorPaneSettings, DevicesRowFollowsTheLink) {
    // Each status is copied from the one before and goes one step further: unreachable by default,
    // then reachable, then enrolled, then with a shared record. A row thus differs from its
    // neighbour by what that step added.
    AnchorSync::LinkStatus offline;
    AnchorSync::LinkStatus off;
    off.cloudAvailable = true;
    AnchorSync::LinkStatus quiet = off;
    quiet.enrolled = true;
    AnchorSync::LinkStatus linked = quiet;
    linked.thisDevice = "DESK";
    // A record from another writer is what turns "Nothing shared yet" into "Linked"; enrolment
    // alone is not enough.
    linked.record = AnchorRecord{};
    linked.record->writer = "PHONE";
    struct Case {
        const char* name;
        AnchorSync::LinkStatus link;
        std::size_t devices;
        std::string summary;
        Tint dot;
    };
    // The first thing missing decides the text: the folder, then enrolment, then the record. The
    // number of devices shows only once the computer is enrolled, with "other" for one and
    // "others" for zero or two.
    const Case cases[] = {
        {"sync folder unreachable", offline, 0, "Not linked · sync folder unreachable",
         Tint::ember},
        {"not enrolled", off, 0, "Off the link · link this computer to be locked with your iPhone",
         Tint::amber},
        {"nothing shared yet", quiet, 0, "Nothing shared yet · 0 others", Tint::amber},
        {"one other", linked, 1, "Linked · 1 other", Tint::moss},
        {"two others", linked, 2, "Linked · 2 others", Tint::moss},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnchorPaneRows::phoneSummary(c.link, c.devices, calendar), c.summary) << c.name;
        EXPECT_EQ(AnchorPaneRows::phoneDot(c.link), c.dot) << c.name;
    }
}

TEST(AnchorPaneSettings, ThreeRowsInOrderEachOpeningItsScreen) {
    AnchorProfile profile = anchor(Scope::everythingExcept, 1);
    profile.schedules = {schedule(420, Weekdays::workdays), schedule(1320, Weekdays::weekend)};
    const auto rows = AnchorPaneRows::settingsRows(profile, AnchorSync::LinkStatus{}, 0, calendar);
    // Only the devices row carries a dot. The default link status means an unreachable folder,
    // hence the ember tint; the other two rows have none. The order is compared as well, since it
    // is the order on screen.
    const std::vector<AnchorPaneRows::SettingsRow> expected{
        {"Schedule", "2 drop times", std::nullopt, Screen::schedule},
        {"Scope", "Everything except a list", std::nullopt, Screen::scope},
        {"Devices", "Not linked · sync folder unreachable", Tint::ember, Screen::phone},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(AnchorPaneRows::scopeSummary(Scope::chosen), "Chosen apps");
}

}  // namespace anchorpanerowstest
}  // namespace
}  // namespace kestrova::app
