// The settings sheet's view-model: pages and titles, and each card's texts, switches,
// colours and enabling rules per model state.
#include <gtest/gtest.h>

#include "app/views/settings/SettingsRows.h"

namespace kestrova::app {
namespace {
namespace settingsrowstest {

namespace Rows = SettingsRows;
using Kind = WebFilterStatus::Kind;

// Checks the functions that turn settings state into the texts, tints, switches and actions of the
// cards. No model or widget is involved: the tests pass plain values in and compare plain values
// out, mostly through tables of cases. Where several conditions can hold at once, the tables
// include rows that set more than one, which fixes the order in which they are tested. Texts are
// compared whole, so a change of wording or punctuation has to be made here as well.
TEST(SettingsRows, LaterPagesStandOverEarlierOnesAndNameTheFrame) {
    struct Case {
        // The four flags stand, in order, for the log, diagnostics, devices and review pages.
        // Where a case sets two, the earlier flag wins: {false, false, true, true} shows devices,
        // not review.
        Rows::Navigation navigation;
        Rows::Page page;
        const char* title;
        // Worked out even while the log is closed. In these cases it follows the diagnostics flag
        // alone, so the log returns to the page it was opened over.
        const char* logBack;
    };
    const Case cases[] = {
        {{}, Rows::Page::cards, "Settings", "Settings"},
        {{false, false, false, true}, Rows::Page::review, "Restore from a file", "Settings"},
        {{false, false, true, true}, Rows::Page::devices, "Devices", "Settings"},
        {{false, true, false, false}, Rows::Page::diagnostics, "Diagnostics", "Diagnostics"},
        // The log opened on the diagnostics page goes back there.
        {{true, true, false, false}, Rows::Page::activityLog, "Activity log", "Diagnostics"},
        {{true, false, false, false}, Rows::Page::activityLog, "Activity log", "Settings"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rows::page(c.navigation), c.page) << c.title;
        EXPECT_EQ(Rows::title(Rows::page(c.navigation)), c.title);
        EXPECT_EQ(Rows::logBackTitle(c.navigation), c.logBack) << c.title;
    }
}

TEST(SettingsRows, StartCardChipsAndGuideRowFollowThePreferences) {
    // Choosing anchor lights the second chip: the chosen half does not move to the front.
    const auto halves = Rows::halfChips(Half::anchor);
    ASSERT_EQ(halves.size(), 2U);
    EXPECT_EQ(halves[0].title, "Rules");
    EXPECT_FALSE(halves[0].on);
    EXPECT_EQ(halves[1].title, "Anchor");
    EXPECT_TRUE(halves[1].on);
    // Both choices are tried to show that the titles keep their places and just the lit chip
    // changes. The order here is anchor first, unlike the half chips above.
    for (const Half adds : {Half::anchor, Half::rules}) {
        const auto chips = Rows::addChips(adds);
        ASSERT_EQ(chips.size(), 2U);
        EXPECT_EQ(chips[0].title, "To the anchor");
        EXPECT_EQ(chips[1].title, "A new rule");
        EXPECT_NE(chips[0].on, chips[1].on);  // exactly one is on
        EXPECT_EQ(chips[0].on, adds == Half::anchor);
    }

    struct Case {
        // The halves whose checklist is finished and can therefore be brought back. With none
        // finished there is nothing to restore, so the row is disabled and faint.
        HalfSet finished;
        const char* detail;
        bool enabled;
        Rows::Tint tint;
    };
    const Case cases[] = {
        {{}, "Both checklists are showing in the window.", false, Rows::Tint::faint},
        {{Half::anchor}, "Puts the three steps back on the Anchor half.", true, Rows::Tint::ember},
        {{Half::rules}, "Puts the three steps back on the Rules half.", true, Rows::Tint::ember},
        {{Half::rules, Half::anchor}, "Puts the three steps back on both halves.", true,
         Rows::Tint::ember},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rows::guideDetail(c.finished), c.detail);
        EXPECT_EQ(Rows::guideEnabled(c.finished), c.enabled) << c.detail;
        EXPECT_EQ(Rows::guideTint(c.finished), c.tint) << c.detail;
    }
}

TEST(SettingsRows, DelayStepsByDaysFromADayAndByHoursBelowWithinOneHourToSevenDays) {
    struct Case {
        std::int64_t hours, up, down;
        const char* shown;
    };
    // From 24 hours up a step is 24 hours, so 36 goes to 60 or 12. Results are held within 1 and
    // 168: 24 down would be 0 and becomes 1, and 156 up would be 180 and becomes 168. Below a day
    // the step is one hour, so 23 up meets the day exactly.
    const Case cases[] = {
        {24, 48, 1, "1 day"},     {1, 2, 1, "1 hour"},    {23, 24, 22, "23 hours"},
        {168, 168, 144, "7 days"}, {144, 168, 120, "6 days"}, {36, 60, 12, "36 hours"},
        {156, 168, 132, "156 hours"}, {12, 13, 11, "12 hours"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rows::stepUp(c.hours), c.up) << c.hours;
        EXPECT_EQ(Rows::stepDown(c.hours), c.down) << c.hours;
        // Whole days are shown in days and anything else in hours, so 156 stays "156 hours"
        // although it is more than six days.
        EXPECT_EQ(Rows::delayValue(c.hours), c.shown);
    }
    // The first argument is the chosen delay and the second the stored one. Equal values leave
    // nothing to save, while a lower choice can be saved even though it has to wait.
    EXPECT_FALSE(Rows::canSaveDelay(24, 24));
    EXPECT_TRUE(Rows::canSaveDelay(1, 24));
}

TEST(SettingsRows, DelayFootnoteSaysALoweredDelayWaitsOutTheLongestDelay) {
    EXPECT_EQ(Rows::delayFootnote,
              "Raising the delay applies immediately. Lowering it waits out the longest delay in "
              "play.");
}

TEST(SettingsRows, DevicesLineTakesTheFirstThatApplies) {
    struct Case {
        bool cloud, enrolled, key;
        std::size_t devices;
        const char* line;
    };
    // The checks run in the order cloud, enrolled, key, then the device count. The first row has
    // everything but the cloud and still reads as not linked, and counts given alongside a failed
    // check are ignored. In the count, 1 alone is singular; 0 takes the plural.
    const Case cases[] = {
        {false, true, true, 3, "Not linked \u00b7 the sync folder is unreachable."},
        {true, false, true, 3,
         "Off the link. Link this computer to be anchored with your iPhone and told what you add "
         "there."},
        {true, true, false, 2, "On the link, with no iPhone on it yet."},
        {true, true, true, 1, "On the link with 1 other."},
        {true, true, true, 0, "On the link with 0 others."},
        {true, true, true, 2, "On the link with 2 others."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rows::devicesDetail(c.cloud, c.enrolled, c.key, c.devices), c.line);
    }
}

TEST(SettingsRows, FilterCardPerStatusOffersRemoveWheneverTheServiceIsInstalled) {
    using Action = Rows::FilterAction;
    using Tint = Rows::Tint;
    struct Case {
        // The whole status is passed, not just its kind, because a denied or failed one also
        // carries details of its own.
        WebFilterStatus status;
        const char* value;
        Tint tint;
        Action action;
        // False for "On" alone: every other status in the table has something to explain below the
        // card.
        bool explains;
    };
    // The denied status appears with its flag both ways to show that the flag does not alter the
    // card. Install is offered when nothing is installed and again after a failure, as a way to
    // retry.
    const Case cases[] = {
        {WebFilterStatus::filterDenied("no", false), "Not allowed to filter", Tint::ember,
         Action::remove, true},
        {WebFilterStatus::filterDenied("no", true), "Not allowed to filter", Tint::ember,
         Action::remove, true},
        {WebFilterStatus::failed("broke"), "Failed", Tint::ember, Action::install, true},
        {WebFilterStatus::of(Kind::notInApplications), "Needs an installed copy", Tint::ember,
         Action::none, true},
        {WebFilterStatus::of(Kind::notInstalled), "Not installed", Tint::muted, Action::install,
         true},
        {WebFilterStatus::of(Kind::installing), "Installing\u2026", Tint::pending, Action::none,
         true},
        {WebFilterStatus::of(Kind::awaitingApproval), "Waiting for your password", Tint::pending,
         Action::remove, true},
        {WebFilterStatus::of(Kind::disabledInSettings), "Service switched off", Tint::ember,
         Action::remove, true},
        {WebFilterStatus::of(Kind::filterOff), "Installed, not filtering", Tint::ember,
         Action::remove, true},
        {WebFilterStatus::of(Kind::on), "On", Tint::moss, Action::remove, false},
        // Nobody to ask: nothing failed, and installing cannot help.
        {WebFilterStatus::of(Kind::unavailable), "Not available here", Tint::muted, Action::none,
         true},
    };
    for (const Case& c : cases) {
        const auto card = Rows::filterCard(c.status);
        EXPECT_EQ(card.value, c.value);
        EXPECT_EQ(card.tint, c.tint) << c.value;
        EXPECT_EQ(card.action, c.action) << c.value;
        EXPECT_EQ(card.explains, c.explains) << c.value;
    }
}

TEST(SettingsRows, BrowserRowsKeepTheListOrderAndOnlyARefusalStandsOut) {
    using Status = BrowserAccess::Status;
    const std::vector<BrowserAccess> access{
        {"brave-browser", "Brave", Status::allowed},
        {"chromium", "Chromium", Status::denied},
        {"firefox", "Firefox", Status::notAsked},
        {"vivaldi", "Vivaldi", Status::notRunning},
    };
    // A browser that was never asked or is not running has refused nothing, so it stays as muted
    // as an allowed one.
    const std::vector<Rows::BrowserRow> expected{
        {"brave-browser", "Brave", "Allowed", Rows::Tint::muted},
        {"chromium", "Chromium", "Refused", Rows::Tint::ember},
        {"firefox", "Firefox", "Not asked yet", Rows::Tint::muted},
        {"vivaldi", "Vivaldi", "Not running", Rows::Tint::muted},
    };
    EXPECT_EQ(Rows::browserRows(access), expected);
    EXPECT_TRUE(Rows::browserRows({}).empty());
}

TEST(SettingsRows, NotificationRowsListAllNineKindsWithTheDigestLast) {
    // The argument is the set of muted kinds, so a row is on when its kind is absent from it.
    const auto rows = Rows::notificationRows({NotificationKind::budgetSpent});
    // Stops the test before the fixed indexes below could reach past the end of a shorter list.
    ASSERT_EQ(rows.size(), 9U);
    EXPECT_EQ(rows.front().title, "Window opened");
    EXPECT_EQ(rows.front().explanation, "When an app or site becomes usable.");
    EXPECT_EQ(rows[2].title, "5 minutes left");
    EXPECT_EQ(rows[6].explanation,
              "An hour before a queued loosening lands \u2014 time to cancel it.");
    EXPECT_EQ(rows.back().kind, NotificationKind::weeklyDigest);
    EXPECT_EQ(rows.back().explanation, "Monday morning, the week just gone.");
    for (const auto& row : rows) {
        EXPECT_EQ(row.on, row.kind != NotificationKind::budgetSpent) << row.title;
    }
}

TEST(SettingsRows, DigestLineAndFootnoteSayWhenNothingWillArrive) {
    // The locale decides how the time is written. en_US gives a 12-hour time whose AM follows a
    // narrow no-break space, U+202F; an ordinary space in the expected text would not match.
    const Calendar calendar("America/New_York", "en_US");
    const std::string at = "The last seven days, as a notification on Monday at 9:00\u202fAM.";
    // Begins with a space because it is appended to a finished sentence.
    const std::string off = " Notifications are off, so nothing will arrive until they are allowed.";
    const std::string footnote =
        "Muting one blocks nothing and unblocks nothing, so it takes effect at once \u2014 there "
        "is no delay to wait out. This computer's own answers; your iPhone keeps its own.";
    const std::string footnoteOff =
        " Notifications are off for Kestrova, so none of them arrive until they are allowed.";
    struct Case {
        bool digestMuted;
        // An empty value means the answer is not known yet and is worded like a refusal, so the
        // sheet does not promise a notification it cannot vouch for.
        std::optional<bool> granted;
        std::string line;
        std::string note;
    };
    // The digest line looks at the mute first: once muted, it says nothing about permission, even
    // when notifications are off. The footnote depends on permission alone and so differs between
    // the last two rows.
    const Case cases[] = {
        {false, true, at, footnote},
        {false, false, at + off, footnote + footnoteOff},
        {false, std::nullopt, at + off, footnote + footnoteOff},  // not yet known
        {true, false, "The record stays at the foot of the sidebar.", footnote + footnoteOff},
        {true, true, "The record stays at the foot of the sidebar.", footnote},
    };
    for (const Case& c : cases) {
        NotificationKindSet muted;
        if (c.digestMuted) {
            muted.insert(NotificationKind::weeklyDigest);
        }
        EXPECT_EQ(Rows::digestLine(muted, c.granted, calendar), c.line);
        EXPECT_EQ(Rows::notificationsFootnote(c.granted), c.note);
    }
}

// What was not done comes first, then the system's reason, ending in one full stop.
TEST(SettingsRows, AFailedDownloadSaysTheSetupWasNotSavedAndWhy) {
    // A full stop is added just where the reason lacks one, so "The disk is full." does not end in
    // two. An empty reason leaves the first sentence alone, without a trailing space.
    const std::pair<std::string, std::string> cases[] = {
        {"No such file or directory", "Your setup was not saved. No such file or directory."},
        {"File name too long", "Your setup was not saved. File name too long."},
        {"The disk is full.", "Your setup was not saved. The disk is full."},
        {"", "Your setup was not saved."},
    };
    for (const auto& [reason, said] : cases) {
        EXPECT_EQ(Rows::setupNotSaved(reason), said) << reason;
    }
}

TEST(SettingsRows, DiagnosticsDotFollowsTheLevel) {
    EXPECT_EQ(Rows::dotTint(Diagnostics::Level::good), Rows::Tint::moss);
    EXPECT_EQ(Rows::dotTint(Diagnostics::Level::attention), Rows::Tint::amber);
    EXPECT_EQ(Rows::dotTint(Diagnostics::Level::problem), Rows::Tint::ember);
}

}  // namespace settingsrowstest
}  // namespace
}  // namespace kestrova::app
