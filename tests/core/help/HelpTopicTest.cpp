/*
 * Checks the fixed facts about each help topic and the object that holds the topic on show. The
 * HelpTopics functions are tested as plain lookups: names to topics and back, row texts, symbols,
 * and the hub cards that group the topics. HelpRoute has state, so each case makes its own route,
 * sets a topic, registers observers and counts how often they are told.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/help/HelpRoute.h"
#include "core/help/HelpTopic.h"

namespace kestrova {
namespace {
namespace helptopictest {

using namespace HelpTopics;

// One row per topic, in list order. Each name has to lead to its topic and back again, so neither
// direction can change alone.
TEST(HelpTopic, EveryTopicRoutesByItsNameToItsRowAndCard) {
    const struct {
        HelpTopic topic;
        const char* name;
        const char* title;
        const char* detail;
        const char* symbol;
        const char* card;
    } table[] = {
        {HelpTopic::windows, "windows", "Windows and budgets", "Hours you allow, minutes a day",
         "clock", "The rules"},
        {HelpTopic::delay, "delay", "Why changes wait", "The delay, and what shortens it",
         "hourglass", "The rules"},
        {HelpTopic::targets, "targets", "Apps and websites",
         "What Kestrova can hold, and how to add it", "square.grid.2x2", "The rules"},
        {HelpTopic::blocking, "blocking", "How blocking works here",
         "No screen-time service on Linux, so Kestrova does it", "bolt.shield",
         "On this computer"},
        {HelpTopic::devices, "devices", "The Anchor", "One tap here. Your phone's tag lifts it.",
         "laptopcomputer.and.iphone", "The Anchor"},
        {HelpTopic::elsewhere, "elsewhere", "Outside the window",
         "The tray icon, the widget, notifications", "menubar.arrow.up.rectangle",
         "On this computer"},
        {HelpTopic::stuck, "stuck", "If something gets stuck", "What to try, and the one way out",
         "wrench.and.screwdriver", "If you need it"},
        {HelpTopic::about, "about", "About", "What it keeps, and what leaves this computer",
         "info.circle", "If you need it"},
        {HelpTopic::whatsNew, "whatsNew", "What's new", "What changed, version by version",
         "sparkles", "If you need it"},
    };
    // Checked before the loop, which indexes all() by the table's length.
    ASSERT_EQ(all().size(), std::size(table));
    for (std::size_t i = 0; i < std::size(table); ++i) {
        const auto& row = table[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(all()[i], row.topic);  // the table's order is the list's order
        EXPECT_EQ(rawValue(row.topic), row.name);
        EXPECT_EQ(fromRawValue(row.name), row.topic);
        EXPECT_EQ(rowTitle(row.topic), row.title);
        EXPECT_EQ(detail(row.topic, std::nullopt), row.detail);
        EXPECT_EQ(tileSymbol(row.topic), row.symbol);
        // Counts the topic over all cards. The label check inside the loop never runs for a topic
        // that no card holds, so only a count of exactly 1 catches a missing topic as well as one
        // placed twice.
        int cards = 0;
        for (const HubCard& card : hubCards()) {
            for (HelpTopic topic : card.topics) {
                if (topic == row.topic) {
                    ++cards;
                    EXPECT_EQ(card.label, row.card);
                }
            }
        }
        EXPECT_EQ(cards, 1);
    }
}

TEST(HelpTopic, HubCardsKeepTheirOrder) {
    std::vector<std::string_view> labels;
    std::vector<std::size_t> sizes;
    for (const HubCard& card : hubCards()) {
        labels.push_back(card.label);
        sizes.push_back(card.topics.size());
    }
    EXPECT_EQ(labels, (std::vector<std::string_view>{"The rules", "The Anchor",
                                                     "On this computer", "If you need it"}));
    // The sizes add up to 9, one place for each topic in the table above.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{3, 1, 2, 3}));
}

TEST(HelpTopic, OnlyExactNamesMakeATopic) {
    // Names are matched with case and spaces intact, nothing trimmed. "hub" and "help" are no
    // topics either; the second is the window's ID.
    for (const char* text : {"WhatsNew", "whatsnew", "", " windows", "windows ", "hub", "help"}) {
        EXPECT_EQ(fromRawValue(text), std::nullopt) << '"' << text << '"';
    }
}

// A release changes the detail of What's new alone; About ignores it. The version is shown as
// written, so "1.4" is not filled out to 1.4.0.
TEST(HelpTopic, WhatsNewDetailNamesTheCurrentRelease) {
    ReleaseNotes::Release release;
    release.version = "1.4";
    release.headline = "Quieter mornings";
    EXPECT_EQ(detail(HelpTopic::whatsNew, release), "1.4 \u00B7 Quieter mornings");
    EXPECT_EQ(detail(HelpTopic::whatsNew, std::nullopt), "What changed, version by version");
    EXPECT_EQ(detail(HelpTopic::about, release), "What it keeps, and what leaves this computer");
}

TEST(HelpRoute, NotifiesOnlyWhenTheTopicChanges) {
    using T = std::optional<HelpTopic>;
    const struct {
        T from;
        T to;
        bool notifies;
    } cases[] = {
        {std::nullopt, std::nullopt, false},
        {HelpTopic::delay, HelpTopic::delay, false},
        {std::nullopt, HelpTopic::devices, true},
        {HelpTopic::devices, std::nullopt, true},
        {HelpTopic::devices, HelpTopic::about, true},
    };
    for (const auto& c : cases) {
        HelpRoute route;
        // Set before the observer joins, so that reaching the starting topic is not counted.
        route.setTopic(c.from);
        int calls = 0;
        route.observe([&] { ++calls; });
        route.setTopic(c.to);
        // The topic is checked in each case, but the observer is told once for a real change and
        // not at all when the same value is set again. Going to or from the hub, which is nullopt,
        // counts as a change.
        EXPECT_EQ(route.topic(), c.to);
        EXPECT_EQ(calls, c.notifies ? 1 : 0);
    }
}

TEST(HelpRoute, StartsAtTheHubAndStopsTellingAnObserverThatLeft) {
    HelpRoute route;
    EXPECT_EQ(route.topic(), std::nullopt);
    EXPECT_EQ(HelpRoute::windowID, "help");
    int first = 0;
    int second = 0;
    // This one registers first and is told first, so it has already counted the change when the
    // second observer removes it.
    HelpRoute::Token token = route.observe([&] { ++first; });
    // An observer that leaves while being told does not break the round.
    route.observe([&] {
        ++second;
        route.stopObserving(token);
    });
    // Two real changes make two rounds. Round one brings both counters to 1 and removes the first
    // observer; round two reaches only the second, which asks again to remove a token already
    // gone, and that must do no harm.
    route.setTopic(HelpTopic::stuck);
    route.setTopic(std::nullopt);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

}  // namespace helptopictest
}  // namespace
}  // namespace kestrova
