/*
 * Holds back the making of a desktop on a promise and checks what the workspace in front of it
 * answers before and after. The first test asks while nothing is made, then releases the promise
 * and waits on the event descriptor until what was running arrives as launches. The second
 * releases first and settles, so the same applications give no events.
 */
#include <gtest/gtest.h>

#include <poll.h>

#include <future>

#include "platform/linux/StartingWorkspace.h"
#include "platform/memory/MemoryWorkspace.h"

namespace kestrova {
namespace {
namespace startingworkspacetest {

RunningApplication app(const char* id, ProcessId pid) {
    return {std::string(id), pid, std::string(id), 10.0, true};
}

// With the default of 0 it looks without waiting; a timeout and a failed poll both give false.
bool readable(int fd, int waitMilliseconds = 0) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, waitMilliseconds) > 0;
}

// A desktop made on the worker only once the test lets it, running two applications.
struct HeldDesktop {
    // Its future can be taken just once, so one HeldDesktop serves one call of make().
    std::promise<void> release;
    MemoryWorkspace* made = nullptr;  // read only once the workspace is taken in

    StartingWorkspace::Make make() {
        // The shared future keeps the lambda copyable. It captures this, so the desktop must be
        // declared before the workspace and outlive it.
        return [this, released = release.get_future().share()] {
            released.wait();
            auto workspace = std::make_unique<MemoryWorkspace>();
            workspace->setRunning({app("org.a", 10), app("org.a", 11), app("org.b", 20)});
            workspace->setFront(app("org.b", 20));
            made = workspace.get();
            return workspace;
        };
    }
};

TEST(StartingWorkspace, UntilMadeNothingRunsNothingIsSentAndThenWhatRanIsToldAsLaunched) {
    HeldDesktop desktop;
    StartingWorkspace workspace(desktop.make());

    EXPECT_FALSE(workspace.ready());
    EXPECT_TRUE(workspace.runningApplications().empty());
    EXPECT_FALSE(workspace.frontApplication());
    EXPECT_EQ(workspace.requestQuit(10), QuitResult::gone);
    EXPECT_EQ(workspace.terminate(10), QuitResult::gone);
    EXPECT_EQ(workspace.forceQuit(10), QuitResult::gone);
    EXPECT_TRUE(workspace.isProtected(10));
    EXPECT_TRUE(workspace.takeEvents().empty());
    // Given before there is a desktop to take it; ruled() below shows that it was passed on.
    workspace.setRuledApplications({"org.a"});
    EXPECT_FALSE(readable(workspace.eventDescriptor()));

    desktop.release.set_value();
    ASSERT_TRUE(readable(workspace.eventDescriptor(), 60000));
    // Three processes run, yet org.a is told once, with 10, the first of its two; 11 gives no
    // launch.
    const std::vector<WorkspaceEvent> told{{WorkspaceEventKind::launched, "org.a", 10},
                                           {WorkspaceEventKind::launched, "org.b", 20}};
    EXPECT_EQ(workspace.takeEvents(), told);
    EXPECT_TRUE(workspace.ready());
    EXPECT_EQ(desktop.made->ruled(), std::set<std::string>{"org.a"});
    EXPECT_FALSE(readable(workspace.eventDescriptor()));
    EXPECT_EQ(workspace.runningApplications().size(), 3U);
    EXPECT_EQ(workspace.frontApplication()->processIdentifier, 20);
    EXPECT_FALSE(workspace.isProtected(10));
    EXPECT_EQ(workspace.requestQuit(10), QuitResult::sent);
    EXPECT_TRUE(workspace.takeEvents().empty());
}

TEST(StartingWorkspace, MadeBeforeAnyQuestionTellsOnlyItsOwnEvents) {
    HeldDesktop desktop;
    desktop.release.set_value();
    StartingWorkspace workspace(desktop.make());
    // No question was answered with "nothing runs" before this, so the running applications are
    // not told as launched afterwards.
    workspace.settle();

    EXPECT_TRUE(workspace.takeEvents().empty());
    const WorkspaceEvent activated{WorkspaceEventKind::activated, "org.b", 20};
    desktop.made->queue(activated);
    EXPECT_TRUE(readable(workspace.eventDescriptor(), 60000));
    EXPECT_EQ(workspace.takeEvents(), std::vector<WorkspaceEvent>{activated});
    EXPECT_FALSE(readable(workspace.eventDescriptor()));
}

}  // namespace startingworkspacetest
}  // namespace
}  // namespace kestrova
