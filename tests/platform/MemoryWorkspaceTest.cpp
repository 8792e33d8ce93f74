/*
 * Runs the in-memory workspace through one long scenario, then briefly checks the idle monitor.
 * The workspace is given a process list, a protected set and a front application; quit requests
 * then shrink that list or are refused. State carries over from one block to the next, so the
 * expected sizes depend on the order of the calls. Queued events are read back through a
 * descriptor that can be polled.
 */
#include <gtest/gtest.h>

#include <poll.h>

#include "platform/memory/MemoryIdleMonitor.h"
#include "platform/memory/MemoryWorkspace.h"

namespace kestrova {
namespace {
namespace memoryworkspacetest {

using Request = MemoryWorkspace::Request;
using Kind = Request::Kind;

RunningApplication app(const char* id, ProcessId pid) {
    return {std::string(id), pid, std::string(id), 10.0, true};
}

// The zero timeout makes poll return at once, so this tells whether something can be read now
// instead of waiting for it.
bool readable(int fd) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0;
}

TEST(MemoryWorkspace, ScriptsRequestsAndEvents) {
    MemoryWorkspace workspace;
    workspace.setRunning({app("org.a", 10), app("org.a", 11), app("org.b", 20), app("org.c", 30)});
    workspace.setProtected({30});
    workspace.setFront(app("org.b", 20));

    struct Step {
        Kind kind;
        ProcessId pid;
        QuitResult expected;
    };
    // The steps share one workspace: the first force removes pid 10, so the second finds it gone.
    // Pid 30 is running but protected, and 99 was never listed.
    const std::vector<Step> steps{
        {Kind::quit, 10, QuitResult::sent},       // asked, still running
        {Kind::terminate, 10, QuitResult::sent},  // ignored, still running
        {Kind::force, 10, QuitResult::sent},
        {Kind::force, 10, QuitResult::gone},
        {Kind::quit, 30, QuitResult::protectedProcess},
        {Kind::terminate, 30, QuitResult::protectedProcess},
        {Kind::force, 99, QuitResult::gone},
    };
    for (const Step& step : steps) {
        const auto result = step.kind == Kind::quit        ? workspace.requestQuit(step.pid)
                            : step.kind == Kind::terminate ? workspace.terminate(step.pid)
                                                           : workspace.forceQuit(step.pid);
        EXPECT_EQ(result, step.expected) << step.pid;
    }
    // Refused requests and those for missing processes are recorded too, so seven steps leave
    // seven entries.
    EXPECT_EQ(workspace.requests().size(), steps.size());
    EXPECT_EQ(workspace.requests()[2], (Request{Kind::force, 10}));
    EXPECT_TRUE(workspace.isProtected(30));
    EXPECT_FALSE(workspace.isProtected(20));
    EXPECT_EQ(workspace.runningApplications().size(), 3U);
    EXPECT_EQ(workspace.frontApplication()->processIdentifier, 20);

    // With this switch a polite request also removes the process, taking the list from three to
    // two.
    workspace.setQuitsWhenAsked(true);
    EXPECT_EQ(workspace.requestQuit(11), QuitResult::sent);
    EXPECT_EQ(workspace.runningApplications().size(), 2U);
    workspace.setEndsWhenTerminated(true);
    EXPECT_EQ(workspace.terminate(20), QuitResult::sent);
    EXPECT_EQ(workspace.runningApplications().size(), 1U);
    workspace.setFailing(true);
    // Pid 30 is still protected, yet the answer is failed, so failure takes precedence over
    // protection.
    EXPECT_EQ(workspace.forceQuit(30), QuitResult::failed);
    EXPECT_EQ(workspace.runningApplications().size(), 1U);

    EXPECT_FALSE(readable(workspace.eventDescriptor()));
    const WorkspaceEvent launched{WorkspaceEventKind::launched, "org.d", 40};
    const WorkspaceEvent activated{WorkspaceEventKind::activated, "org.d", 40};
    workspace.queue(launched);
    workspace.queue(activated);
    EXPECT_TRUE(readable(workspace.eventDescriptor()));
    EXPECT_EQ(workspace.takeEvents(), (std::vector<WorkspaceEvent>{launched, activated}));
    EXPECT_FALSE(readable(workspace.eventDescriptor()));
    EXPECT_TRUE(workspace.takeEvents().empty());

    MemoryIdleMonitor idle;
    EXPECT_EQ(idle.idleSeconds(), std::nullopt);
    idle.setIdleSeconds(121.0);
    EXPECT_EQ(idle.idleSeconds(), 121.0);
}

}  // namespace memoryworkspacetest
}  // namespace
}  // namespace kestrova
