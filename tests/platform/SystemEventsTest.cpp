#include <gtest/gtest.h>

#include <poll.h>
#include <time.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "TestSupport.h"
#include "platform/linux/LinuxSystemEvents.h"
#include "platform/memory/MemorySystemEvents.h"

namespace kestrova {
namespace {
namespace systemeventstest {

namespace fs = std::filesystem;
using Events = std::vector<SystemEvent>;

bool readable(int fd) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, 0) > 0;
}

// Replaces a link the way timedatectl does: a new link renamed over the old.
void relink(const fs::path& link, const fs::path& target) {
    const auto temporary = link.parent_path() / ".localtime.new";
    fs::create_symlink(target, temporary);
    fs::rename(temporary, link);
}

// A root with etc/localtime pointing into its own zoneinfo folder.
class ZoneRoot : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* zone : {"Europe/Berlin", "Asia/Tokyo", "America/New_York"}) {
            fs::create_directories((zoneinfo / zone).parent_path());
            std::ofstream(zoneinfo / zone) << "TZif " << zone;
        }
        fs::create_directories(root.path() / "etc");
        fs::create_symlink(zoneinfo / "Europe/Berlin", root.path() / "etc/localtime");
        std::ofstream(root.path() / "etc/timezone") << "Europe/Berlin\n";
    }

    test::TemporaryFolder root;
    fs::path zoneinfo = root.path() / "usr/share/zoneinfo";
};

TEST_F(ZoneRoot, ZoneChangesAreEvents) {
    LinuxSystemEvents events(root.path());
    ASSERT_GE(events.eventDescriptor(), 0);
    EXPECT_FALSE(readable(events.eventDescriptor()));
    EXPECT_EQ(events.takeEvents(), Events{});

    const fs::path etc = root.path() / "etc";
    struct Step {
        const char* name;
        std::function<void()> change;
        Events expected;
    };
    const std::vector<Step> steps{
        {"link to another zone", [&] { relink(etc / "localtime", zoneinfo / "Asia/Tokyo"); },
         {SystemEvent::timeZoneChanged}},
        // The new zone file is watched now, the old one no longer.
        {"the linked zone file rewritten",
         [&] { std::ofstream(zoneinfo / "Asia/Tokyo") << "TZif new rules"; },
         {SystemEvent::timeZoneChanged}},
        {"the former zone file rewritten",
         [&] { std::ofstream(zoneinfo / "Europe/Berlin") << "TZif new rules"; }, {}},
        {"the zone name file", [&] { std::ofstream(etc / "timezone") << "Asia/Tokyo\n"; },
         {SystemEvent::timeZoneChanged}},
        {"another file of etc", [&] { std::ofstream(etc / "hostname") << "box\n"; }, {}},
        {"a zone file in another folder",
         [&] { std::ofstream(zoneinfo / "America/New_York") << "TZif"; }, {}},
        {"link replaced by a copy, twice",
         [&] {
             fs::remove(etc / "localtime");
             fs::copy_file(zoneinfo / "America/New_York", etc / "localtime");
             std::ofstream(etc / "localtime") << "TZif again";
         },
         {SystemEvent::timeZoneChanged}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        // inotify queues the event within the system call that made the change. (A
        // change of no interest may wake the owner too, and then read as nothing.)
        if (!step.expected.empty()) {
            EXPECT_TRUE(readable(events.eventDescriptor()));
        }
        // Another test may set the system clock meanwhile; only zone changes count here.
        Events zoneChanges = events.takeEvents();
        std::erase(zoneChanges, SystemEvent::clockChanged);
        EXPECT_EQ(zoneChanges, step.expected);
        EXPECT_FALSE(readable(events.eventDescriptor()));
    }
}

TEST(SystemEvents, SettingTheClockIsAnEvent) {
    test::TemporaryFolder root;  // no etc: zone watching is simply off
    LinuxSystemEvents events(root.path());
    EXPECT_EQ(events.takeEvents(), Events{});
    // Set the clock to what it reads: a real set, moving it by microseconds at most.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (clock_settime(CLOCK_REALTIME, &now) != 0)
        GTEST_SKIP() << "cannot set the clock here (" << std::strerror(errno)
                     << "); needs CAP_SYS_TIME";
    EXPECT_TRUE(readable(events.eventDescriptor()));
    EXPECT_EQ(events.takeEvents(), Events{SystemEvent::clockChanged});
    // Armed again: the next set is seen too, and nothing is left over.
    EXPECT_EQ(events.takeEvents(), Events{});
    clock_gettime(CLOCK_REALTIME, &now);
    ASSERT_EQ(clock_settime(CLOCK_REALTIME, &now), 0);
    EXPECT_EQ(events.takeEvents(), Events{SystemEvent::clockChanged});
}

TEST(SystemEvents, MemoryQueue) {
    MemorySystemEvents events;
    EXPECT_FALSE(readable(events.eventDescriptor()));
    events.queue(SystemEvent::timeZoneChanged);
    events.queue(SystemEvent::clockChanged);
    events.queue(SystemEvent::timeZoneChanged);
    EXPECT_TRUE(readable(events.eventDescriptor()));
    EXPECT_EQ(events.takeEvents(), (Events{SystemEvent::timeZoneChanged, SystemEvent::clockChanged}));
    EXPECT_FALSE(readable(events.eventDescriptor()));
}

}  // namespace systemeventstest
}  // namespace
}  // namespace kestrova
