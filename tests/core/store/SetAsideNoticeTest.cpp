#include <gtest/gtest.h>

#include "core/store/SetAsideNotice.h"
#include "core/store/SharedStore.h"
#include "platform/memory/ManualClock.h"
#include "platform/memory/MemoryDefaultsStore.h"
#include "platform/memory/MemorySystemLog.h"

namespace kestrova {
namespace {
namespace setasidenoticetest {

const std::string database = "/home/ada/.local/share/kestrova/group.sqlite";

// An unreadable document, loaded as the application loads it at launch.
struct Loaded {
    MemoryDefaultsStore defaults;
    ManualClock clock;
    MemorySystemLog log;
    SharedStore store{defaults, clock, log, SharedStore::applicationIdentifier()};
    SharedState state;

    explicit Loaded(std::optional<std::string> document) {
        if (document)
            defaults.set(SharedStore::stateKey, Bytes(document->begin(), document->end()));
        state = store.load();
    }
};

TEST(SetAsideNotice, AnUnreadableStateIsToldWithWhereItWasKept) {
    Loaded loaded(std::string("{\"config\": {\"targets\": [tru"));
    const auto notice = SetAsideNotice::of(loaded.defaults, loaded.state, database, std::nullopt);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->title, "Your saved rules could not be read");
    EXPECT_EQ(notice->body,
              "Kestrova could not read the rules saved in " + database +
                  " and set them aside in the same file (as \"kestrova.state.v1.unreadable\"), so "
                  "it starts without them.");
}

TEST(SetAsideNotice, NothingIsToldOfAFreshStartOrOnceThereAreRulesAgain) {
    Loaded fresh(std::nullopt);
    EXPECT_FALSE(SetAsideNotice::of(fresh.defaults, fresh.state, database, std::nullopt));

    Loaded lost(std::string("not json"));
    lost.state.config.targets.push_back(Target{});
    EXPECT_FALSE(SetAsideNotice::of(lost.defaults, lost.state, database, std::nullopt));
}

TEST(SetAsideNotice, ADatabaseThatDidNotOpenIsToldWithBothFiles) {
    Loaded standIn(std::nullopt);
    const auto notice = SetAsideNotice::of(standIn.defaults, standIn.state, "/tmp/stand-in.sqlite",
                                           database);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->body, "Kestrova could not open " + database +
                                ", where your rules are saved, and left it as it is. Until it "
                                "opens, Kestrova keeps its rules in /tmp/stand-in.sqlite.");
}

}  // namespace setasidenoticetest
}  // namespace
}  // namespace kestrova
