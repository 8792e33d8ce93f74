/*
 * Checks that a result is delivered once when an answer competes with a time-out or with another
 * thread. The firstOf tests turn the Qt event loop so its timer can fire; the OneShot test races
 * two real threads.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <thread>

#include "FilterControlSupport.h"
#include "app/filtercontrol/OneShot.h"

namespace kestrova::app {
namespace {
namespace oneshottest {

using testing::settle;
using testing::spin;

TEST(FirstOf, AWorkThatNeverAnswersGivesTheTimeOutValueAndALateAnswerIsDropped) {
    testing::ensureApplication();
    QObject context;
    std::function<void(int)> late;
    std::vector<int> results;
    QElapsedTimer clock;
    clock.start();
    firstOf<int>(
        &context, 0.1, [&](std::function<void(int)> answer) { late = answer; }, -1,
        [&](int value) { results.push_back(value); });
    ASSERT_TRUE(settle([&] { return !results.empty(); }));
    // Allows 10 ms below the 100 ms bound, so a timer firing slightly early does not fail the
    // test.
    EXPECT_GE(clock.elapsed(), 90);
    late(7);
    EXPECT_EQ(results, std::vector<int>{-1});
}

TEST(FirstOf, AWorkThatAnswersFirstWinsAndTheTimerLaterDoesNothing) {
    testing::ensureApplication();
    QObject context;
    std::vector<int> results;
    firstOf<int>(
        &context, 0.05, [](std::function<void(int)> answer) { answer(7); }, -1,
        [&](int value) { results.push_back(value); });
    // Outlasts the 50 ms bound, so a time-out that still delivered would add -1 to the results.
    spin(120);
    EXPECT_EQ(results, std::vector<int>{7});
}

TEST(OneShot, ResumesOnceWhenBothSidesFinishTogether) {
    // A single round could miss the overlap, since thread scheduling decides it.
    for (int round = 0; round < 50; ++round) {
        std::atomic<int> calls{0};
        OneShot<int> shot([&](int) { ++calls; });
        std::thread a([&] { shot.resume(1); });
        std::thread b([&] { shot.resume(2); });
        a.join();
        b.join();
        EXPECT_EQ(calls.load(), 1);
    }
}

}  // namespace oneshottest
}  // namespace
}  // namespace kestrova::app
