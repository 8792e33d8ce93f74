#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TableFixtures.h"
#include "foundation/Json.h"
#include "core/model/Diagnostics.h"
#include "core/model/HalfGuide.h"

namespace kestrova {
namespace {
namespace halfguidetest {

std::vector<bool> doneSteps(const HalfGuide& guide) {
    std::vector<bool> done;
    for (const HalfGuide::Step& step : guide.steps) {
        done.push_back(step.isDone);
        EXPECT_TRUE(step.kinds.empty());
        EXPECT_EQ(step.id(), step.title);
    }
    return done;
}

TEST(HalfGuide, RulesStepsTickOffFromTheConfiguration) {
    Config empty;
    Config added;
    added.targets = {fixtures::app("org.example.editor")};
    Config ruled = added;
    ruled.targets.push_back(fixtures::site("example.org"));
    ruled.targets.back().rule = Rule{};
    struct Case {
        const char* label;
        HalfGuide guide;
        std::vector<bool> done;
        std::optional<std::string> footnote;
    };
    const Case cases[] = {
        {"nothing yet",
         HalfGuide::macRules(empty, false),
         {false, false, false},
         "A website is held in the Chromium browsers straight away, and everywhere else once the "
         "web filter is on."},
        {"a target without a rule",
         HalfGuide::macRules(added, false),
         {true, false, false},
         "Adding an app enforces nothing on its own. Saving its first rule is what starts it."},
        {"a rule",
         HalfGuide::macRules(ruled, false),
         {true, true, false},
         "Tightening a rule applies at once. Anything that hands time back waits, and you can "
         "cancel it while it does."},
        {"finished early",
         HalfGuide::macRules(empty, true),
         {false, false, true},
         "A website is held in the Chromium browsers straight away, and everywhere else once the "
         "web filter is on."},
        {"all done", HalfGuide::macRules(ruled, true), {true, true, true}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.guide.half, Half::rules);
        EXPECT_EQ(doneSteps(c.guide), c.done);
        EXPECT_EQ(c.guide.footnote(), c.footnote);
    }
    const HalfGuide guide = HalfGuide::macRules(empty, false);
    EXPECT_EQ(guide.steps[1].detail,
              "Allowed windows and a minute budget \u2014 the same every day, or different at "
              "weekends.");
}

TEST(HalfGuide, AnchorStepsFollowTheScope) {
    Config chosenEmpty;
    Config chosenTwo;
    chosenTwo.anchor.kinds = {TargetKind::host("a.com"), TargetKind::macApp("b")};
    Config everything;
    everything.anchor.scope = AnchorProfile::Scope::everythingExcept;
    struct Case {
        const char* label;
        HalfGuide guide;
        std::vector<bool> done;
        std::string dropDetail;
    };
    const Case cases[] = {
        {"chosen, empty",
         HalfGuide::macAnchor(chosenEmpty, false, false),
         {false, false, false},
         "One click, and it locks your iPhone too. What you chose goes out of reach."},
        {"chosen, two",
         HalfGuide::macAnchor(chosenTwo, false, true),
         {true, true, false},
         "One click, and it locks your iPhone too. Out of reach: 2 items."},
        {"everything",
         HalfGuide::macAnchor(everything, true, false),
         {false, true, true},
         "One click, and it locks your iPhone too. Out of reach: Everything."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.guide.half, Half::anchor);
        EXPECT_EQ(doneSteps(c.guide), c.done);
        EXPECT_EQ(c.guide.steps[2].detail, c.dropDetail);
    }
    const HalfGuide guide = HalfGuide::macAnchor(chosenEmpty, false, false);
    EXPECT_EQ(guide.steps[0].title, "Link this computer and your iPhone");
    EXPECT_EQ(guide.footnote(),
              "The link rides on your own sync folder. Each device is asked before it joins, and any "
              "can be taken off \u2014 except while the anchor is down.");
    EXPECT_EQ(HalfGuide::macAnchor(everything, true, true).footnote(), std::nullopt);
}

TEST(Half, RawTextsAndJson) {
    EXPECT_EQ(Half::fromRawValue("rules"), Half::rules);
    EXPECT_EQ(Half::fromRawValue("anchor"), Half::anchor);
    EXPECT_EQ(Half::fromRawValue("Rules"), std::nullopt);
    EXPECT_EQ(Half(Half::anchor).toJson(), "anchor");
    const Json rules = "rules";
    const Json capital = "Anchor";
    const Json number = 1;
    EXPECT_EQ(Half::fromJson(JsonReader(rules)), Half::rules);
    EXPECT_THROW(Half::fromJson(JsonReader(capital)), DecodingError);
    EXPECT_THROW(Half::fromJson(JsonReader(number)), DecodingError);
}

TEST(Diagnostics, ReportsTheFirstProblemInOrder) {
    using Filter = Diagnostics::FilterState;
    using Level = Diagnostics::Level;
    struct Case {
        Filter filter;
        const char* unreadable;  // none when null
        bool hasAppGroup;
        bool notificationsAllowed;
        const char* summary;
        Level level;
    };
    const Case cases[] = {
        {Filter::off, "Firefox", false, false, "The web filter is switched off", Level::problem},
        {Filter::waiting, "Chrome", true, false, "Kestrova cannot read Chrome", Level::problem},
        {Filter::on, nullptr, false, false, "The shared store is missing", Level::problem},
        {Filter::waiting, nullptr, true, false, "The web filter is waiting for your password",
         Level::attention},
        {Filter::on, nullptr, true, false, "Notifications are off", Level::attention},
        {Filter::notInstalled, nullptr, true, false, "Notifications are off", Level::attention},
        {Filter::notInstalled, nullptr, true, true, "The web filter is not installed",
         Level::attention},
        {Filter::on, nullptr, true, true, "All good", Level::good},
    };
    for (const Case& c : cases) {
        Diagnostics::MacReading reading;
        reading.filter = c.filter;
        if (c.unreadable) {
            reading.unreadable = c.unreadable;
        }
        reading.hasAppGroup = c.hasAppGroup;
        reading.notificationsAllowed = c.notificationsAllowed;
        const Diagnostics result = Diagnostics::macSummary(reading);
        EXPECT_EQ(result.summary, c.summary);
        EXPECT_EQ(result.level, c.level) << c.summary;
    }
}

}  // namespace halfguidetest
}  // namespace
}  // namespace kestrova
