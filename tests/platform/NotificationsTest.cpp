// Notification preferences and the syncing of scheduled requests, on memory backends.
#include <gtest/gtest.h>

#include "foundation/Calendar.h"
#include "core/policy/NotificationPreferences.h"
#include "core/policy/PendingNotifications.h"
#include "platform/memory/MemoryDefaultsStore.h"
#include "platform/memory/MemoryNotificationCenter.h"

namespace kestrova {
namespace {
namespace notificationstest {

using K = NotificationKind;
using Strings = std::vector<std::string>;
namespace Prefs = NotificationPreferences;

// Fixing the zone to UTC keeps the expected trigger fields the same on every machine.
const Calendar utc("UTC");

TEST(NotificationPreferences, Reading) {
    // An empty optional leaves the key unset, which is different from storing an empty list.
    struct Case {
        const char* name;
        std::optional<DefaultsValue> stored;
        std::optional<DefaultsValue> legacy;
        NotificationKindSet expected;
    };
    // A stored list decides alone, even when empty. The legacy boolean counts only when there is
    // no usable list, and then only false mutes the digest; an integer 0 is not taken for false.
    const std::vector<Case> cases{
        {"nothing set", std::nullopt, std::nullopt, {}},
        {"legacy false mutes the digest", std::nullopt, false, {K::weeklyDigest}},
        {"legacy true", std::nullopt, true, {}},
        {"an empty list wins over legacy false", Strings{}, false, {}},
        {"unknown names are skipped",
         Strings{"weeklyDigest", "sometimes"},
         true,
         {K::weeklyDigest}},
        {"names are case-sensitive", Strings{"WeeklyDigest"}, std::nullopt, {}},
        {"a list of another type is absent",
         std::string("windowClosing"),
         false,
         {K::weeklyDigest}},
        {"legacy of another type is absent", std::nullopt, std::int64_t(0), {}},
    };
    for (const Case& c : cases) {
        // A new store for each case keeps one case's keys from reaching the next.
        MemoryDefaultsStore store;
        if (c.stored)
            store.set(Prefs::mutedKey, *c.stored);
        if (c.legacy)
            store.set(Prefs::legacyDigestKey, *c.legacy);
        EXPECT_EQ(Prefs::muted(store), c.expected) << c.name;
    }
}

TEST(NotificationPreferences, Writing) {
    // The last two fields are what the store must hold after the write, not what it held before.
    struct Step {
        K kind;
        bool on;
        Strings stored;
        std::optional<bool> legacy;
    };
    // The steps build on one store. The list stays sorted and free of duplicates, and muting the
    // same kind twice changes nothing. The legacy boolean is false exactly while weeklyDigest is
    // in the list, so code reading only the old key still sees the right state.
    const std::vector<Step> steps{
        {K::windowClosing, false, {"windowClosing"}, true},
        {K::budgetWarning, false, {"budgetWarning", "windowClosing"}, true},
        {K::budgetWarning, false, {"budgetWarning", "windowClosing"}, true},
        {K::weeklyDigest, false, {"budgetWarning", "weeklyDigest", "windowClosing"}, false},
        {K::weeklyDigest, true, {"budgetWarning", "windowClosing"}, true},
        {K::windowClosing, true, {"budgetWarning"}, true},
        {K::anchorLifted, true, {"budgetWarning"}, true},
    };
    MemoryDefaultsStore store;
    store.set(Prefs::legacyDigestKey, true);
    for (const Step& step : steps) {
        Prefs::set(store, step.kind, step.on);
        EXPECT_EQ(store.stringList(Prefs::mutedKey), step.stored);
        EXPECT_EQ(store.boolean(Prefs::legacyDigestKey), step.legacy);
    }
    // The legacy switch alone, then the first write keeps the digest muted.
    MemoryDefaultsStore legacy;
    legacy.set(Prefs::legacyDigestKey, false);
    Prefs::set(legacy, K::budgetSpent, false);
    EXPECT_EQ(legacy.stringList(Prefs::mutedKey), (Strings{"budgetSpent", "weeklyDigest"}));
}

PendingChange change(std::uint8_t n, Date effectiveAt) {
    Uuid::Bytes bytes{};
    // The number becomes the last byte of the identifier, so change(1, ...) gives a UUID ending in
    // 01, which the request identifiers below repeat.
    bytes[15] = n;
    return PendingChange{Uuid(bytes), PendingKind::setDelay(48), Date{}, effectiveAt};
}

// Order is kept, so comparing the result also checks the order in which the center returns its
// requests.
std::vector<std::string> ids(const std::vector<NotificationRequest>& requests) {
    std::vector<std::string> found;
    for (const auto& request : requests)
        found.push_back(request.identifier);
    return found;
}

// Each test gets its own center and state, but repeated sync calls within a test work on what
// earlier calls left behind. That is how adding, keeping and removing are told apart.
struct Syncing : ::testing::Test {
    MemoryNotificationCenter center;
    Strings logged;
    LogLine log = [this](const std::string& line) { logged.push_back(line); };
    // This is a Tuesday at noon; the expected trigger times are worked out from it.
    const Date now = *utc.date({2026, 3, 10, 12, 0, 0, 0});
    SharedState state;

