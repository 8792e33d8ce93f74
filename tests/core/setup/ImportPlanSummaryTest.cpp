#include <gtest/gtest.h>

#include "SetupFixtures.h"

namespace kestrova {
namespace {
namespace importplansummarytest {

using namespace setuptest;
using Item = ImportPlan::Item;
using Outcome = ImportPlan::Outcome;
using Subject = ImportPlan::Subject;

Item item(Subject subject, Outcome outcome) {
    return Item{"x", subject, std::move(outcome), std::nullopt};
}

ImportPlan planWith(std::vector<Item> items, bool hasEdits = true) {
    ImportPlan plan;
    plan.items = std::move(items);
    if (hasEdits) {
        plan.edits = {{ImportPlan::Edit::SetNickname{uuid(1), "n"}}};
    }
    return plan;
}

const Item added = item(Subject::target, Outcome::now());
const Item tighter = item(Subject::rule, Outcome::now());
const Item skipped = item(Subject::target, Outcome::skipped("no"));
Item queuedAt(double hours) {
    return item(Subject::rule, Outcome::queued(morning.adding(hours * hour)));
}

TEST(ImportPlanSummary, writesTheHeadlineAndTheConfirmation) {
    struct Case {
        ImportPlan plan;
        const char* headline;
        std::string confirmation;
    };
    const Case cases[] = {
        {planWith({added, tighter, added}), "2 apps and websites are new and 1 change applies now.",
         "2 apps and websites are now managed and 1 change is in force."},
        {planWith({queuedAt(24)}), "1 loosens your rules, so it waits out the delay.",
         "1 loosening is waiting out the delay. It takes effect Dec 15, 2026, 10:00\u202FAM."},
        {planWith({queuedAt(2), queuedAt(49), queuedAt(24), added, tighter, tighter}),
         "1 app or website is new, 2 changes apply now and 3 loosen your rules, so they wait "
         "out the delay.",
         "1 app or website is now managed, 2 changes are in force and 3 loosenings are waiting "
         "out the delay. The last of them takes effect Dec 16, 2026, 11:00\u202FAM."},
        {planWith({skipped, skipped}, false),
         "There is nothing in this file that is not already set up here.",
         "There was nothing in that file that was not already set up here, so nothing "
         "changed."},
        {planWith({}), "Only nicknames change.", "Nicknames are set; nothing else changed."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.plan.headline(), c.headline);
        EXPECT_EQ(c.plan.confirmation(newYork()), c.confirmation);
    }
}

TEST(ImportPlanSummary, sortsEveryItemIntoOneList) {
    const auto further = item(Subject::half, Outcome::now());
    const auto tier = item(Subject::tier, Outcome::now());
    const auto delay = item(Subject::delay, Outcome::now());
    const auto plan = planWith({skipped, further, added, queuedAt(3), tier, delay, queuedAt(1)});
    EXPECT_EQ(plan.added(), std::vector{added});
    EXPECT_EQ(plan.immediate(), (std::vector{further, tier, delay}));
    EXPECT_EQ(plan.queued(), (std::vector{queuedAt(3), queuedAt(1)}));
    EXPECT_EQ(plan.skipped(), std::vector{skipped});
    EXPECT_EQ(plan.lastEffectiveAt(), morning.adding(3 * hour));
    EXPECT_EQ(planWith({added}).lastEffectiveAt(), std::nullopt);
}

}  // namespace importplansummarytest
}  // namespace
}  // namespace kestrova
