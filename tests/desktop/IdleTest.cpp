// Idle time from the X server, and from the session bus for desktops without one.
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <thread>

#include "../platform/TestSupport.h"
#include "DesktopSupport.h"
#include "platform/linux/DbusIdleMonitor.h"
#include "platform/linux/SessionIdleMonitor.h"
#include "platform/linux/X11IdleMonitor.h"
#include "platform/memory/MemorySystemLog.h"

namespace kestrova {
namespace {
namespace idletest {

using namespace std::chrono_literals;
using test::eventually;

TEST(DesktopIdle, GrowsAndResetsOnInput) {
    test::TestDisplay display;
    if (!display.usable())
        GTEST_SKIP() << "no X server: run through tests/desktop/session.sh";
    auto monitor = X11IdleMonitor::connect();
    ASSERT_TRUE(monitor);
    SessionIdleMonitor session;  // picks the X server in an X11 session

    const auto start = monitor->idleSeconds();
    ASSERT_TRUE(start);
    EXPECT_TRUE(eventually([&] { return monitor->idleSeconds() >= *start + 1.0; }, 3000ms));
    ASSERT_TRUE(session.idleSeconds());
    EXPECT_GE(*session.idleSeconds(), *start + 1.0);

    // A pointer motion, as the user's hand would make it.
    xcb_test_fake_input(display.connection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, display.root(),
                        300, 200, 0);
    xcb_flush(display.connection());
    EXPECT_TRUE(eventually([&] { return monitor->idleSeconds() < 0.5; }));
    EXPECT_LT(*session.idleSeconds(), 1.0);
}

// A fake compositor or screen saver on the session bus answering a fixed idle time.
class IdleService {
public:
    explicit IdleService(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"/usr/bin/python3", KESTROVA_TEST_IDLE_SERVICE});
        child_ = std::make_unique<test::Child>(arguments);
        ready_ = child_->ready(5000ms).has_value();
    }
    bool ready() const { return ready_; }

private:
    std::unique_ptr<test::Child> child_;
    bool ready_ = false;
};

TEST(DesktopIdle, SessionBusAnswers) {
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS"))
        GTEST_SKIP() << "no session bus: run through tests/desktop/session.sh";
    struct Case {
        const char* name;
        std::vector<std::string> services;
        std::optional<double> expected;
    };
    const std::vector<Case> cases{
        {"nobody answers", {}, std::nullopt},
        {"the compositor", {"--mutter", "4200"}, 4.2},
        {"the screen saver alone", {"--screensaver", "7000"}, 7.0},
        {"the compositor first", {"--mutter", "1500", "--screensaver", "9000"}, 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<IdleService> service;
        if (!c.services.empty()) {
            service = std::make_unique<IdleService>(c.services);
            ASSERT_TRUE(service->ready());
        }
        auto monitor = DbusIdleMonitor::connect(1000ms);
        ASSERT_TRUE(monitor);
        // The first answer may take a refusal or two on the way.
        std::optional<double> seen;
        eventually([&] { return (seen = monitor->idleSeconds()) == c.expected; }, 2000ms);
        EXPECT_EQ(seen, c.expected);
    }

    // Under Wayland the X server sees only X11 windows' input: GNOME's compositor
    // answers; on a desktop no source serves, nobody is asked and the log hears why.
    IdleService mutter({"--mutter", "4200"});
    ASSERT_TRUE(mutter.ready());
    test::ScopedEnvironment environment;
    environment.set("XDG_SESSION_TYPE", "wayland");
    environment.set("XDG_CURRENT_DESKTOP", "GNOME");
    SessionIdleMonitor session;
    std::optional<double> seen;
    eventually([&] { return (seen = session.idleSeconds()) == 4.2; }, 2000ms);
    EXPECT_EQ(seen, 4.2);

    environment.set("XDG_CURRENT_DESKTOP", "sway");
    MemorySystemLog log;
    SessionIdleMonitor unserved(&log);
    SessionIdleMonitor again(&log);
    EXPECT_EQ(unserved.idleSeconds(), std::nullopt);
    ASSERT_EQ(log.lines().size(), 1U) << "logged once";
    EXPECT_NE(log.lines().front().message.find("wayland, sway"), std::string::npos);
}

}  // namespace idletest
}  // namespace
}  // namespace kestrova
