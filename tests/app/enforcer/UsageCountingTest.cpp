#include <functional>

#include "EnforcerFixture.h"
#include "core/policy/NotificationPreferences.h"

namespace kestrova::app::testing {
namespace {
namespace usagecountingtest {

// Windows are given in minutes after midnight, so 1440 is the end of the day.
const TimeWindow allDay{0, 1440, Weekdays::everyDay};

// Each case lets one second pass and compares the whole ledger, so a second credited to a wrong
// target fails as surely as a missing one. The limit of 120 s without input is inclusive, and an
// unknown idle time counts as absent.
TEST_F(EnforcerTest, SecondsGoOnlyToTheFrontTargetWhileTheUserIsThere) {
    Target withSites = site(3, "example.org", rule({allDay}));
    withSites.also = std::vector{TargetKind::host("video.example.com")};
    Target firefox = app(5, rule({allDay}));
    firefox.kind = TargetKind::macApp("org.mozilla.firefox");
    SharedState spent;
    spent.config.targets = {app(1, rule({allDay}, 10))};

    struct Case {
        const char* name;
        std::vector<Target> targets;
        std::optional<std::string> front;
        std::optional<std::string> address;
        std::optional<double> idle;
        std::map<Uuid, double> expected;
        // A non-empty text marks uuid(1) as spent; the text itself is not looked at.
        std::string exhausted = "";  // a target already spent today
    };
    // For eu.news.example.com both example.com and news.example.com match, and the longer one
    // alone gets the second. The window from 0 to 15 ends at 00:15, so at 10:00 that target is
    // closed and gains nothing.
    const Case cases[] = {
        {"the front application's target", {app(1, rule({allDay})), app(2, rule({allDay}))},
         "app2", std::nullopt, 0.0, {{uuid(2), 1}}},
        {"a target without a rule counts nothing", {app(1, std::nullopt)}, "app1", std::nullopt,
         0.0, {}},
        {"nothing in front", {app(1, rule({allDay}))}, std::nullopt, std::nullopt, 0.0, {}},
        {"idle for 121 s", {app(1, rule({allDay}))}, "app1", std::nullopt, 121.0, {}},
        {"idle for exactly 120 s still counts", {app(1, rule({allDay}))}, "app1", std::nullopt,
         120.0, {{uuid(1), 1}}},
        {"idle time unknown", {app(1, rule({allDay}))}, "app1", std::nullopt, std::nullopt, {}},
        {"a browser in front while no target is a website",
         {firefox},
         "org.mozilla.firefox",
         "https://example.org/",
         0.0,
         {}},
        {"a browser on a host of a target's further kinds",
         {firefox, withSites},
         "org.mozilla.firefox",
         "https://www.video.example.com/watch?v=1",
         0.0,
         {{uuid(3), 1}}},
        {"the longer of two matching hosts",
         {site(6, "example.com", rule({allDay})), site(7, "news.example.com", rule({allDay}))},
         "org.mozilla.firefox",
         "https://eu.news.example.com/today",
         0.0,
         {{uuid(7), 1}}},
        {"a browser whose address was not read", {withSites}, "org.mozilla.firefox",
         std::nullopt, 0.0, {}},
        {"a closed target", {app(1, rule({{0, 15, Weekdays::everyDay}}))}, "app1", std::nullopt,
         0.0, {}},
        {"an exhausted target", {app(1, rule({allDay}, 10))}, "app1", std::nullopt, 0.0, {},
         "app1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ledger outlives the enforcer in the defaults. Without this, a case would start from
        // the seconds its predecessor saved.
        defaults.remove(UsageLedger::storeKey);
        SharedState state;
        state.config.targets = c.targets;
        if (!c.exhausted.empty())
            state.runtime.exhausted[uuid(1).text()] = "2026-12-14";
        make(state);
        workspace.setFront(c.front ? std::optional(running(*c.front)) : std::nullopt);
        browser.address = c.address;
        idle.setIdleSeconds(c.idle);
        // This tick counts nothing itself: the expected total after it and a pass of one second is
        // exactly 1.
        enforcer->tick();
        pass(1);
        EXPECT_EQ(enforcer->ledger().seconds, c.expected);
    }
}

// The redirect step blocks these forms of a host; the seconds on them count the same.
TEST_F(EnforcerTest, AFrontTabCountsForItsHostInEveryFormTheRedirectReads) {
    struct Case {
        const char* address;
        // The number handed to uuid(), or none when the ledger has to stay empty.
        std::optional<int> target;
    };
    const Case cases[] = {
        {"https://news.example.com/", 7},
        {"https://News.Example.COM/today", 7},
        {"https://news.example.com./", 7},
        {"HTTPS://NEWS.EXAMPLE.COM.:443/x", 7},
        {"https://eu.news.example.com./", 7},
        {"https://www.example.com/", 6},
        {"https://WWW.Example.Com./", 6},
        {"https://example.com./", 6},
        {"https://www.news.example.com./", 7},
        // One trailing dot only, as the redirect step reads it; a look-alike is another host.
        {"https://example.com../", std::nullopt},
        {"https://wwwexample.com/", std::nullopt},
        {"https://example.com.evil.example/", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        defaults.remove(UsageLedger::storeKey);
        SharedState state;
        state.config.targets = {site(6, "example.com", rule({allDay})),
                                site(7, "news.example.com", rule({allDay}))};
        make(state);
        front("org.mozilla.firefox");
        browser.address = c.address;
        idle.setIdleSeconds(0.0);
        enforcer->tick();
        pass(1);
        std::map<Uuid, double> expected;
        if (c.target)
            expected[uuid(*c.target)] = 1;
        EXPECT_EQ(enforcer->ledger().seconds, expected);
    }
}

TEST_F(EnforcerTest, BrowsersAreAskedOnlyWhileSomeTargetIsAWebsite) {
    SharedState state;
    // The sole target is an application, so a browser's address could not change what is counted.
    state.config.targets = {app(1, rule({allDay}))};
    make(state);
    front("org.mozilla.firefox");
    enforcer->tick();
    pass(1);
    EXPECT_EQ(browser.addressReads, 0);
}

struct BudgetCase {
    const char* name;
    Rule rule;
    double usedBefore;  // seconds in today's ledger at launch
    // Time counted per pass is capped at 5 s, so longer stretches have to be split into several
    // passes.
    double seconds;     // counted afterwards, at most 5 a pass
    std::vector<std::string> notices;
    bool warned;
    bool spent;
};

TEST_F(EnforcerTest, BudgetNoticesComeOnceEach) {
    const std::string id = uuid(1).text();
    Rule weekdays = rule({allDay}, 60);
    // The list starts with Sunday, which puts Monday at index 1. Ten minutes are 600 s, so the
    // warning is due at 300 s, and 290 + 12 = 302 crosses it.
    weekdays.budgetByWeekday = std::vector<std::int64_t>{60, 10, 60, 60, 60, 60, 60};  // Monday 10
    Rule sixEntries = rule({allDay}, 60);
    // A list without exactly seven entries is ignored in favour of the daily 60 minutes. The same
    // 302 s then stay far below the warning point of 3300 s.
    sixEntries.budgetByWeekday = std::vector<std::int64_t>{60, 10, 60, 60, 60, 60};
    // The warning comes 300 s before the budget ends. For 60 minutes that is 3300 s: starting at
    // 3297, two seconds reach 3299 and stay silent, five reach 3302 and warn. A budget of 5
    // minutes would warn at zero, so it has no warning at all. With 1440 minutes the total reaches
    // 86110 s, past where a real budget would warn at 86100, yet nothing is posted.
    const BudgetCase cases[] = {
        {"60 minutes: nothing before 55", rule({allDay}, 60), 55 * 60 - 3, 2, {}, false, false},
        {"60 minutes: warned at 55", rule({allDay}, 60), 55 * 60 - 3, 5, {"warning-" + id}, true,
         false},
        {"60 minutes: spent at 60 after one warning",
         rule({allDay}, 60),
         55 * 60 - 1,
         301,
         {"warning-" + id, "exhausted-" + id},
         true,
         true},
        {"5 minutes: no warning, spent at 300 s", rule({allDay}, 5), 290, 12, {"exhausted-" + id},
         false, true},
        {"6 minutes: warned after 60 s", rule({allDay}, 6), 58, 3, {"warning-" + id}, true, false},
        {"seven budgets: Monday's entry", weekdays, 290, 12, {"warning-" + id}, true, false},
        {"six budgets: the daily budget", sixEntries, 290, 12, {}, false, false},
        {"1440 minutes is no budget", rule({allDay}, 1440), 86400 - 310, 20, {}, false, false},
    };
    for (const BudgetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Saved before make(), so that the new enforcer picks up the seconds already used.
        UsageLedger{"2026-12-14", {{uuid(1), c.usedBefore}}}.save(defaults);
        SharedState state;
        state.config.targets = {app(1, c.rule)};
        make(state);
        front("app1");
        enforcer->tick();
        // Notices from earlier cases and from the first tick are left out of the comparison by
        // remembering how many there were.
        const std::size_t before = notifications.delivered().size();
        // 12 s become passes of 5, 5 and 2; 301 s become sixty passes of 5 and one of 1.
        for (double left = c.seconds; left > 0; left -= 5)
            pass(std::min(left, 5.0));
        std::vector<std::string> posted = noticeIds();
        posted.erase(posted.begin(), posted.begin() + std::ptrdiff_t(before));
        EXPECT_EQ(posted, c.notices);

        const RuntimeState runtime = stored().runtime;
        // The same facts are kept twice: as marks that hold back a repeated notice, and in the
        // day's record for the target. Both have to agree with the case.
        EXPECT_EQ(runtime.warned.contains(id), c.warned);
        EXPECT_EQ(runtime.warnedAt.contains(id), c.warned);
        EXPECT_EQ(runtime.isExhausted(uuid(1), "2026-12-14"), c.spent);
        // A quiet case may leave no record for the day or the target; the untouched default then
        // stands for "neither warned nor spent".
        TargetDay record;
        if (const auto day = runtime.days.find("2026-12-14"); day != runtime.days.end()) {
            if (const auto found = day->second.targets.find(id); found != day->second.targets.end())
                record = found->second;
        }
        EXPECT_EQ(record.warned, c.warned);
        EXPECT_EQ(record.spent, c.spent);
    }
}

// The window runs from 9:00 to 17:00 and the budget is 300 s, of which 298 are used. At 10:00 the
// target is open until the next two seconds spend the rest.
TEST_F(EnforcerTest, SpentBudgetBlocksInTheSamePassAndSaysWhenItOpens) {
    Target target = app(1, rule({{540, 1020, Weekdays::everyDay}}, 5));
    target.also = std::vector{TargetKind::host("app1.example")};
    SharedState state;
    state.config.targets = {target};
    UsageLedger{"2026-12-14", {{uuid(1), 298}}}.save(defaults);
    make(state);
    front("app1");
    enforcer->tick();
    EXPECT_TRUE(apps.decisions.back().blockedApps.empty());

    // The pass that counts the last seconds also decides anew, so the block does not wait for
    // another pass. The application and browser steps receive the application, and the filter
    // receives the host from the target's further kinds.
    pass(2);
    EXPECT_EQ(apps.decisions.back().blockedApps, TextSet{"app1"});
    EXPECT_EQ(browser.decisions.back().blockedApps, TextSet{"app1"});
    EXPECT_EQ(filter.syncs.back().hosts, TextSet{"app1.example"});
    EXPECT_EQ(enforcer->lastDecision().blockedApps, TextSet{"app1"});
    EXPECT_EQ(logged("budget spent: App 1"), 1);
    ASSERT_EQ(notifications.delivered().size(), 1U);
    const NotificationRequest notice = notifications.delivered()[0];
    EXPECT_EQ(notice.identifier, "exhausted-" + uuid(1).text());
    EXPECT_EQ(notice.title, "Time's up");
    // The window is still open today, but the budget is gone, so the next opening is tomorrow's
    // window start.
    EXPECT_EQ(notice.body, "You used your 5 min for App 1. Opens tomorrow at 9:00\u202FAM.");
    EXPECT_EQ(notice.categoryIdentifier, NotificationKinds::momentCategoryIdentifier());
}

TEST_F(EnforcerTest, WarningSaysFiveMinutes) {
    SharedState state;
    state.config.targets = {app(1, rule({allDay}, 30))};
    // The ledger stands at 1499 s. One more second makes 1500, which is 300 short of the 1800 s
    // budget.
    UsageLedger{"2026-12-14", {{uuid(1), 25 * 60 - 1}}}.save(defaults);
    make(state);
    front("app1");
    enforcer->tick();
    pass(1);
    ASSERT_EQ(notifications.delivered().size(), 1U);
    const NotificationRequest notice = notifications.delivered()[0];
    EXPECT_EQ(notice.identifier, "warning-" + uuid(1).text());
    EXPECT_EQ(notice.title, "5 minutes left");
    EXPECT_EQ(notice.body, "App 1 has 5 minutes of budget left today.");
    EXPECT_EQ(logged("5 minutes of budget left: App 1"), 1);
}

TEST_F(EnforcerTest, MutedWarningIsMarkedButNeverPosted) {
    NotificationPreferences::set(defaults, NotificationKind::budgetWarning, false);
    SharedState state;
    state.config.targets = {app(1, rule({allDay}, 30))};
    UsageLedger{"2026-12-14", {{uuid(1), 25 * 60 - 1}}}.save(defaults);
    make(state);
    front("app1");
    enforcer->tick();
    pass(1);
    // Switching the notice back on does not bring it up late: the first pass has already set the
    // mark, and the mark alone decides whether the warning is still due.
    NotificationPreferences::set(defaults, NotificationKind::budgetWarning, true);
    pass(1);
    EXPECT_TRUE(notifications.delivered().empty());
    EXPECT_TRUE(stored().runtime.warned.contains(uuid(1).text()));
    EXPECT_TRUE(stored().runtime.days.at("2026-12-14").targets.at(uuid(1).text()).warned);
    // Muting silences the notification but not the log.
    EXPECT_EQ(logged("5 minutes of budget left: App 1"), 1);
}

TEST_F(EnforcerTest, WindowClosingNoticeComesOncePerWindowEnd) {
    // 09:00 to 10:05, and 18:00 to midnight; the clock starts at 10:00.
    SharedState state;
    state.config.targets = {
        app(1, rule({{540, 605, Weekdays::everyDay}, {1080, 1440, Weekdays::everyDay}}))};
    make(state);
    const std::string id = uuid(1).text();

    // At 10:00 the end at 605 minutes, 10:05, is exactly five minutes away, so this first tick
    // already posts. The next two looks fall within the same five minutes and must not post again.
    enforcer->tick();
    pass(30);
    enforcer->tick("app event");
    // The identifier ends in the window's closing minute, which keeps two windows of one target
    // apart.
    ASSERT_EQ(noticeIds(), std::vector<std::string>{"closing-" + id + "-605"});
    const NotificationRequest first = notifications.delivered()[0];
    EXPECT_EQ(first.title, "5 minutes left");
    EXPECT_EQ(first.body, "App 1 closes at 10:05\u202FAM.");
    EXPECT_EQ(first.categoryIdentifier, NotificationKinds::momentCategoryIdentifier());

    // From 10:00:30 this leads to 23:55:00, five minutes before minute 1440.
    clock.advance(13 * 3600 + 55 * 60 - 30);  // 23:55
    enforcer->tick();
    pass(20);
    ASSERT_EQ(noticeIds().size(), 2U);
    EXPECT_EQ(noticeIds()[1], "closing-" + id + "-1440");
    EXPECT_EQ(notifications.delivered()[1].body, "App 1 closes at midnight.");

    // The jump passes over the next morning's 10:05 closing, so the evening window adds the one
    // new notice. Its identifier equals yesterday's, and it can be posted again because the marks
    // belong to a day.
    clock.advance(86400 - 20);  // 23:55 the next day: yesterday's marks are gone
    enforcer->tick();
    EXPECT_EQ(rollovers, 1);
    ASSERT_EQ(noticeIds().size(), 3U);
    EXPECT_EQ(noticeIds()[2], "closing-" + id + "-1440");
}

TEST_F(EnforcerTest, MutedWindowNoticeIsNotPosted) {
    NotificationPreferences::set(defaults, NotificationKind::windowClosing, false);
    SharedState state;
    // The notice would be due at the very first tick, at 10:00.
    state.config.targets = {app(1, rule({{540, 605, Weekdays::everyDay}}))};
    make(state);
    enforcer->tick();
    EXPECT_TRUE(notifications.delivered().empty());
}

// Idle time grows no faster than time passes: while the last answer leaves the user
// short of the 120 s limit, the desktop is not asked again, and the seconds count the same.
TEST_F(EnforcerTest, TheDesktopIsAskedForIdleTimeOnlyOnceTheAnswerCanHaveChanged) {
    SharedState state;
    state.config.targets = {app(1, rule({allDay}))};
    make(state);
    front("app1");
    idle.setIdleSeconds(100.0);
    enforcer->tick();
    pass(1);  // asks: 100 s without input, 20 s short of the limit
    const int asked = idle.questions();
    idle.setIdleSeconds(119.0);
    // The last answer was 100 s, at second 1. These passes run up to second 20, when the user can
    // have been idle for 119 s at most, so the 19 seconds are counted without asking.
    for (int n = 0; n < 19; ++n)
        pass(1);
    EXPECT_EQ(idle.questions(), asked) << "19 s on, the user cannot have passed the limit";
    idle.setIdleSeconds(121.0);
    // Second 21 is 20 s after the answer, and 100 + 20 reaches the limit. The question is asked
    // again, 121 comes back, and this second is dropped.
    pass(1);
    EXPECT_EQ(idle.questions(), asked + 1) << "20 s on, they may have";
    pass(1);
    // One second from the pass that asked first plus the nineteen after it.
    EXPECT_EQ(enforcer->ledger().secondsFor(uuid(1)), 20) << "and idle seconds do not count";
    EXPECT_EQ(idle.questions(), asked + 2) << "an idle user may come back any second";
}

}  // namespace usagecountingtest
}  // namespace
}  // namespace kestrova::app::testing
