/*
 * Pins the stored form of the usage ledger, which holds one day's seconds per identifier, and that
 * of the usage history, against fixture files. Encoding must give the fixture's exact text and
 * decoding must give the value back. The remaining tests cover what decode refuses, and how load
 * and save go through a defaults store held in memory.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>

#include "core/policy/UsageHistory.h"
#include "core/policy/UsageLedger.h"
#include "platform/memory/MemoryDefaultsStore.h"

namespace kestrova {
namespace {
namespace usageledgertest {

// Both texts must parse, since the optional is dereferenced without a check. The JSON literals
// below spell the first one out again and have to match it.
const Uuid first = *Uuid::parse("0F8E5A4C-1B2D-4E3F-8A9B-0C1D2E3F4A5B");
const Uuid second = *Uuid::parse("6A1C0B7E-9D2F-4C3A-B5E8-7F9A0B1C2D3E");

Bytes bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// A fixture's one line, without its final newline.
std::string fixture(const std::string& name) {
    // A file that cannot be opened leaves the line empty instead of throwing, and the comparisons
    // with it then fail.
    std::ifstream file(std::string(KESTROVA_TEST_DATA_DIR) + "/policy/fixtures/" + name);
    std::string line;
    std::getline(file, line);
    return line;
}

std::string text(const Bytes& data) {
    return std::string(data.begin(), data.end());
}

TEST(UsageLedger, WritesAndReadsTheStoredForm) {
    const UsageLedger ledger{"2026-12-14", {{first, 59.9}, {second, 3600.5}}};
    EXPECT_EQ(text(ledger.encode()), fixture("usage-ledger.json"));
    EXPECT_EQ(UsageLedger::decode(bytes(fixture("usage-ledger.json"))), ledger);
}

TEST(UsageHistoryForm, WritesAndReadsTheStoredForm) {
    UsageHistory history;
    history.days["2026-12-12"] = {{first, 1200}};
    history.days["2026-12-13"] = {{first, 59.9}, {second, 3600.5}};
    EXPECT_EQ(text(history.encode()), fixture("usage-history.json"));
    EXPECT_EQ(UsageHistory::decode(bytes(fixture("usage-history.json"))), history);
}

TEST(UsageLedger, UnreadableDocumentsGiveNothing) {
    const char* const cases[] = {
        "",
        "[]",
        R"({"dayKey":"2026-12-14"})",
        R"({"seconds":{}})",
        R"({"dayKey":7,"seconds":{}})",
        R"({"dayKey":"2026-12-14","seconds":[]})",
        R"({"dayKey":"2026-12-14","seconds":{"not an id":1}})",
        R"({"dayKey":"2026-12-14","seconds":{"0F8E5A4C-1B2D-4E3F-8A9B-0C1D2E3F4A5B":"1"}})",
    };
    // A ledger needs both keys, with a text as the day, an object as the seconds, identifiers as
    // its keys and numbers as its values. A failure gives no ledger at all, where the history
    // gives an empty one.
    for (const char* json : cases)
        EXPECT_EQ(UsageLedger::decode(bytes(json)), std::nullopt) << json;
}

TEST(UsageLedger, NullAndNonFiniteCountsAreZero) {
    const auto read = UsageLedger::decode(
        bytes(R"({"dayKey":"2026-12-14","seconds":{"0F8E5A4C-1B2D-4E3F-8A9B-0C1D2E3F4A5B":null},"x":1})"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->secondsFor(first), 0);

    // JSON has no infinity, so the count cannot survive encoding; the ledger must still decode,
    // with 0 in its place.
    const UsageLedger odd{"2026-12-14", {{first, std::numeric_limits<double>::infinity()}}};
    EXPECT_EQ(UsageLedger::decode(odd.encode())->secondsFor(first), 0);
}

TEST(UsageLedger, LoadFallsBackToAnEmptyLedgerForToday) {
    struct Case {
        const char* name;
        std::optional<DefaultsValue> stored;
        UsageLedger expected;
    };
    const UsageLedger stored{"2026-12-13", {{first, 12}}};
    const UsageLedger empty{"2026-12-14", {}};
    const Case cases[] = {
        {"nothing stored", std::nullopt, empty},
        {"without seconds", bytes(R"({"dayKey":"2026-12-13"})"), empty},
        {"another type", std::string("text"), empty},
        {"a ledger of yesterday", stored.encode(), stored},
    };
    // The day passed to load is used only when no ledger can be read. Yesterday's ledger comes
    // back with its own day key, so a caller has to compare that key with today.
    for (const Case& c : cases) {
        MemoryDefaultsStore store;
        if (c.stored)
            store.set(UsageLedger::storeKey, *c.stored);
        EXPECT_EQ(UsageLedger::load(store, "2026-12-14"), c.expected) << c.name;
    }
}

TEST(UsageLedger, SaveWritesTheStoreKey) {
    MemoryDefaultsStore store;
    const UsageLedger ledger{"2026-12-14", {{second, 1.5}}};
    ASSERT_TRUE(ledger.save(store));
    // The key is written out here because load and save share the constant, and a round trip alone
    // would still pass if its value changed.
    EXPECT_EQ(store.data("kestrova.mac.usage.v1"), ledger.encode());
    EXPECT_EQ(UsageLedger::load(store, "2030-01-01"), ledger);
}

}  // namespace usageledgertest
}  // namespace
}  // namespace kestrova
