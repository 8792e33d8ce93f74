/*
 * Checks that SuiteMigration copies an older store into a suite that has no document yet, and
 * otherwise leaves the suite alone. A table gives the contents of both stores beforehand and the
 * suite's contents afterwards, and one test plays each row on each backend.
 */
#include <gtest/gtest.h>

#include <map>

#include "StoreTestSupport.h"
#include "core/store/SuiteMigration.h"

namespace kestrova {
namespace {
namespace suitemigrationtest {

using Contents = std::map<std::string, DefaultsValue>;

// The two documents differ, so the result shows whether the suite kept its own or received the
// older one.
const Bytes oldDocument{'{', '}'};
const Bytes newDocument{'[', ']'};
const std::vector<std::string> oldLog{"a line"};

// Looks up a fixed list of keys, so a key missing from the list would go unnoticed in the
// comparisons. Add new keys here when the migration learns to copy them.
Contents contents(const DefaultsStore& store) {
    Contents found;
    for (const char* key : {"kestrova.state.v1", "kestrova.log.v1", "kestrova.mac.usage.v1",
                            "kestrova.mac.onboarded", "kestrova.mac.migrated", "other"}) {
        if (auto value = store.value(key)) {
            found.emplace(key, *value);
        }
    }
    return found;
}

struct MigrationCase {
    std::string name;
    Contents suite;
    Contents standard;
    bool moved;
    Contents suiteAfter;
};

const std::vector<MigrationCase>& migrationCases() {
    // A document counts only if it is stored as data: text under that key makes the suite look
    // empty, or the older store look absent. When a copy takes place, absent keys are skipped,
    // "other" stays behind and the migrated flag is set. Without a copy no flag appears, and the
    // older log is not taken over by itself.
    static const std::vector<MigrationCase> cases{
        {"nothing anywhere", {}, {}, false, {}},
        {"older store without the usage key",
         {},
         {{"kestrova.state.v1", oldDocument},
          {"kestrova.log.v1", oldLog},
          {"kestrova.mac.onboarded", true},
          {"other", std::string("stays")}},
         true,
         {{"kestrova.state.v1", oldDocument},
          {"kestrova.log.v1", oldLog},
          {"kestrova.mac.onboarded", true},
          {"kestrova.mac.migrated", true}}},
        {"suite already holds a document",
         {{"kestrova.state.v1", newDocument}},
         {{"kestrova.state.v1", oldDocument}, {"kestrova.log.v1", oldLog}},
         false,
         {{"kestrova.state.v1", newDocument}}},
        {"suite's document that is not data counts as absent",
         {{"kestrova.state.v1", std::string("text")}},
         {{"kestrova.state.v1", oldDocument}, {"kestrova.mac.usage.v1", std::int64_t{7}}},
         true,
         {{"kestrova.state.v1", oldDocument},
          {"kestrova.mac.usage.v1", std::int64_t{7}},
          {"kestrova.mac.migrated", true}}},
        {"older document that is not data is no store",
         {},
         {{"kestrova.state.v1", std::string("text")}, {"kestrova.log.v1", oldLog}},
         false,
         {}},
    };
    return cases;
}

class SuiteMigrationTest : public testing::TestWithParam<test::Backend> {
protected:
    test::TemporaryFolder folder_;
};

TEST_P(SuiteMigrationTest, CopiesAnOlderStoreOnlyIntoASuiteWithoutADocument) {
    for (const auto& c : migrationCases()) {
        SCOPED_TRACE(c.name);
        // The case name is part of the file name, so SQLite cases do not see each other's
        // contents.
        const auto suite = GetParam().make(folder_.path() / (c.name + "-suite.sqlite"));
        const auto standard = GetParam().make(folder_.path() / (c.name + "-standard.sqlite"));
        for (const auto& [key, value] : c.suite) {
            ASSERT_TRUE(suite->set(key, value));
        }
        for (const auto& [key, value] : c.standard) {
            ASSERT_TRUE(standard->set(key, value));
        }

        EXPECT_EQ(SuiteMigration::run(*suite, *standard), c.moved);
        EXPECT_EQ(contents(*suite), c.suiteAfter);
        // The migration copies and does not move, so the older store must still hold everything it
        // was given.
        EXPECT_EQ(contents(*standard), c.standard) << "the older store is left alone";
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SuiteMigrationTest, testing::ValuesIn(test::backends()),
                         test::backendName);

}  // namespace suitemigrationtest
}  // namespace
}  // namespace kestrova
