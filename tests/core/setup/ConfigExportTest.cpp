/*
 * Checks the setup file that is built from the shared state: its exact bytes, its suggested name
 * and what is left out. ConfigExport::current takes the state, the moment and an optional app
 * version, and json() gives the text. One test sends that text back through ConfigImport's read,
 * matches and plan, each using the result of the one before, and expects no work to do.
 */
#include <gtest/gtest.h>

#include "SetupFixtures.h"
#include "core/model/PendingChange.h"

namespace kestrova {
namespace {
namespace configexporttest {

using namespace setuptest;

const Date exportMoment = Date::fromSeconds(1'797'185'883);  // 2026-12-13T18:18:03Z

// A state with every field an export carries, and some it must leave out.
SharedState fullState() {
    SharedState state;
    // Differs from the 24 hours that a default state exports, so a lost value would show.
    state.config.loosenDelayHours = 48;
    Rule weekly = rule(540, 1020, 90);
    weekly.windows.push_back(TimeWindow{1200, 1380, Weekdays(0b1000001)});
    weekly.budgetByWeekday = std::vector<std::int64_t>{120, 60, 60, 60, 60, 60, 120};
    Target browser = app(1, "org.mozilla.firefox", weekly, Utility::hazard);
    // JSON allows a slash to be written with or without an escape; the byte comparison holds the
    // writer to one form.
    browser.nickname = "A/B";
    browser.systemName = "Firefox";
    browser.also = std::vector{TargetKind::host("youtube.com"), TargetKind::macApp("mpv"),
                               TargetKind::host("m.example.org")};
    Target news = site(2, "news.example");
    // An empty name is a separate case from one that was never set, as in the last target.
    news.systemName = "";
    Target editor = app(3, "code", rule(540, 1020, 60), Utility::essential);
    editor.systemName = "Visual Studio Code";
    Target chat = app(4, "org.example.Chat");
    chat.also = std::vector{TargetKind::macApp("org.example.ChatHelper")};
    state.config.targets = {browser, news, editor, chat};
    state.config.isInTrial = true;
    state.pending = {
        PendingChange{uuid(90), PendingKind::setRule(uuid(3), rule(0, 1440)), morning, morning},
        PendingChange{uuid(91), PendingKind::setDelay(12), morning, morning},
    };
    return state;
}

TEST(ConfigExport, writesTheFullExportFixtureByteForByte) {
    const auto file = ConfigExport::current(fullState(), exportMoment, "1.4");
    EXPECT_EQ(file.json(), fixture("full-export.json"));
    EXPECT_EQ(file.suggestedFilename(), "Kestrova Setup 2026-12-13");
}

TEST(ConfigExport, readingAnExportBackPlansNothing) {
    const auto state = fullState();
    const auto file = ConfigImport::read(ConfigExport::current(state, exportMoment, "1.4").json());
    const auto matches = ConfigImport::matches(file, state.config);
    // The plan is made against the same state that was exported, so every value already agrees.
    // The changes still waiting in that state must not produce edits either.
    const auto plan = ConfigImport::plan(file, matches, state, morning, morning, newYork());
    EXPECT_TRUE(plan.items.empty());
    EXPECT_TRUE(plan.edits.empty());
    EXPECT_TRUE(plan.untouched.empty());
    EXPECT_EQ(plan.appVersion, "1.4");
}

TEST(ConfigExport, leavesOutWhatIsAbsentOrEmpty) {
    SharedState state;
    auto json = ConfigExport::current(state, exportMoment, std::nullopt).toJson();
    // Without an app version its key is missing altogether rather than null, while an empty target
    // list is still written as [].
    EXPECT_EQ(json.dump(),
              R"({"exportedAt":"2026-12-13T18:18:03Z","loosenDelayHours":24,"platform":"mac",)"
              R"("targets":[],"version":1})");
}

TEST(ConfigExport, suggestsTheUtcDay) {
    // 19:30 on 13 December in New York is already the 14th in UTC.
    ConfigExport file;
    file.exportedAt = Date::fromSeconds(1'797'208'200);
    EXPECT_EQ(file.suggestedFilename(), "Kestrova Setup 2026-12-14");
}

TEST(ConfigExport, refusesToWriteTextThatIsNotUtf8) {
    SharedState state;
    // The byte 0xFF never occurs in valid UTF-8, so this identifier cannot be put into JSON.
    state.config.targets = {app(1, "bad\xff")};
    EXPECT_THROW((void)ConfigExport::current(state, exportMoment, std::nullopt).json(),
                 EncodingError);
}

}  // namespace configexporttest
}  // namespace
}  // namespace kestrova
