/*
 * Checks how SharedSuite picks between the group's database and the process's own, and when it
 * carries values from one to the other. The tests use the same folder layout, prepare either file
 * through SqliteDefaultsStore, open the suite, and then read the files directly to see where the
 * values really went. The last test runs separate logger processes against the group's file and
 * checks the shared log line by line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/store/SharedStore.h"
#include "platform/linux/SharedSuite.h"

extern char** environ;

namespace kestrova {
namespace {
namespace sharedsuitetest {

const std::string group = "group.test.kestrova";
const std::string bundle = "test.kestrova.mac";
const Bytes olderDocument{'{', '}'};

class SharedSuiteTest : public testing::Test {
protected:
    std::filesystem::path groupFile() const { return folder_.path() / (group + ".sqlite"); }
    std::filesystem::path standardFile() const { return folder_.path() / (bundle + ".sqlite"); }

    test::TemporaryFolder folder_;
};

// The suite is closed at the end of the inner scope, so the value is read back from the file by a
// fresh store and not through the suite that wrote it.
TEST_F(SharedSuiteTest, OpensTheGroupsDatabaseWithoutCreatingTheProcesssOwn) {
    {
        const SharedSuite suite = SharedSuite::open(folder_.path(), group, bundle);
        EXPECT_FALSE(suite.migrated());
        EXPECT_EQ(suite.path(), groupFile());
        ASSERT_TRUE(suite.defaults().set("kestrova.link.name", std::string("desk")));
    }
    EXPECT_EQ(SqliteDefaultsStore(groupFile()).string("kestrova.link.name"), "desk");
    EXPECT_FALSE(std::filesystem::exists(standardFile()));
}

TEST_F(SharedSuiteTest, CarriesTheOlderStoreOverOnce) {
    {
        // The older store is filled and closed before the suite first opens, since the carrying
        // over is expected during that open.
        SqliteDefaultsStore standard(standardFile());
        ASSERT_TRUE(standard.set("kestrova.state.v1", olderDocument));
        ASSERT_TRUE(standard.set("kestrova.mac.onboarded", true));
    }
    {
        const SharedSuite suite = SharedSuite::open(folder_.path(), group, bundle);
        EXPECT_TRUE(suite.migrated());
        EXPECT_EQ(suite.defaults().data("kestrova.state.v1"), olderDocument);
        EXPECT_EQ(suite.defaults().boolean("kestrova.mac.onboarded"), true);
        EXPECT_EQ(suite.defaults().boolean("kestrova.mac.migrated"), true);
        // Taking the marker away makes the second open a harder test: the older file still holds
        // its values and nothing marks them as moved, yet they must not be carried again.
        ASSERT_TRUE(suite.defaults().remove("kestrova.mac.migrated"));
    }
    const SharedSuite again = SharedSuite::open(folder_.path(), group, bundle);
    EXPECT_FALSE(again.migrated());
    // This tests that the optional is empty, so a stored false would fail too; a marker written
    // again would show a second move.
    EXPECT_FALSE(again.defaults().boolean("kestrova.mac.migrated"));
    EXPECT_EQ(SqliteDefaultsStore(standardFile()).data("kestrova.state.v1"), olderDocument);
}

TEST_F(SharedSuiteTest, FallsBackToTheProcesssOwnDatabaseWhenTheGroupsCannotOpen) {
    // A folder where the group's file should be cannot be opened as a database.
    std::filesystem::create_directories(groupFile());
    const SharedSuite suite = SharedSuite::open(folder_.path(), group, bundle);
    ASSERT_TRUE(suite.defaults().set("kestrova.link.name", std::string("desk")));
    EXPECT_FALSE(suite.migrated());
    // The path must name the file really in use, which the next line confirms by finding the value
    // there.
    EXPECT_EQ(suite.path(), standardFile());
    EXPECT_EQ(SqliteDefaultsStore(standardFile()).string("kestrova.link.name"), "desk");
}

TEST_F(SharedSuiteTest, TwoProcessesLoggingTogetherLoseNoLine) {
    constexpr int perThread = 60;  // 2 processes x 2 threads stay under the cap
    // The file is created and closed again before the processes start, so they do not race to
    // create it.
    ASSERT_TRUE(SqliteDefaultsStore(groupFile()).isOpen());
    const std::vector<std::pair<std::string, std::string>> processes{
        {SharedStore::applicationIdentifier(), "linux"},
        {SharedStore::widgetIdentifier(), "widgets"}};

    std::vector<std::vector<std::string>> commands;
    for (const auto& [identifier, tag] : processes) {
        std::vector<std::string> arguments = {KESTROVA_STORE_LOGGER, groupFile().string(),
                                              identifier, std::to_string(perThread)};
        commands.push_back(std::move(arguments));
    }
    for (int status : test::runTogether(commands))
        EXPECT_TRUE(test::exitedCleanly(status)) << "status " << status;

    const auto lines = SqliteDefaultsStore(groupFile()).stringList("kestrova.log.v1");
    ASSERT_TRUE(lines);
    // With 60 lines from each thread the log must hold 2 x 2 x 60 = 240 lines.
    ASSERT_EQ(lines->size(), std::size_t{2 * 2 * perThread});
    for (const auto& [identifier, tag] : processes) {
        for (std::string thread : {"t0", "t1"}) {
            const std::string mark = " [" + tag + "] " + thread + "-";
            std::vector<std::string> own;
            for (const std::string& line : *lines) {
                // For the mark " [linux] t0-", a line ending in " [linux] t0-17" yields "17".
                const auto at = line.find(mark);
                if (at != std::string::npos)
                    own.push_back(line.substr(at + mark.size()));
            }
            std::vector<std::string> expected;
            for (int n = 0; n < perThread; ++n)
                expected.push_back(std::to_string(n));
            // Lines of different threads may interleave freely, but those of one thread must run
            // from 0 to 59 in order, with no gap or repeat.
            EXPECT_EQ(own, expected) << tag << " " << thread;
        }
    }
}

}  // namespace sharedsuitetest
}  // namespace
}  // namespace kestrova
