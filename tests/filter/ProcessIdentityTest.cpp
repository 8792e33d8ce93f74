/*
 * Follows a network flow to the application that owns it, in two layers. The ProcessFacts tests
 * give plain text, such as cgroup lines, environments, desktop entries and kernel socket tables,
 * to the parsing functions. The ProcessIdentityTest fixture then builds a small imitation of /proc
 * in a temporary folder and asks for the whole path: flow to socket inode, inode to process,
 * process to application name. The inode 51234 ties the table and the descriptor links together.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Packets.h"
#include "filter/ProcessIdentity.h"

namespace kestrova {
namespace {
namespace processidentitytest {

namespace fs = std::filesystem;

// Goes through the real packet parser, so the key is formed as it would be for a packet from the
// queue. The result is dereferenced unchecked, so the ends must give a packet that parses.
FlowKey key(const test::Endpoints& ends, bool udp = false) {
    const auto bytes = udp ? test::udp(ends, {1}) : test::tcp(ends, 1, {1});
    return parsePacket(bytes)->key;
}

TEST(ProcessFacts, ApplicationFromTheCgroup) {
    // The name is what remains once the "app-" prefix, a launcher such as gnome or flatpak, and
    // the trailing number or instance are gone. Systemd writes a hyphen inside a name as \x2d,
    // which has to be turned back. A folder below the scope must not hide the name, snaps join
    // their two parts with an underscore, and a session scope or an empty name gives nothing.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
         "app-gnome-org.mozilla.firefox-2435.scope\n",
         "org.mozilla.firefox"},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.kde.konsole-77.scope",
         "org.kde.konsole"},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
         "app-gnome-google\\x2dchrome-9.scope/sub",
         "google-chrome"},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-code@a1b2.service",
         "code"},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
         "app-flatpak-org.gimp.GIMP-4242.scope",
         "org.gimp.GIMP"},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
         "snap.firefox.firefox-0b8c8f7e.scope",
         "firefox_firefox"},
        {"0::/user.slice/user-1000.slice/session-2.scope", std::nullopt},
        {"0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-.scope", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [cgroup, expected] : cases) {
        EXPECT_EQ(ProcessFacts::fromCgroup(cgroup), expected) << cgroup;
    }
}

TEST(ProcessFacts, ApplicationFromEnvironmentAndFlatpakInfo) {
    using namespace std::string_literals;
    // Entries are separated by zero bytes, so the literal needs its s suffix: as a plain C string
    // it would end after HOME. The path is cut down to the file name without ".desktop".
    EXPECT_EQ(
        ProcessFacts::fromEnvironment(
            "HOME=/home/a\0GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/firefox-esr.desktop\0"s),
        "firefox-esr");
    // The variable must match from the start of its entry, so a longer name that merely ends the
    // same way does not count.
    EXPECT_EQ(
        ProcessFacts::fromEnvironment("HOME=/home/a\0XGIO_LAUNCHED_DESKTOP_FILE=x.desktop\0"s),
        std::nullopt);
    // Several sections can have a name key. Only the one under [Application] is the application.
    EXPECT_EQ(ProcessFacts::fromFlatpakInfo(
                  "[Instance]\nname=wrong\n[Application]\nname=org.gimp.GIMP\n"),
              "org.gimp.GIMP");
    EXPECT_EQ(ProcessFacts::fromFlatpakInfo("[Runtime]\nname=org.gnome.Platform\n"), std::nullopt);
}

TEST(ProcessFacts, ExecutablesOfADesktopEntry) {
    // The env wrapper, its assignment, the quotes, the folder and the %u placeholder all go,
    // leaving the bare program name. Duplicates are kept, and the Exec of the action section is
    // not picked up.
    EXPECT_EQ(ProcessFacts::executablesOfDesktopEntry(
                  "[Desktop Entry]\nName=Firefox\nTryExec=firefox-esr\n"
                  "Exec=env MOZ_X=1 \"/usr/lib/firefox-esr/firefox-esr\" %u\n"
                  "StartupWMClass=Firefox-esr\n[Desktop Action new]\nExec=other --new\n"),
              (std::vector<std::string>{"firefox-esr", "firefox-esr", "Firefox-esr"}));
}

TEST(ProcessFacts, FindsTheSocketOfAFlowInTheKernelTable) {
    // Addresses are in hex with the bytes of each 32-bit word reversed: 014DD50A reads as 0A D5 4D
    // 01, or 10.213.77.1. Ports are in normal order: 9C40 is 40000 and 01BB is 443.
    const std::string tcp =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
        "timeout inode\n"
        "   0: 014DD50A:9C40 024DD50A:01BB 01 00000000:00000000 00:00000000 00000000  1000 0 "
        "51234 1 0000000000000000 20 4 30 10 -1\n";
    // The same reversal applies to each of the four words, so fd77:0213 appears as 130277FD and
    // the final 1 as 01000000.
    const std::string tcp6 =
        "  sl  local_address                         remote_address                        st "
        "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 130277FD000000000000000001000000:9C41 130277FD000000000000000002000000:01BB 01 "
        "00000000:00000000 00:00000000 00000000  1000 0 61234 1 0000000000000000 20 4 0 10 -1\n";
    const std::string udp =
        "   sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
        "timeout inode ref pointer drops\n"
        "  100: 014DD50A:9C40 00000000:0000 07 00000000:00000000 00:00000000 00000000  1000 0 "
        "71234 2 0000000000000000 0\n";
    const test::Endpoints v4;
    const test::Endpoints v6{"fd77:213::1", 40001, "fd77:213::2", 443};
    test::Endpoints elsewhere;
    elsewhere.destination = "10.213.77.3";
    EXPECT_EQ(ProcessFacts::inodeInTable(tcp, key(v4)), 51234u);
    EXPECT_EQ(ProcessFacts::inodeInTable(tcp6, key(v6)), 61234u);
    // An unconnected UDP socket has a remote side of all zeros, so the local address and port must
    // be enough.
    EXPECT_EQ(ProcessFacts::inodeInTable(udp, key(v4, true)), 71234u);  // never connected
    // A connected TCP row has to match the remote side too; here only the last byte of the
    // destination differs.
    EXPECT_EQ(ProcessFacts::inodeInTable(tcp, key(elsewhere)), std::nullopt);
}

class ProcessIdentityTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test runs going on at the same time out of each other's folder, and
        // the removal clears what an aborted run left behind.
        root = fs::temp_directory_path() / ("kestrova-proc-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "net");
        fs::create_directories(root / "applications");
        write(root / "net" / "tcp",
              "  sl  local_address rem_address   st\n"
              "   0: 014DD50A:9C40 024DD50A:01BB 01 00000000:00000000 00:00000000 00000000  1000 "
              "0 51234 1\n");
        write(root / "applications" / "firefox-esr.desktop",
              "[Desktop Entry]\nExec=/usr/lib/firefox-esr/firefox-esr %u\n");
    }
    void TearDown() override { fs::remove_all(root); }

    static void write(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    // A process with the socket among its descriptors.
    void process(int pid, const std::string& cgroup) {
        const fs::path folder = root / std::to_string(pid);
        fs::create_directories(folder / "fd");
        fs::create_symlink("/dev/null", folder / "fd" / "0");
        // The link text is the information, and its target does not exist. It has to be read as a
        // link and not opened or followed.
        fs::create_symlink("socket:[51234]", folder / "fd" / "7");
        fs::create_symlink("/usr/lib/firefox-esr/firefox-esr", folder / "exe");
        write(folder / "cgroup", cgroup);
    }

    fs::path root;
};

TEST_F(ProcessIdentityTest, FollowsTheSocketToTheApplication) {
    process(4242, "0::/user.slice/app-gnome-org.mozilla.firefox-1.scope\n");
    // The folders made by process() belong to the user running the tests, so getuid() names their
    // owner and getuid() + 1 somebody else.
    ProcessIdentity identity(root, {root / "applications"});
    EXPECT_EQ(identity.application(key({}), getuid()), "org.mozilla.firefox");
    EXPECT_EQ(identity.application(key({}), getuid() + 1), "");  // another user's process
    test::Endpoints elsewhere;
    // No row of the table has this source port, so the search ends without an inode.
    elsewhere.sourcePort = 40999;
    EXPECT_EQ(identity.application(key(elsewhere), getuid()), "");
}

// Many open files must not make a question take long: the scan stops at its limit.
TEST_F(ProcessIdentityTest, GivesUpOnceItHasLookedAtItsShareOfOpenFiles) {
    process(4242, "0::/user.slice/app-gnome-org.mozilla.firefox-1.scope\n");
    // A limit of 0 leaves no descriptor to look at, while 1000 is far more than the two that
    // process() creates.
    const std::vector<std::pair<std::size_t, std::string>> cases{
        {0, ""},
        {1000, "org.mozilla.firefox"},
    };
    for (const auto& [limit, app] : cases) {
        ProcessIdentity identity(root, {root / "applications"}, limit);
        EXPECT_EQ(identity.application(key({}), getuid()), app) << limit;
    }
}

TEST_F(ProcessIdentityTest, FallsBackToTheExecutablesDesktopEntry) {
    // A session scope names no application, so the exe link has to be matched with the Exec line
    // of the desktop entry. The answer is the name of that entry's file.
    process(4242, "0::/user.slice/user-1000.slice/session-2.scope\n");
    ProcessIdentity identity(root, {root / "applications"});
    EXPECT_EQ(identity.application(key({}), std::nullopt), "firefox-esr");
}

}  // namespace processidentitytest
}  // namespace
}  // namespace kestrova
