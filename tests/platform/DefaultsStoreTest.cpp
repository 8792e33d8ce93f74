// The typed-store behaviour every DefaultsStore backend shares.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <thread>

#include "TestSupport.h"
#include "TypedDefaultsCases.h"
#include "platform/linux/SqliteDefaultsStore.h"
#include "platform/memory/MemoryDefaultsStore.h"

namespace kestrova {
namespace {
namespace defaultsstoretest {

using test::expectReadsOnlyAsOwnType;
using test::StringList;
using test::typedCases;

// A suite parameter: `make` gets the fixture's temporary folder and returns the store under test.
// A backend that keeps nothing on disk may ignore the folder.
struct Backend {
    std::string name;
    std::function<std::unique_ptr<DefaultsStore>(const std::filesystem::path& folder)> make;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the same namespace as Backend. Without it a failure would show the struct's raw bytes.
void PrintTo(const Backend& backend, std::ostream* out) {
    *out << backend.name;
}

class DefaultsStoreTest : public testing::TestWithParam<Backend> {
protected:
    test::TemporaryFolder folder_;
    // Declared after `folder_` because members are built in order and destroyed in reverse: the
    // folder exists before the store is made in it, and the store is gone before the folder is.
    std::unique_ptr<DefaultsStore> store_ = GetParam().make(folder_.path());
};

TEST_P(DefaultsStoreTest, EachTypeReadsBackOnlyAsItself) {
    for (const auto& c : typedCases())
        ASSERT_TRUE(store_->set(c.key, c.value)) << c.name;
    // A second loop, so that every case is stored before the first is read: a write that disturbed
    // another key would show here.
    for (const auto& c : typedCases())
        expectReadsOnlyAsOwnType(*store_, c);
}

TEST_P(DefaultsStoreTest, OverwritingOneKeyReplacesValueAndType) {
    // Taken by copy, since the key is replaced. With every case under one key, each write has to
    // displace the value and the type the case before it left.
    for (auto c : typedCases()) {
        c.key = "kestrova.shared";
        ASSERT_TRUE(store_->set(c.key, c.value)) << c.name;
        expectReadsOnlyAsOwnType(*store_, c);
    }
}

TEST_P(DefaultsStoreTest, NotANumberSurvives) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    ASSERT_TRUE(store_->set("number", nan));
    ASSERT_TRUE(store_->set("dictionary", DefaultsDictionary{{"n", nan}}));

