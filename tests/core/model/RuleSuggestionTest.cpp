#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TableFixtures.h"
#include "foundation/Calendar.h"
#include "core/model/RuleSuggestion.h"

namespace kestrova {
namespace {
namespace rulesuggestiontest {

using fixtures::app;
using fixtures::site;
using fixtures::withAlso;
using Draft = RuleSuggestion::Draft;

const Draft streaming{120, std::nullopt};
const Draft hazardDefault{30, TimeWindow{540, 1320, Weekdays::everyDay}};

TEST(RuleSuggestion, ProposesByTierWithBuiltInExceptions) {
    Target ruled = app("com.netflix.netflix");
    ruled.rule = Rule{};
    struct Case {
        const char* label;
        Target target;
        std::optional<Utility> chosen;
        std::optional<Draft> expected;
    };
    const Case cases[] = {
        {"already has a rule", ruled, Utility::hazard, std::nullopt},
        {"no choice, no advice", app("org.example.editor"), std::nullopt, std::nullopt},
        {"no choice, advice useful", app("com.apple.mail"), std::nullopt, std::nullopt},
        {"essential chosen", app("org.example.editor"), Utility::essential, std::nullopt},
        {"streaming app by identifier", app("com.netflix.netflix"), std::nullopt, streaming},
        {"streaming app by nickname", app("org.example.tv", " Netflix "), Utility::idle, streaming},
        {"streaming app at another tier", app("com.netflix.netflix"), Utility::hazard,
         hazardDefault},
        {"identifier hit shadows the nickname", app("com.toyopagroup.picaboo", "Netflix"),
         Utility::idle, Draft{60, std::nullopt}},
        {"snapchat at hazard", app("com.toyopagroup.picaboo"), std::nullopt,
         Draft{30, std::nullopt}},
        {"idle app without exception", app("com.google.ios.youtube"), std::nullopt,
         Draft{60, std::nullopt}},
        {"hazard app without exception", app("com.burbn.instagram"), std::nullopt, hazardDefault},
        {"idle website only", site("youtube.com"), std::nullopt, std::nullopt},
        {"hazard website only", site("reddit.com"), std::nullopt, hazardDefault},
        {"snapchat website only", site("snapchat.com"), Utility::hazard, std::nullopt},
        {"snapchat website covering the app",
         withAlso(site("snapchat.com"), {TargetKind::macApp("com.toyopagroup.picaboo")}),
         Utility::hazard, Draft{30, std::nullopt}},
        {"streaming website, counted", withAlso(site("www.hulu.com"), {TargetKind::macApp("x")}),
         Utility::idle, streaming},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RuleSuggestion::suggestion(c.target, c.chosen), c.expected) << c.label;
    }
}

TEST(RuleSuggestion, OfferSentence) {
    const Calendar us("America/New_York", "en_US");
    const Calendar de("Europe/Berlin", "de_DE");
    EXPECT_EQ(RuleSuggestion::offer(Draft{60, std::nullopt}, true, us),
              "Kestrova would start it at 1 hour a day");
    EXPECT_EQ(RuleSuggestion::offer(Draft{90, std::nullopt}, true, us),
              "Kestrova would start it at 1 h 30 min a day");
    EXPECT_EQ(RuleSuggestion::offer(hazardDefault, true, us),
              "Kestrova would start it at 30 min a day, 9\u202fAM to 10\u202fPM");
    EXPECT_EQ(RuleSuggestion::offer(hazardDefault, false, us),
              "Kestrova would start it at 9\u202fAM to 10\u202fPM");
    EXPECT_EQ(RuleSuggestion::offer(Draft{30, TimeWindow{0, 720}}, true, us),
              "Kestrova would start it at 30 min a day, midnight to noon");
    EXPECT_EQ(RuleSuggestion::offer(Draft{120, TimeWindow{570, 1440}}, true, us),
              "Kestrova would start it at 2 hours a day, 9:30\u202fAM to midnight");
    EXPECT_EQ(RuleSuggestion::offer(hazardDefault, true, de),
              "Kestrova would start it at 30 min a day, 09:00 to 22:00");
    EXPECT_EQ(RuleSuggestion::offer(Draft{60, std::nullopt}, false, us),
              "Kestrova would start it at ");
}

}  // namespace rulesuggestiontest
}  // namespace
}  // namespace kestrova
