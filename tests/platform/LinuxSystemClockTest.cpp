/*
 * Checks the Linux clock's zone, locale, uptime and wall time against inputs the tests control.
 * Zone tests pass their own localtime and timezone paths and set TZ; locale tests set the three
 * locale variables. Several zone tests keep one clock while its inputs change, to catch an answer
 * kept too long. The last test forks into a time namespace and brings its readings back through a
 * pipe.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <functional>

#include "TestSupport.h"
#include "platform/linux/LinuxSystemClock.h"

namespace kestrova {
namespace {
namespace linuxsystemclocktest {

// Expects a leading colon to go, then the zoneinfo folder, then posix/ or right/:
// ":/usr/share/zoneinfo/posix/America/New_York" ends as "America/New_York". A value without that
// folder stays as it is, and an empty one means UTC.
TEST(LinuxSystemClockTest, ZoneFromTzValue) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Europe/Berlin", "Europe/Berlin"},
        {":Europe/Berlin", "Europe/Berlin"},
        {"/usr/share/zoneinfo/Asia/Tokyo", "Asia/Tokyo"},
        {":/usr/share/zoneinfo/posix/America/New_York", "America/New_York"},
        {"/usr/share/zoneinfo/right/UTC", "UTC"},
        {"EST5EDT", "EST5EDT"},
        {"", "UTC"},
        {":", "UTC"},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(LinuxSystemClock::zoneFromTzValue(value), expected) << value;
    }
}

// Each case builds its own stand-in for /etc.
TEST(LinuxSystemClockTest, ZoneComesFromTzThenLocaltimeThenTimezoneFile) {
    struct ZoneCase {
        std::string name;
        std::optional<std::string> tz;
        std::optional<std::string> localtimeTarget;  // a symlink's target
        // Not combined with localtimeTarget in any case: both use the same path, and writing
        // through the link would reach the file it points to.
        bool localtimeIsCopy;
        std::optional<std::string> timezoneFile;
        std::string expected;
    };
    // The relative link points to nothing inside the temporary folder, so its zone has to come
    // from the link's text. The timezone file counts by its first line, without the spaces around
    // it.
    const std::vector<ZoneCase> cases = {
        {"TZ wins", "Asia/Tokyo", "/usr/share/zoneinfo/Europe/Berlin", false, "America/Chicago",
         "Asia/Tokyo"},
        {"relative link", std::nullopt, "../usr/share/zoneinfo/Europe/Berlin", false,
         "America/Chicago", "Europe/Berlin"},
        {"timezone file", std::nullopt, std::nullopt, false, " America/Chicago \nrest",
         "America/Chicago"},
        {"localtime is a copy", std::nullopt, std::nullopt, true, "America/Chicago",
         "America/Chicago"},
        {"empty timezone file", std::nullopt, std::nullopt, false, "\n", "UTC"},
        {"nothing", std::nullopt, std::nullopt, false, std::nullopt, "UTC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TemporaryFolder etc;
        const auto localtime = etc.path() / "localtime";
        const auto timezone = etc.path() / "timezone";
        if (c.localtimeTarget)
            std::filesystem::create_symlink(*c.localtimeTarget, localtime);
        // A copied zone file carries no zone name in its path, so the answer has to come from the
        // timezone file.
        if (c.localtimeIsCopy)
            std::ofstream(localtime) << "TZif";
        if (c.timezoneFile)
            std::ofstream(timezone) << *c.timezoneFile;
        test::ScopedEnvironment environment;
        environment.set("TZ", c.tz);

        EXPECT_EQ(LinuxSystemClock(localtime, timezone).timeZoneIdentifier(), c.expected);
    }
}

TEST(LinuxSystemClockTest, ZoneIsReadAfreshOnEveryCall) {
    test::TemporaryFolder etc;
    const auto localtime = etc.path() / "localtime";
    std::filesystem::create_symlink("/usr/share/zoneinfo/Europe/Berlin", localtime);
    // One clock serves all the readings below, so an answer remembered from TZ or from the old
    // link would show.
    const LinuxSystemClock clock(localtime, etc.path() / "timezone");
    test::ScopedEnvironment environment;

    environment.set("TZ", "Asia/Tokyo");
    EXPECT_EQ(clock.timeZoneIdentifier(), "Asia/Tokyo");
    environment.set("TZ", std::nullopt);
    EXPECT_EQ(clock.timeZoneIdentifier(), "Europe/Berlin");
    // Removed first because create_symlink fails when the path already exists.
    std::filesystem::remove(localtime);
    std::filesystem::create_symlink("/usr/share/zoneinfo/Pacific/Auckland", localtime);
    EXPECT_EQ(clock.timeZoneIdentifier(), "Pacific/Auckland");
}

// The zone is kept between calls and read again when its files change, however they
// are changed.
TEST(LinuxSystemClockTest, ZoneFollowsEveryChangeOfItsFiles) {
    test::TemporaryFolder etc;
    const auto localtime = etc.path() / "localtime";
    const auto timezone = etc.path() / "timezone";
    std::filesystem::create_symlink("/usr/share/zoneinfo/Europe/Berlin", localtime);
    const LinuxSystemClock clock(localtime, timezone);
    test::ScopedEnvironment environment;
    environment.set("TZ", std::nullopt);
    struct Case {
        std::string name;
        std::function<void()> change;
        std::string expected;
    };
    // The cases run in order on the same folder and clock, each starting from what the one before
    // left: the timezone file counts only once the link is gone, and UTC is reached when both are.
    const Case cases[] = {
        {"nothing", [] {}, "Europe/Berlin"},
        {"a new link renamed over the old",
         [&] {
             std::filesystem::create_symlink("/usr/share/zoneinfo/Asia/Tokyo", etc.path() / "new");
             // Renaming swaps the link in one step, so localtime is never missing and its old
             // entry is never separately removed.
             std::filesystem::rename(etc.path() / "new", localtime);
         },
         "Asia/Tokyo"},
        {"the link removed, the file written",
         [&] {
             std::filesystem::remove(localtime);
             // The temporary stream closes at the end of the statement, so the text is in the file
             // before the clock is asked.
             std::ofstream(timezone) << "America/Chicago\n";
         },
         "America/Chicago"},
        {"the file rewritten", [&] { std::ofstream(timezone) << "Africa/Cairo\n"; },
         "Africa/Cairo"},
        {"the file removed", [&] { std::filesystem::remove(timezone); }, "UTC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        EXPECT_EQ(clock.timeZoneIdentifier(), c.expected);
        // The second call finds no change since the first and must still give the same zone, not a
        // stale or empty one.
        EXPECT_EQ(clock.timeZoneIdentifier(), c.expected) << "and again, unchanged";
    }
}

// With its folder gone the watch ends; the zone is then read on every call.
TEST(LinuxSystemClockTest, ZoneIsStillSeenWhenItsFolderIsReplaced) {
    test::TemporaryFolder root;
    const auto etc = root.path() / "etc";
    std::filesystem::create_directory(etc);
    std::filesystem::create_symlink("/usr/share/zoneinfo/Europe/Berlin", etc / "localtime");
    const LinuxSystemClock clock(etc / "localtime", etc / "timezone");
    test::ScopedEnvironment environment;
    environment.set("TZ", std::nullopt);
    EXPECT_EQ(clock.timeZoneIdentifier(), "Europe/Berlin");
    // The folder made next has the same path but is a different folder, which a watch on the old
    // one doesn't cover.
    std::filesystem::remove_all(etc);
    std::filesystem::create_directory(etc);
    std::filesystem::create_symlink("/usr/share/zoneinfo/Asia/Tokyo", etc / "localtime");
    EXPECT_EQ(clock.timeZoneIdentifier(), "Asia/Tokyo");
    // A second change in the new folder: one right answer after the replacement could still be
    // kept and go stale from then on.
    std::filesystem::remove(etc / "localtime");
    std::filesystem::create_symlink("/usr/share/zoneinfo/Pacific/Auckland", etc / "localtime");
    EXPECT_EQ(clock.timeZoneIdentifier(), "Pacific/Auckland");
}

// The name is cut where the encoding or the modifier starts, so "fr_CA.UTF-8@x" gives "fr_CA". The
// C and POSIX locales name no region, and like an empty name they become en_US.
TEST(LinuxSystemClockTest, LocaleFromPosixName) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"en_US.UTF-8", "en_US"},   {"de_DE@euro", "de_DE"}, {"pt_BR", "pt_BR"},
        {"fr_CA.UTF-8@x", "fr_CA"}, {"C", "en_US"},          {"C.UTF-8", "en_US"},
        {"POSIX", "en_US"},         {"", "en_US"},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(LinuxSystemClock::localeFromPosixName(name), expected) << name;
    }
}

TEST(LinuxSystemClockTest, LocaleVariablesTakeTheirUsualPrecedence) {
    struct LocaleCase {
        std::optional<std::string> all;
        std::optional<std::string> time;
        std::optional<std::string> lang;
        std::string expected;
    };
    // LC_ALL goes before LC_TIME, and LC_TIME before LANG. The second case shows that an empty
    // variable counts as unset: LC_ALL is "" and LC_TIME decides.
    const std::vector<LocaleCase> cases = {
        {"de_DE.UTF-8", "fr_FR.UTF-8", "en_GB.UTF-8", "de_DE"},
        {"", "fr_FR.UTF-8", "en_GB.UTF-8", "fr_FR"},
        {std::nullopt, std::nullopt, "en_GB.UTF-8", "en_GB"},
        {std::nullopt, std::nullopt, std::nullopt, "en_US"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        test::ScopedEnvironment environment;
        // All three are set for every case, absent values included, so that the locale of whoever
        // runs the tests can't decide the result.
        environment.set("LC_ALL", c.all);
        environment.set("LC_TIME", c.time);
        environment.set("LANG", c.lang);
        EXPECT_EQ(LinuxSystemClock().localeIdentifier(), c.expected);
    }
}

TEST(LinuxSystemClockTest, UptimeIsPositiveAndMonotoneAndNowIsTheWallClock) {
    const LinuxSystemClock clock;
    const double first = clock.uptime();
    const double second = clock.uptime();
    EXPECT_GT(first, 0);
    // Equal readings are allowed, as two calls may fall within one tick of the clock.
    EXPECT_GE(second, first);
    // time() drops the fraction of a second, so the two may differ by almost 1 even when read
    // together.
    EXPECT_NEAR(clock.now().secondsSince1970, static_cast<double>(std::time(nullptr)), 2);
}

// Any user may start a program in a time namespace of its own (unshare --time
// --boottime) to make time seem to have passed since the last mark: the offset is
// taken off again.
TEST(LinuxSystemClockTest, ATimeNamespaceDoesNotMoveTheBootClock) {
    if (::getuid() != 0)
        GTEST_SKIP() << "needs root to make a time namespace without a user namespace";
    // In seconds, and the same number as in the line the child writes below; the two must change
    // together. It is over three years, far beyond the tolerance of 5.
    constexpr double offset = 100'000'000;
    // Made before the forks so that the innermost process inherits the writing end.
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    // Two forks are needed: the first child makes the namespace but stays outside it, and its own
    // child runs inside. Both leave through _exit, so the test framework's exit work isn't run
    // again in a copy.
    const pid_t child = ::fork();
    if (child == 0) {
        // The namespace and its offsets apply to the children made after this.
        const char line[] = "boottime 100000000 0";
        if (::unshare(CLONE_NEWTIME) != 0)
            ::_exit(77);
        // The offsets have to be written before the first process enters the namespace, as the
        // kernel refuses them afterwards. The length leaves out the string's closing null byte.
        const int offsets = ::open("/proc/self/timens_offsets", O_WRONLY);
        if (offsets < 0 ||
            ::write(offsets, line, sizeof line - 1) != ssize_t(sizeof line - 1))
            ::_exit(77);
        const pid_t inside = ::fork();
        if (inside == 0) {
            // The raw clock is read beside uptime() to prove that the offset took effect;
            // otherwise a namespace that moved nothing would pass.
            timespec moved{};
            ::clock_gettime(CLOCK_BOOTTIME, &moved);
            const double readings[2] = {double(moved.tv_sec), LinuxSystemClock().uptime()};
            ::_exit(::write(pipe[1], readings, sizeof readings) == sizeof readings ? 0 : 1);
        }
        // Passes the inner result on, with 1 for a death by signal, so that 77 keeps its one
        // meaning: the namespace couldn't be set up.
        int status = 0;
        ::waitpid(inside, &status, 0);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
    }
    ::close(pipe[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // Checked before the demand for 0 below, so that a kernel without time namespaces skips the
    // test instead of failing it.
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "time namespaces are not available here";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    double readings[2] = {};
    // The writers have ended and this process closed its writing end, so the read finds both
    // numbers waiting or comes up short; it can't hang.
    ASSERT_EQ(::read(pipe[0], readings, sizeof readings), ssize_t(sizeof readings));
    ::close(pipe[0]);
    const double here = LinuxSystemClock().uptime();
    EXPECT_NEAR(readings[0], here + offset, 5);  // the namespace did move the clock
    // With an uptime of 5000 here, the raw reading should be near 100'005'000 and this one near
    // 5000. The tolerance covers the dropped fraction and the time between the readings.
    EXPECT_NEAR(readings[1], here, 5);
}

}  // namespace linuxsystemclocktest
}  // namespace
}  // namespace kestrova