    void sync(double drift = 0, NotificationKindSet muted = {}) {
        PendingNotifications::sync(center, log, state, now, drift, muted, utc);
    }
};

TEST_F(Syncing, AddsOnceAndRemovesOnlyItsOwn) {
    // Without a trigger this request is delivered at once, while the next one has a date and stays
    // pending. Neither carries the kestrova.pending prefix, so sync must leave both alone.
    center.add({"immediate.notice", "t", "b", "", true, std::nullopt}, nullptr);
    center.add({"other.app.request", "t", "b", "", true, DateComponents{2026, 3, 11}}, nullptr);
    // The first change lands at 14:00 and the second at 12:30. A warning comes an hour ahead,
    // which for the second would be 11:30, already past, so it gets only a landed request.
    state.pending = {change(1, now.adding(7200)), change(2, now.adding(1800))};
    sync(900);
    const std::string base = "kestrova.pending.00000000-0000-0000-0000-0000000000";
    EXPECT_EQ(ids(center.pending()), (Strings{"other.app.request", base + "02.landed",
                                              base + "01.warning", base + "01.landed"}));
    const NotificationRequest warning = center.pending()[2];
    EXPECT_EQ(warning.title, "Loosening lands in an hour");
    EXPECT_EQ(warning.categoryIdentifier, "");
    EXPECT_TRUE(warning.defaultSound);
    // An hour before 14:00 is 13:00, and the drift of 900 seconds moves it to 13:15.
    EXPECT_EQ(warning.trigger, (DateComponents{2026, 3, 10, 13, 15, 0, 0}));  // + drift

    // Unchanged: nothing removed, nothing added.
    sync(900);
    EXPECT_EQ(center.removeCalls(), 0);
    EXPECT_EQ(center.pending().size(), 4U);

    // A new drift leaves pending requests where they were.
    sync(0);
    // With no drift the warning would now be due at 13:00, but the request already pending keeps
    // 13:15.
    EXPECT_EQ(center.pending()[2].trigger, warning.trigger);

    // Cancelled change and muted warnings go, in one removal.
    state.pending = {change(1, now.adding(7200))};
    // Two requests go: the landed one of the dropped change and the warning of the kind now muted.
    // The single removal call covers both.
    sync(0, {K::looseningWarning});
    EXPECT_EQ(center.removeCalls(), 1);
    EXPECT_EQ(ids(center.pending()), (Strings{"other.app.request", base + "01.landed"}));
    EXPECT_EQ(ids(center.delivered()), Strings{"immediate.notice"});
    EXPECT_TRUE(logged.empty());
}

TEST_F(Syncing, DigestFollowsItsText) {
    // The 14th is the Saturday of the current week, so its count belongs to the digest due on
    // Monday the 16th at 09:00.
    state.runtime.days["2026-03-14"].cancelled = 1;
    sync();
    ASSERT_EQ(center.pending().size(), 1U);
    const NotificationRequest first = center.pending()[0];
    EXPECT_TRUE(first.identifier.starts_with("kestrova.pending.digest."));
    EXPECT_EQ(first.trigger, (DateComponents{2026, 3, 16, 9, 0, 0, 0}));
    EXPECT_EQ(first.title, "Last week");

    state.runtime.days["2026-03-14"].landed = 1;
    sync();
    ASSERT_EQ(center.pending().size(), 1U);
    // The identifier changes along with the text, so the outdated digest is replaced: the count
    // stays at one while the identifier differs.
    EXPECT_NE(center.pending()[0].identifier, first.identifier);
    EXPECT_EQ(center.pending()[0].body,
              "No budget spent: 2 days in a row.\nLoosenings: 1 cancelled, 1 landed");

    sync(0, {K::weeklyDigest});
    EXPECT_TRUE(center.pending().empty());
}

TEST_F(Syncing, FailedAddsAreLoggedAndRetried) {
    state.pending = {change(1, now.adding(1800))};
    // The center rejects adds with this message until it is given nullopt again.
    center.failAdds("Notifications are not allowed");
    sync();
    EXPECT_TRUE(center.pending().empty());
    EXPECT_EQ(logged, Strings{"notification failed: Notifications are not allowed"});
    center.failAdds(std::nullopt);
    // The rejected request never became pending, so the next sync finds it missing and adds it
    // again without any record of the failure.
    sync();
    EXPECT_EQ(center.pending().size(), 1U);
}

TEST(Notifier, PostsUnlessMuted) {
    MemoryDefaultsStore store;
    Prefs::set(store, K::windowClosing, false);
    MemoryNotificationCenter center;
    Strings logged;
    const LogLine log = [&](const std::string& line) { logged.push_back(line); };
    // The muted kind is dropped without a log line; muting is not an error.
    Notifier::post(center, store, log, "a", K::windowClosing, "Window closing", "Mail shuts");
    Notifier::post(center, store, log, "b", K::budgetSpent, "Time's up", "Mail is blocked");
    Notifier::post(center, store, log, "c", K::anchorDropped, "Anchor dropped", "Held");
    const auto delivered = center.delivered();
    ASSERT_EQ(ids(delivered), (Strings{"b", "c"}));
    // Among the two delivered kinds, budgetSpent carries the moment category and anchorDropped an
    // empty one.
    EXPECT_EQ(delivered[0].categoryIdentifier, NotificationKinds::momentCategoryIdentifier());
    EXPECT_EQ(delivered[0].trigger, std::nullopt);
    EXPECT_EQ(delivered[1].categoryIdentifier, "");
    EXPECT_TRUE(center.pending().empty());
    EXPECT_TRUE(logged.empty());
}

TEST(Notifier, RepliesAtOnceAndLogsOnlyARejectedPost) {
    MemoryNotificationCenter center;
    Strings logged;
    const LogLine log = [&](const std::string& line) { logged.push_back(line); };
    // Unlike post, reply takes neither a store nor a kind, so no muting preference applies to it.
    Notifier::reply(center, log, "focus-refused", "Anchor not dropped", "Link a phone first.");
    ASSERT_EQ(ids(center.delivered()), (Strings{"focus-refused"}));
    const auto notice = center.delivered()[0];
    EXPECT_EQ(notice.title, "Anchor not dropped");
    EXPECT_EQ(notice.body, "Link a phone first.");
    EXPECT_EQ(notice.categoryIdentifier, "");
    EXPECT_TRUE(notice.defaultSound);
    EXPECT_EQ(notice.trigger, std::nullopt);
    EXPECT_TRUE(logged.empty());

    center.failAdds("Notifications are not allowed");
    Notifier::reply(center, log, "anchor-refused", "Anchor not dropped", "Already down.");
    // The list holds exactly one line, which shows that the earlier accepted reply logged nothing.
    EXPECT_EQ(logged, Strings{"notification failed: Notifications are not allowed"});
}

}  // namespace notificationstest
}  // namespace
}  // namespace kestrova
