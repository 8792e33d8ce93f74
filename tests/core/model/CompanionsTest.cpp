#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>

#include "core/model/Companions.h"

namespace kestrova {
namespace {
namespace companionstest {

std::optional<std::string> firstName(const std::optional<Companions::Pair>& pair) {
    return pair ? std::optional(pair->names.front()) : std::nullopt;
}

TEST(Companions, PairOfAnApplication) {
    struct Case {
        std::string id;
        std::string name;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"com.google.ios.youtube", "", "YouTube"},
        {"maccatalyst.com.google.ios.youtube", "", "YouTube"},
        {"MacCatalyst.COM.Google.iOS.YouTube", "", "YouTube"},
        {"com.example.maccatalyst.youtube", "", std::nullopt},
        {"org.example.player", "  youtube \n", "YouTube"},
        {"org.example.player", "   ", std::nullopt},
        {"org.example.player", "", std::nullopt},
        {"org.example.player", "YouTube Music", "YouTube Music"},
        {"org.example.player", "YouTub", std::nullopt},
        {"org.example.book", "DraftKings Sportsbook", "DraftKings"},  // a pair without ids
        {"com.slack.Slack", "", "Slack"},                             // either identifier
        {"slack", "", "Slack"},
        // An earlier pair matching by name wins over a later one matching by identifier.
        {"com.spotify.client", "Netflix", "Netflix"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(firstName(Companions::pair(c.id, c.name)), c.expected) << c.id << " / " << c.name;
    }
    const Companions::Pair& youtube = Companions::pairs().front();
    EXPECT_TRUE(youtube.matches("maccatalyst.com.google.ios.youtube", ""));
    EXPECT_FALSE(youtube.matches("org.example", "YouTube Music"));
}

TEST(Companions, PairOfAHost) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"youtube.com", "YouTube"},
        {"m.youtube.com", "YouTube"},
        {"music.youtube.com", "YouTube Music"},  // the longer host wins
        {"www.youtube.com", "YouTube"},
        {"https://WWW.YouTube.com/watch?v=1", "YouTube"},
        {"notyoutube.com", std::nullopt},
        {"twitter.com", "X"},
        {"x.com", "X"},
        {"max.com", "Max"},
        {"draftkings.com", "DraftKings"},
        {"store.steampowered.com", "Steam"},
        {"localhost", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [host, expected] : cases) {
        EXPECT_EQ(firstName(Companions::pair(host)), expected) << host;
    }
}

TEST(Companions, PairsHashAndCompareByValue) {
    const Companions::Pair a{{"A"}, {"a.app"}, {"a.com"}};
    const Companions::Pair b{{"A"}, {"a.app"}, {"a.com"}};
    const Companions::Pair c{{"A"}, {}, {"a.app", "a.com"}};
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(std::hash<Companions::Pair>{}(a), std::hash<Companions::Pair>{}(b));
    EXPECT_NE(std::hash<Companions::Pair>{}(a), std::hash<Companions::Pair>{}(c));
    std::unordered_set<Companions::Pair> set(Companions::pairs().begin(),
                                             Companions::pairs().end());
    EXPECT_EQ(set.size(), 83U);
}

}  // namespace companionstest
}  // namespace
}  // namespace kestrova