    const auto number = store_->number("number");
    ASSERT_TRUE(number);
    // NaN is unequal to itself, so EXPECT_EQ would fail even on a correctly stored value.
    EXPECT_TRUE(std::isnan(*number));
    const auto dictionary = store_->dictionary("dictionary");
    ASSERT_TRUE(dictionary);
    const auto* inner = std::get_if<double>(&dictionary->at("n").value);
    ASSERT_TRUE(inner);
    EXPECT_TRUE(std::isnan(*inner));
}

TEST_P(DefaultsStoreTest, RemoveTakesOnlyItsKeyAndAcceptsAbsentKeys) {
    ASSERT_TRUE(store_->set("kept", std::int64_t{1}));
    ASSERT_TRUE(store_->set("gone", std::string("x")));

    EXPECT_TRUE(store_->remove("gone"));
    // The key is already gone: removing reports whether the key is absent afterwards, not whether
    // there was something to take away.
    EXPECT_TRUE(store_->remove("gone"));
    EXPECT_TRUE(store_->remove("never there"));

    EXPECT_EQ(store_->value("gone"), std::nullopt);
    EXPECT_EQ(store_->integer("kept"), 1);
}

TEST_P(DefaultsStoreTest, UpdateSeesTheCurrentValueAndStoresItsResult) {
    struct UpdateCase {
        std::string name;
        // No value in `before` means the key is not set; no value in `result` means the change
        // returns nothing, which must leave the key absent.
        std::optional<DefaultsValue> before;
        std::optional<DefaultsValue> result;
    };
    const std::vector<UpdateCase> cases = {
        {"adds to an absent key", std::nullopt, StringList{"first"}},
        {"changes a value", StringList{"first"}, StringList{"first", "second"}},
        {"changes the type", std::int64_t{3}, std::string("three")},
        {"removes when the change gives nothing", StringList{"first"}, std::nullopt},
        {"leaves an absent key absent", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A key for each case, so that what one case stored is not the next one's starting value.
        const std::string key = "kestrova.update." + c.name;
        if (c.before) {
            ASSERT_TRUE(store_->set(key, *c.before));
        }

        std::optional<DefaultsValue> seen;
        int calls = 0;
        EXPECT_TRUE(store_->update(key, [&](std::optional<DefaultsValue> current) {
            ++calls;
            seen = std::move(current);
            return c.result;
        }));

        // `seen` starts out empty, so for an absent key the comparison below would pass even if
        // the change had not run; the count proves that it did, and just once.
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(seen, c.before);
        EXPECT_EQ(store_->value(key), c.result);
    }
}

TEST_P(DefaultsStoreTest, UpdatesFromSeveralThreadsLoseNothing) {
    constexpr int threads = 4;
    constexpr int appends = 50;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // `t` is captured by value because the loop goes on changing it while the thread runs.
        workers.emplace_back([&, t] {
            for (int n = 0; n < appends; ++n) {
                // Reading, appending and storing must be one step: if two threads were given the
                // same list, the later store would drop the other's entry and the final size would
                // fall below 4 * 50 = 200.
                store_->update("log", [&](std::optional<DefaultsValue> current) {
                    auto list = current ? std::get<StringList>(current->value) : StringList{};
                    list.push_back(std::to_string(t) + "-" + std::to_string(n));
                    return std::optional<DefaultsValue>(std::move(list));
                });
            }
        });
    }
    for (auto& worker : workers)
        worker.join();

    const auto list = store_->stringList("log");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), std::size_t{threads * appends});
}

TEST_P(DefaultsStoreTest, ContentVersionGrowsByOneForEachOwnWriteAndNotForReads) {
    // Callers that cache what they decoded rely on the exact step: a write of their
    // own adds one, so any larger move means someone else wrote too.
    const auto start = store_->contentVersion();
    ASSERT_TRUE(start.has_value());
    // The order makes each write a real change: set creates the key, update turns its integer into
    // a boolean, and remove finds a key to take. The version must end at start + 3.
    const std::function<bool()> writes[] = {
        [&] { return store_->set("key", std::int64_t{1}); },
        [&] { return store_->update("key", [](auto) { return DefaultsValue(true); }); },
        [&] { return store_->remove("key"); },
    };
    std::int64_t expected = *start;
    for (const auto& write : writes) {
        ASSERT_TRUE(write());
        EXPECT_EQ(store_->contentVersion(), ++expected);
    }
    EXPECT_EQ(store_->value("key"), std::nullopt);
    EXPECT_EQ(store_->contentVersion(), expected) << "only read";
}

INSTANTIATE_TEST_SUITE_P(
    Backends, DefaultsStoreTest,
    testing::Values(Backend{"Memory",
                            [](const std::filesystem::path&) -> std::unique_ptr<DefaultsStore> {
                                return std::make_unique<MemoryDefaultsStore>();
                            }},
                    Backend{
                        "Sqlite",
                        [](const std::filesystem::path& folder) -> std::unique_ptr<DefaultsStore> {
                            // The database lies in the fixture's own temporary folder, so tests do
                            // not see each other's values.
                            return std::make_unique<SqliteDefaultsStore>(folder /
                                                                         "defaults.sqlite");
                        }}),
    [](const testing::TestParamInfo<Backend>& backend) { return backend.param.name; });

}  // namespace defaultsstoretest
}  // namespace
}  // namespace kestrova
