/*
 * Saves and loads filter rules in a temporary folder, checking that they come back equal, that the
 * permissions are tight and that failures are reported. Each test starts without the folder and
 * creates what it needs.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "filter/RulesStore.h"

namespace kestrova {
namespace {
namespace rulesstoretest {

namespace fs = std::filesystem;

class RulesStoreTest : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("kestrova-rules-" + std::to_string(getpid()));
        fs::remove_all(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Keeps only the permission bits. The result of stat() is not looked at, so a missing path
    // reads as 0 and fails the comparison.
    static unsigned mode(const fs::path& path) {
        struct stat info {};
        stat(path.c_str(), &info);
        return info.st_mode & 0777;
    }

    fs::path folder;
};

TEST_F(RulesStoreTest, KeepsTheRulesWhereOnlyRootReadsThem) {
    fs::create_directories(folder);
    // Opens the folder up first, so the 0700 seen later must come from save().
    chmod(folder.c_str(), 0755);
    const RulesStore store(folder);
    EXPECT_EQ(store.load(), std::nullopt);
    const FilterRules rules{{"a.example", "b.example"}, Date::fromSeconds(1'800'000'000), 7};
    std::string error;
    ASSERT_TRUE(store.save(rules, error)) << error;
    EXPECT_EQ(store.load(), rules);
    EXPECT_EQ(mode(store.file()), 0600u);
    EXPECT_EQ(mode(folder), 0700u);
    // No temporary file may remain beside the saved rules.
    EXPECT_FALSE(fs::exists(folder / "rules.json.new"));
}

TEST_F(RulesStoreTest, UnreadableOrUnwritableStoresGiveNothing) {
    fs::create_directories(folder);
    std::ofstream(folder / "rules.json") << "{\"hosts\":[\"a\"],\"until\":\"soon\",\"version\":1}";
    EXPECT_EQ(RulesStore(folder).load(), std::nullopt);

    // A plain file stands where the folder should be, which stops even root from saving.
    std::ofstream(folder / "a-file") << "";
    std::string error;
    EXPECT_FALSE(RulesStore(folder / "a-file").save(FilterRules::empty(), error));
    EXPECT_FALSE(error.empty());
}

}  // namespace rulesstoretest
}  // namespace
}  // namespace kestrova
