/*
 * Checks when quitting is refused and what the refusal says. Each test builds a Decision by hand
 * and passes it to quitRefusal with a flag for the watchdog; an empty result means quitting may go
 * ahead. The first test varies what is blocked and follows the count in the message, the second
 * varies the flag and follows the explanation.
 */
#include <gtest/gtest.h>

#include "app/shell/QuitGuard.h"

namespace kestrova::app {
namespace {
namespace quitguardtest {

struct Case {
    const char* name;
    Decision decision;
    // Empty means no refusal is expected at all, not a refusal with an empty message.
    std::optional<std::string> message;
};

Decision blocking(TextSet apps, TextSet hosts, bool everything = false) {
    Decision decision;
    decision.blockedApps = std::move(apps);
    decision.blockedHosts = std::move(hosts);
    decision.shieldsEverything = everything;
    return decision;
}

TEST(QuitGuard, RefusesWhileAnythingIsBlocked) {
    // The count adds applications and hosts: two and one give 3, and a single one takes the
    // singular "thing". Shielding everything refuses by itself, even though its lists are empty
    // and the count reads 0.
    const Case cases[] = {
        {"nothing blocked", Decision{}, std::nullopt},
        {"one application", blocking({"chess"}, {}), "Kestrova is blocking 1 thing."},
        {"two applications and a host", blocking({"chess", "mail"}, {"example.com"}),
         "Kestrova is blocking 3 things."},
        {"the Anchor over everything, nothing listed", blocking({}, {}, true),
         "Kestrova is blocking 0 things."},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        const auto refusal = quitRefusal(item.decision, false);
        // Has to stop the test on a mismatch, since the message is dereferenced below once a
        // refusal is present.
        ASSERT_EQ(refusal.has_value(), item.message.has_value());
        if (!refusal) {
            continue;
        }
        EXPECT_EQ(refusal->message, *item.message);
        EXPECT_EQ(refusal->button, "Keep Running");
        EXPECT_EQ(refusal->informative,
                  "It keeps running until every rule is open. Killing it ends enforcement until "
                  "Kestrova is opened again; that is the one escape, and it is meant to be a "
                  "deliberate one.");
    }
}

// The refusal says what a kill buys: seconds while the watchdog reopens Kestrova, the
// rest of the evening without it.
TEST(QuitGuard, TheRefusalSaysWhatTheWatchdogMakesOfAKill) {
    const struct {
        bool watchdogOn;
        const char* informative;
    } cases[] = {
        {true,
         "It keeps running until every rule is open. Killing it buys seconds, not an evening: "
         "the watchdog opens Kestrova again within about ten seconds."},
        {false,
         "It keeps running until every rule is open. Killing it ends enforcement until "
         "Kestrova is opened again; that is the one escape, and it is meant to be a "
         "deliberate one."},
    };
    for (const auto& item : cases) {
        // The decision is the same in both cases, so the differing text depends on the watchdog
        // flag alone.
        const auto refusal = quitRefusal(blocking({"chess"}, {}), item.watchdogOn);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->informative, item.informative);
    }
}

}  // namespace quitguardtest
}  // namespace
}  // namespace kestrova::app
