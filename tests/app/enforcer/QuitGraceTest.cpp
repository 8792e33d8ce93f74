/*
 * Calls QuitGrace::step with made-up moments and checks the Ask, Wait or Force that comes back.
 * Each call carries its own "now", so no clock or running process is needed. The first step for a
 * process fixes its deadline, and later steps compare "now" with that stored deadline. The
 * deadlines and the set of forced processes live in the QuitGrace object between calls until
 * forget drops them.
 */
#include <gtest/gtest.h>

#include "app/enforcer/QuitGrace.h"

namespace kestrova::app {
namespace {
namespace quitgracetest {

using Process = QuitGrace::Process;

TEST(QuitGrace, GraceFollowsTheLaunchAge) {
    struct Case {
        const char* name;
        std::optional<double> launchedBefore;
        double grace;
    };
    // The long grace starts at exactly 60 s of age. With now at 1000, a launch at 940 gives a
    // deadline of 1045, while a launch at 941 gives 1002. An unknown launch moment gets the short
    // grace.
    const std::vector<Case> cases{
        {"launched 59 s before", 59, 2},
        {"launched 60 s before", 60, 45},
        {"launched an hour before", 3600, 45},
        {"no launch moment", std::nullopt, 2},
    };
    const Date now{1000};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuitGrace grace;
        std::optional<Date> launched;
        if (c.launchedBefore)
            launched = now.adding(-*c.launchedBefore);
        EXPECT_EQ(grace.step({7, 1.5}, launched, now), QuitGrace::Step(QuitGrace::Ask{now.adding(c.grace)}));
        EXPECT_EQ(grace.deadlines().at({7, 1.5}), now.adding(c.grace));
    }
}

TEST(QuitGrace, AskWaitThenForceEveryPassFirstOnlyOnce) {
    QuitGrace grace;
    const Process process{7, 1.5};
    const Date asked{1000};
    // Offsets are seconds after the first request, and the deadline itself already forces.
    const std::vector<std::pair<double, QuitGrace::Step>> passes{
        {0, QuitGrace::Ask{Date{1045}}},
        {1, QuitGrace::Wait{Date{1045}}},
        {44.9, QuitGrace::Wait{Date{1045}}},
        {45, QuitGrace::Force{true}},  // at the deadline
        {46, QuitGrace::Force{false}},
        {47, QuitGrace::Force{false}},
    };
    for (const auto& [after, expected] : passes) {
        SCOPED_TRACE(after);
        // The launch moment only counts at the first sighting.
        EXPECT_EQ(grace.step(process, asked.adding(-3600 + after), asked.adding(after)), expected);
    }
    EXPECT_EQ(grace.forced(), (std::set<Process>{process}));
}

TEST(QuitGrace, ForgetKeepsOnlyTheListedProcesses) {
    QuitGrace grace;
    const Date now{1000};
    const Process kept{7, 1.5};
    const Process gone{8, 2.0};
    // Without a launch moment the grace is 2 s, so the second step lands exactly on the deadline
    // of 1002 and forces both processes.
    for (const Process& process : {kept, gone}) {
        grace.step(process, std::nullopt, now);
        grace.step(process, std::nullopt, now.adding(2));  // forced
    }
    grace.forget({kept});
    EXPECT_EQ(grace.deadlines().size(), 1U);
    EXPECT_EQ(grace.forced(), (std::set<Process>{kept}));
    // False shows that the forced mark survived forget; a lost mark would give a new Ask.
    EXPECT_EQ(grace.step(kept, std::nullopt, now.adding(3)), QuitGrace::Step(QuitGrace::Force{false}));
    // Seen again later, it starts afresh.
    EXPECT_EQ(grace.step(gone, std::nullopt, now.adding(3)), QuitGrace::Step(QuitGrace::Ask{now.adding(5)}));
    // A reused pid is another process: its own request and grace.
    EXPECT_EQ(grace.step({7, 99.0}, std::nullopt, now.adding(3)),
              QuitGrace::Step(QuitGrace::Ask{now.adding(5)}));
}

}  // namespace quitgracetest
}  // namespace
}  // namespace kestrova::app
