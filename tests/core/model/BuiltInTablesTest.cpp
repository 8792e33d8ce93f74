/*
 * Guards the data in the built-in tables rather than the code that searches them. Row counts, key
 * forms, tier totals and links between tables are pinned to fixed numbers, so adding, removing or
 * retiering a row means updating the figures here too. Keys are copied out of each table first,
 * which lets one loop check tables of different types.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "foundation/Unicode.h"
#include "core/model/AppUtility.h"
#include "core/model/Companions.h"
#include "core/model/Hosts.h"
#include "core/model/RuleSuggestion.h"

namespace kestrova {
namespace {
namespace builtintablestest {

// Works for keyed and ordered tables alike, since the rows of both are pairs. Repeated keys are
// kept, so that the uniqueness check can notice them.
template <class Table>
std::vector<std::string> keysOf(const Table& table) {
    std::vector<std::string> keys;
    for (const auto& row : table) {
        keys.push_back(row.first);
    }
    return keys;
}

struct TableCase {
    const char* name;
    std::vector<std::string> keys;
    std::size_t rows;
    bool hosts;  // keys are hosts in their stored form
};

TEST(BuiltInTables, HaveTheirRowCountsAndUniqueLowerCaseKeys) {
    const TableCase cases[] = {
        {"advice by name", keysOf(AppUtility::names()), 152, false},
        {"advice by identifier", keysOf(AppUtility::bundleIDs()), 133, false},
        {"advice by prefix", keysOf(AppUtility::bundleIDPrefixes()), 13, false},
        {"advice by host", keysOf(AppUtility::hosts()), 98, true},
        {"proper names", keysOf(AppUtility::properNames()), 34, false},
        {"names by identifier", keysOf(AppUtility::properNameByBundleID()), 85, false},
        {"first rules by name", keysOf(RuleSuggestion::names()), 11, false},
        {"first rules by identifier", keysOf(RuleSuggestion::bundleIDs()), 10, false},
        {"first rules by host", keysOf(RuleSuggestion::hosts()), 9, true},
    };
    for (const TableCase& table : cases) {
        SCOPED_TRACE(table.name);
        EXPECT_EQ(table.keys.size(), table.rows);
        // A set drops repeats, so its size falls below the row count as soon as one key occurs
        // twice.
        EXPECT_EQ(std::set<std::string>(table.keys.begin(), table.keys.end()).size(), table.rows);
        for (const std::string& key : table.keys) {
            // Lookups lower-case the identifier but compare rows as stored, so a key with a
            // capital letter could never be matched.
            EXPECT_EQ(key, Unicode::lowercased(key));
            if (table.hosts) {
                // A host is normalised before lookup, so a key that normalising would change, or
                // reduce to nothing, could not be found by its own spelling.
                EXPECT_EQ(Hosts::normalize(key), key);
            }
        }
    }
}

TEST(BuiltInTables, AdviceTiersAndDetailsAreAsListed) {
    auto count = [](const auto& table, Utility tier) {
        std::size_t n = 0;
        for (const auto& row : table) {
            n += row.second.utility == tier ? 1 : 0;
        }
        return n;
    };
    // Indexed by the tier's numeric value, so the order of these figures follows the order of the
    // Utility values. Each list adds up to its table's row count, for example 21 + 54 + 43 + 34 =
    // 152, so no row falls outside the tiers.
    const std::vector<std::size_t> byName = {21, 54, 43, 34};
    const std::vector<std::size_t> byIdentifier = {11, 52, 38, 32};
    const std::vector<std::size_t> byHost = {4, 38, 29, 27};
    for (Utility::Value tier : Utility::allCases) {
        EXPECT_EQ(count(AppUtility::names(), tier), byName[tier]);
        EXPECT_EQ(count(AppUtility::bundleIDs(), tier), byIdentifier[tier]);
        EXPECT_EQ(count(AppUtility::hosts(), tier), byHost[tier]);
    }
    // Details sit on essential rows only; "health" is essential without one.
    for (const auto* table : {&AppUtility::names(), &AppUtility::bundleIDs()}) {
        // Checked in one direction only: a detail requires the essential tier, but an essential
        // row may go without a detail.
        for (const auto& [key, advice] : *table) {
            if (advice.detail) {
                EXPECT_EQ(advice.utility, Utility::essential) << key;
            }
        }
    }
    EXPECT_EQ(AppUtility::names().at("health"), (AppUtility::Advice{Utility::essential, {}}));
    EXPECT_EQ(AppUtility::names().at("duo mobile").detail,
              "Blocking an authenticator means you cannot sign in to anything that asks for a "
              "code.");
}

// Every named identifier must also have advice, but not the reverse: 133 identifiers are advised
// on and only 85 are named.
TEST(BuiltInTables, NamesByIdentifierBelongToAdvisedApplications) {
    for (const auto& [id, name] : AppUtility::properNameByBundleID()) {
        EXPECT_TRUE(AppUtility::bundleIDs().contains(id)) << id;
        EXPECT_FALSE(name.empty());
    }
}

TEST(BuiltInTables, CompanionPairsHoldTheirIdentifiersAndHosts) {
    const auto& pairs = Companions::pairs();
    // Ends the test if the count is off, which keeps the access to index 32 below within range.
    ASSERT_EQ(pairs.size(), 83U);
    std::set<std::string> ids;
    std::set<std::string> hosts;
    // Counted beside the sets so that repeats show: 89 identifiers seen and 89 distinct means none
    // belongs to two pairs, and the same goes for the 87 hosts.
    std::size_t idCount = 0;
    std::size_t hostCount = 0;
    for (const Companions::Pair& pair : pairs) {
        // Names and hosts are required, while a pair without any bundle identifier would pass.
        EXPECT_FALSE(pair.names.empty());
        EXPECT_FALSE(pair.hosts.empty());
        for (const std::string& id : pair.bundleIDs) {
            EXPECT_EQ(id, Unicode::lowercased(id));
            ids.insert(id);
            ++idCount;
        }
        for (const std::string& host : pair.hosts) {
            EXPECT_EQ(Hosts::normalize(host), host);
            hosts.insert(host);
            ++hostCount;
        }
    }
    EXPECT_EQ(idCount, 89U);
    EXPECT_EQ(hostCount, 87U);
    EXPECT_EQ(ids.size(), 89U);
    EXPECT_EQ(hosts.size(), 87U);
    // The first, one inner and the last pair are pinned, so a change in the order of the list is
    // likely to show even when the totals still agree.
    EXPECT_EQ(pairs.front().names, std::vector<std::string>{"YouTube"});
    EXPECT_EQ(pairs[32].names, (std::vector<std::string>{"Zoom", "zoom.us"}));
    EXPECT_EQ(pairs.back().names, std::vector<std::string>{"craigslist"});
}

}  // namespace builtintablestest
}  // namespace
}  // namespace kestrova
