/*
 * Checks the notifications planned for pending changes and the weekly digest, from their kinds and
 * wording to their ids and firing times. The Plan test draws on the pieces tested before it: the
 * fingerprint ends up in the digest's id, the next Monday at nine is its firing time, and a
 * sentence like those from describe forms the body of a warning or landing. Firing times are
 * worked out from now and then shifted by the drift.
 */
#include <gtest/gtest.h>

#include "PolicyFixtures.h"
#include "core/policy/NotificationKind.h"
#include "core/policy/PendingNotifications.h"

namespace kestrova {
namespace {
namespace pendingnotificationstest {

using namespace kestrova::testing;

const Calendar utc("UTC");

// The id has 100 + n in its last byte, which prints as hex: change(1) ends in 65, change(2) in 66
// and change(4) in 68. The third field is set one day, 86400 seconds, before the change takes
// effect.
PendingChange change(int n, PendingKind kind, Date effectiveAt) {
    return PendingChange{uuid(100 + n), std::move(kind), effectiveAt.adding(-86400), effectiveAt};
}

TEST(NotificationKind, RawValuesAndTitles) {
    struct Case {
        NotificationKind kind;
        const char* raw;
        const char* title;
        bool moment;
    };
    using K = NotificationKind;
    // The rows stand in the order of NotificationKinds::all, which the loop compares by index. A
    // new kind needs a row at its own place here.
    const std::vector<Case> cases{
        {K::windowOpened, "windowOpened", "Window opened", true},
        {K::windowClosing, "windowClosing", "Window closing", true},
        {K::budgetWarning, "budgetWarning", "5 minutes left", true},
        {K::budgetSpent, "budgetSpent", "Time's up", true},
        {K::anchorDropped, "anchorDropped", "Anchor dropped", false},
        {K::anchorLifted, "anchorLifted", "Anchor lifted", false},
        {K::looseningWarning, "looseningWarning", "Loosening lands in an hour", false},
        {K::looseningLanded, "looseningLanded", "Change landed", false},
        {K::weeklyDigest, "weeklyDigest", "Weekly digest", false},
    };
    // Has to stop the test when the sizes differ, since all[i] below could otherwise run past the
    // end.
    ASSERT_EQ(cases.size(), NotificationKinds::all.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(NotificationKinds::all[i], c.kind) << c.raw;
        EXPECT_EQ(NotificationKinds::rawValue(c.kind), c.raw);
        EXPECT_EQ(NotificationKinds::fromRawValue(c.raw), c.kind);
        EXPECT_EQ(NotificationKinds::title(c.kind), c.title);
        EXPECT_EQ(NotificationKinds::carriesMomentCategory(c.kind), c.moment) << c.raw;
    }
    // Raw values match by exact case, and a text that matches none gives nothing rather than a
    // default kind.
    EXPECT_EQ(NotificationKinds::fromRawValue("WeeklyDigest"), std::nullopt);
    const NotificationCategory moment = NotificationKinds::momentCategory();
    EXPECT_TRUE(moment.identifier.ends_with(".notification.moment"));
    ASSERT_EQ(moment.actions.size(), 1U);
    EXPECT_TRUE(moment.actions[0].identifier.ends_with(".notification.dropAnchor"));
    EXPECT_EQ(moment.actions[0].title, "Drop anchor");
}

// The fingerprint becomes part of the digest's id, so the same text must keep giving the same
// string, and these two texts that differ in one letter must not share one.
TEST(PendingNotifications, Fingerprint) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "33niihzj4ux45"},  // the offset basis alone
        {"abc", "3ij4032qvzk23"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(PendingNotifications::fingerprint(text), expected) << text;
    }
    EXPECT_NE(PendingNotifications::fingerprint("Last weekA"),
              PendingNotifications::fingerprint("Last weekB"));
}

TEST(PendingNotifications, NextDigestDate) {
    const Calendar berlin("Europe/Berlin");
    struct Case {
        const char* name;
        const Calendar* calendar;
        Date after;
        Date expected;
    };
    // The result is strictly after the given moment: at 09:00:00 on Monday 9 March the answer is
    // already 16 March. The Berlin row must land at 09:00 on the wall although clocks go forward
    // on 29 March, so just 166 hours pass from 10:00 on 23 March.
    const std::vector<Case> cases{
        {"Monday before nine", &utc, at(utc, 2026, 3, 9, 8, 59, 59), at(utc, 2026, 3, 9, 9, 0)},
        {"Monday at nine exactly", &utc, at(utc, 2026, 3, 9, 9, 0), at(utc, 2026, 3, 16, 9, 0)},
        {"Monday after nine", &utc, at(utc, 2026, 3, 9, 9, 0, 1), at(utc, 2026, 3, 16, 9, 0)},
        {"Sunday", &utc, at(utc, 2026, 3, 15, 23, 0), at(utc, 2026, 3, 16, 9, 0)},
        {"across a clock change", &berlin, at(berlin, 2026, 3, 23, 10, 0),
         at(berlin, 2026, 3, 30, 9, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PendingNotifications::nextDigestDate(c.after, *c.calendar), c.expected) << c.name;
    }
}

TEST(PendingNotifications, Describe) {
    Config config;
    config.targets = {app(1, std::nullopt, "Mail"), site(2, "news.example")};
    // The window falls on no weekday, so the rule never allows anything and reads as blocked
    // despite its hours and its full budget.
    const Rule blocked = rule({window(9_h, 17_h, Weekdays(0))});
    struct Case {
        const char* name;
        PendingKind kind;
        std::string expected;
    };
    // A target that is gone from the config still yields a sentence, with "An app" in place of a
    // name. Unlinking names the host if a host is split off, but says "its other half" for an app.
    const std::vector<Case> cases{
        {"a rule never allowed", PendingKind::setRule(uuid(1), blocked), "Mail: Blocked all day."},
        {"a target gone", PendingKind::removeTarget(uuid(9)), "An app will no longer be limited."},
        {"a removal", PendingKind::removeTarget(uuid(2)),
         "news.example will no longer be limited."},
        {"the delay", PendingKind::setDelay(48),
         "The delay before a loosening lands becomes 2 days."},
        {"a tier", PendingKind::setUtility(uuid(1), Utility::hazard),
         "Mail becomes hazard, so its loosenings will wait 4 days."},
        {"a host unlinked", PendingKind::unlink(uuid(1), TargetKind::host("mail.example")),
         "mail.example stops being blocked with Mail."},
        {"an app unlinked", PendingKind::unlink(uuid(2), TargetKind::macApp("news")),
         "its other half stops being blocked with news.example."},
    };
    for (const Case& c : cases) {
        const PendingChange pending = change(1, c.kind, Date{});
        EXPECT_EQ(PendingNotifications::describe(pending, config, utc), c.expected) << c.name;
    }
    // Just the frame of this sentence is compared: the target's name, the middle dot between the
    // parts and the full stop.
    const Rule allowed = rule({window(9_h, 17_h)}, 60);
    const std::string sentence = PendingNotifications::describe(
        change(1, PendingKind::setRule(uuid(1), allowed), Date{}), config, utc);
    EXPECT_TRUE(sentence.starts_with("Mail: ")) << sentence;
    EXPECT_NE(sentence.find(" \u00B7 "), std::string::npos) << sentence;
    EXPECT_TRUE(sentence.ends_with(".")) << sentence;
}

TEST(PendingNotifications, Plan) {
    const Date now = at(utc, 2026, 3, 10, 12, 0);  // a Tuesday
    SharedState state;
    state.config.targets = {app(1, std::nullopt, "Mail")};
    // Change 2 lands in exactly 3600 seconds, so its warning would fall on now and is left out;
    // change 1 lands in 7200 and gets both. Change 1 is stored first but comes after 2 and 4 in
    // the plan, as those land earlier.
    state.pending = {
        change(1, PendingKind::removeTarget(uuid(1)), now.adding(7200)),
        change(2, PendingKind::setDelay(48), now.adding(3600)),  // exactly an hour: no warning
        change(3, PendingKind::setDelay(12), now),               // due: nothing
        change(4, PendingKind::setDelay(36), now.adding(3600)),  // tie keeps stored order
    };
    // This day is still ahead of now but before Monday 16 March, when the digest fires. Its one
    // cancellation has to appear in the digest's text, and so in its id.
    state.runtime.days["2026-03-14"].cancelled = 1;
    const std::string base = "kestrova.pending.00000000-0000-0000-0000-0000000000";
    const std::string removed = "Mail will no longer be limited.";
    struct Case {
        const char* name;
        double drift;
        NotificationKindSet muted;
        std::vector<std::string> ids;
    };
    // The fingerprint covers the title directly followed by the body, so a digest with other
    // numbers should get another id.
    const std::string digestID =
        "kestrova.pending.digest." + PendingNotifications::fingerprint(
                                         "Last weekNo budget spent: 2 days in a row.\n"
                                         "Loosenings: 1 cancelled, 0 landed");
    // The digest leads the plan although it fires last. Muting goes by kind, not by change: with
    // warnings muted, change 1 still keeps its landing.
    const std::vector<Case> cases{
        {"everything",
         0,
         {},
         {digestID, base + "66.landed", base + "68.landed", base + "65.warning",
          base + "65.landed"}},
        {"warnings muted",
         900,
         {NotificationKind::looseningWarning},
         {digestID, base + "66.landed", base + "68.landed", base + "65.landed"}},
        {"digest and landed muted",
         0,
         {NotificationKind::weeklyDigest, NotificationKind::looseningLanded},
         {base + "65.warning"}},
    };
    for (const Case& c : cases) {
        const auto planned = PendingNotifications::plan(state, now, c.drift, c.muted, utc);
        std::vector<std::string> ids;
        for (const auto& each : planned)
            ids.push_back(each.id);
        EXPECT_EQ(ids, c.ids) << c.name;
        for (const auto& each : planned) {
            // The expected time before the drift: the landing of change 1 by default, then the
            // exceptions. A drift of 900 moves each of them 15 minutes later and leaves the ids as
            // they are.
            Date trusted = now.adding(7200);
            if (each.kind == NotificationKind::weeklyDigest)
                trusted = at(utc, 2026, 3, 16, 9, 0);
            if (each.kind == NotificationKind::looseningWarning)
                trusted = now.adding(3600);
            if (each.id.starts_with(base + "66") || each.id.starts_with(base + "68")) {
                trusted = now.adding(3600);
            }
            EXPECT_EQ(each.fireAt, trusted.adding(c.drift)) << c.name << " " << each.id;
        }
    }
    const auto planned = PendingNotifications::plan(state, now, 0, {}, utc);
    EXPECT_EQ(planned[0].title, "Last week");
    EXPECT_EQ(planned[3], (PlannedNotification{
                              base + "65.warning", NotificationKind::looseningWarning,
                              "Loosening lands in an hour",
                              removed + " Cancel it in Kestrova until then.", now.adding(3600)}));
    EXPECT_EQ(planned[4],
              (PlannedNotification{base + "65.landed", NotificationKind::looseningLanded,
                                   "Change landed", removed, now.adding(7200)}));
}

}  // namespace pendingnotificationstest
}  // namespace
}  // namespace kestrova
