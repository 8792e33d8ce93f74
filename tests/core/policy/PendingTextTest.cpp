/*
 * Checks the pair of short texts that show a pending change: how things stand now and what they
 * become. The first text comes from the config and the second mainly from the change, so the table
 * runs changes against a normal config and a copy that is in its trial. A second test checks that
 * a subject is given just for changes that name no target.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/Calendar.h"
#include "core/policy/PendingText.h"

namespace kestrova {
namespace {
namespace pendingtexttest {

// U+202F, the narrow no-break space expected before AM and PM in en_US times. As a macro it joins
// the string literals around it at compile time; an ordinary space there would make the comparison
// fail.
#define NB "\u202f"

const Calendar us("America/New_York", "en_US");

// The id is random and both dates are left empty, as none of the expected texts depends on them.
PendingChange change(PendingKind kind) {
    return {Uuid::random(), std::move(kind), {}, {}};
}

TEST(PendingText, NowAndBecomesByKind) {
    Target browser;
    browser.id = Uuid::random();
    browser.kind = TargetKind::macApp("org.mozilla.firefox");
    // Minutes of the day: 540 is 9:00 and 720 is 12:00, with 60 minutes of budget. No utility
    // level is set for this target, which the tier row expects to read as Useful.
    browser.rule = Rule{{{540, 720, Weekdays::everyDay}}, 60, std::nullopt};
    Target news;
    news.id = Uuid::random();
    news.kind = TargetKind::host("news.example");
    news.utilityLevel = Utility::hazard;
    // Belongs to no target in either config. Rows using it must still give a text: "Not configured
    // yet" for the rule and Useful for the tier.
    const Uuid gone = Uuid::random();

    Config config;
    config.targets = {browser, news};
    // Drops at minute 1320, which is 22:00, and lifts at 420, which is 7:00.
    config.anchor.schedules = {{Uuid::random(), 1320, Weekdays::workdays, 420}};
    Config trial = config;
    trial.isInTrial = true;

    const std::string browserRule = "9:00" NB "AM\u201312:00" NB "PM \u00b7 1 hour/day";
    // A budget of 1440 minutes covers the whole day, so no budget part follows the hours in the
    // text.
    const Rule evenings{{{1200, 1320, Weekdays::weekend}}, 1440, std::nullopt};
    struct Case {
        const char* name;
        PendingKind kind;
        // A reference, so config and trial above must outlive the table.
        const Config& config;
        PendingText::Delta expected;
    };
    // During the trial the tier row shows a wait of 1 hour on both sides whatever the tier, while
    // the delay row reads the same as outside it. A rule without windows reads as "All day" with a
    // budget of 90 and as "Blocked all day" with a budget of 0.
    const std::vector<Case> cases = {
        {"new rule",
         PendingKind::setRule(browser.id, evenings),
         config,
         {browserRule, "Weekends 8:00" NB "PM\u201310:00" NB "PM"}},
        {"new rule never allowed",
         PendingKind::setRule(news.id, Rule{{}, 0, std::nullopt}),
         config,
         {"Not configured yet", "Blocked all day"}},
        {"new rule of a removed target",
         PendingKind::setRule(gone, Rule{{}, 90, std::nullopt}),
         config,
         {"Not configured yet", "All day \u00b7 1 h 30 min/day"}},
        {"removal",
         PendingKind::removeTarget(browser.id),
         config,
         {browserRule, "Not managed by Kestrova"}},
        {"removal of a target without a rule",
         PendingKind::removeTarget(news.id),
         config,
         {"Not configured yet", "Not managed by Kestrova"}},
        {"delay", PendingKind::setDelay(12), config, {"1 day", "12 hours"}},
        {"delay in the starting period", PendingKind::setDelay(12), trial, {"1 day", "12 hours"}},
        {"tier of a target without one",
         PendingKind::setUtility(browser.id, Utility::idle),
         config,
         {"Useful \u00b7 waits 1 day", "Idle \u00b7 waits 2 days"}},
        {"tier lowered",
         PendingKind::setUtility(news.id, Utility::essential),
         config,
         {"Hazard \u00b7 waits 4 days", "Essential \u00b7 waits 6 hours"}},
        {"tier in the starting period",
         PendingKind::setUtility(news.id, Utility::useful),
         trial,
         {"Hazard \u00b7 waits 1 hour", "Useful \u00b7 waits 1 hour"}},
        {"tier of a removed target",
         PendingKind::setUtility(gone, Utility::essential),
         config,
         {"Useful \u00b7 waits 1 day", "Essential \u00b7 waits 6 hours"}},
        {"unlink a host",
         PendingKind::unlink(browser.id, TargetKind::host("video.example")),
         config,
         {browserRule + ", video.example too", "video.example no longer blocked"}},
        {"unlink an application",
         PendingKind::unlink(news.id, TargetKind::macApp("org.example.News")),
         config,
         {"Not configured yet, the other half too", "the other half no longer blocked"}},
        {"Anchor schedules",
         PendingKind::setAnchorSchedules({}),
         config,
         {"10:00" NB "PM weekdays, lifts 7:00" NB "AM", "No scheduled drops"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PendingText::delta(change(c.kind), c.config, us), c.expected);
    }
}

TEST(PendingText, SubjectOnlyForChangesWithoutATarget) {
    const Uuid id = Uuid::random();
    EXPECT_EQ(PendingText::subject(PendingKind::setDelay(12)), "Loosening delay");
    EXPECT_EQ(PendingText::subject(PendingKind::setAnchorSchedules({})), "Anchor schedule");
    for (const PendingKind& kind : {PendingKind::setRule(id, Rule{}), PendingKind::removeTarget(id),
                                    PendingKind::setUtility(id, Utility::idle),
                                    PendingKind::unlink(id, TargetKind::host("a.example"))}) {
        EXPECT_EQ(PendingText::subject(kind), std::nullopt);
    }
}

}  // namespace pendingtexttest
}  // namespace
}  // namespace kestrova
