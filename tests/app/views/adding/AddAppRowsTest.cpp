// The add-application sheet's list: its sections, search matching and row flags.
#include <gtest/gtest.h>

#include "app/views/adding/AddAppRows.h"

namespace kestrova::app {
namespace {
namespace addapprowstest {

// Builds small catalogues by hand and checks how AddAppRows turns them and a query into results.
// The cases go from sections, through the plain matcher, to the flat rows a list draws. Most
// expectations rest on positions: sections and matches carry indices into the loaded list, so the
// order given to the loading helper is the order expected back. A list that was never loaded is
// tested apart from one loaded empty, because the two explain their emptiness with different
// texts.
InstalledApp app(std::string id, std::string name, bool running = false) {
    InstalledApp made;
    made.bundleID = std::move(id);
    made.name = std::move(name);
    made.isRunning = running;
    return made;
}

// Goes through load() even for an empty vector, since that call separates a catalogue read and
// found empty ("No app matches.") from one still awaited.
AddAppRows loaded(std::vector<InstalledApp> apps) {
    AddAppRows rows;
    rows.load(std::move(apps));
    return rows;
}

// Section titles with the ids they hold.
std::vector<std::pair<std::string, std::vector<std::string>>> shown(const AddAppRows& rows,
                                                                    std::string_view query) {
    std::vector<std::pair<std::string, std::vector<std::string>>> result;
    for (const auto& section : rows.sections(query)) {
        std::vector<std::string> ids;
        // A section holds indices into rows.apps(), not the applications. Resolving them to ids
        // lets a case compare both membership and order, and a failure prints readable names.
        for (const std::size_t i : section.apps) {
            ids.push_back(rows.apps()[i].bundleID);
        }
        result.emplace_back(section.title, ids);
    }
    return result;
}

// Only a truly empty query splits by what runs. Anything typed, even three spaces, gives the
// single section "Matches". With "a", Chat and Game match by their letters, and Chat is not set
// apart for running.
TEST(AddAppRows, SectionsFollowTheQueryAsTypedAndWhatRuns) {
    using Shown = std::vector<std::pair<std::string, std::vector<std::string>>>;
    const std::vector<InstalledApp> mixed = {app("chat", "Chat", true), app("game", "Game"),
                                             app("music", "Music", true), app("shop", "Shop")};
    const struct {
        const char* name;
        std::vector<InstalledApp> apps;
        std::string query;
        Shown sections;
        std::optional<std::string> empty;
    } cases[] = {
        {"running first, each app once",
         mixed,
         "",
         {{"Running now", {"chat", "music"}}, {"All apps", {"game", "shop"}}},
         std::nullopt},
        {"nothing running",
         {app("game", "Game"), app("shop", "Shop")},
         "",
         {{"All apps", {"game", "shop"}}},
         std::nullopt},
        {"everything running",
         {app("chat", "Chat", true), app("music", "Music", true)},
         "",
         {{"Running now", {"chat", "music"}}},
         std::nullopt},
        {"a query gives one section, running or not",
         mixed,
         "a",
         {{"Matches", {"chat", "game"}}},
         std::nullopt},
        {"spaces match everything, in one section",
         mixed,
         "   ",
         {{"Matches", {"chat", "game", "music", "shop"}}},
         std::nullopt},
        {"no match", mixed, "zzz", {}, "No app matches."},
        {"an empty catalogue, once read", {}, "", {}, "No app matches."},
    };
    for (const auto& c : cases) {
        const AddAppRows rows = loaded(c.apps);
        EXPECT_EQ(shown(rows, c.query), c.sections) << c.name;
        // The empty text and the sections must agree for one query: there is a text exactly in the
        // cases with no section.
        EXPECT_EQ(rows.emptyText(c.query), c.empty) << c.name;
    }
}

// Before loading, the text is the same with or without a query, so an early search is not told
// that nothing matches.
TEST(AddAppRows, LooksForAppsUntilTheCatalogueArrives) {
    const AddAppRows rows;
    EXPECT_FALSE(rows.isLoaded());
    EXPECT_EQ(rows.emptyText(""), "Looking for apps…");
    EXPECT_EQ(rows.emptyText("mu"), "Looking for apps…");
    EXPECT_TRUE(rows.sections("").empty());
}

// A query is looked for in both the id and the name, and the results are indices in loaded order.
// "x" finds 0 through "firefox", and 1 and 3 through "example" in their ids. "STRASSE" finds 2
// because ß folds to "ss", which lowercasing alone would not do.
TEST(AddAppRows, MatchesNameOrIdAnywhereIgnoringCase) {
    const AddAppRows rows =
        loaded({app("org.mozilla.firefox", "Firefox"), app("org.example.Notes", "Notizen"),
                app("straße", "Straßenkarte"), app("com.example.Chat", "Chat")});
    const struct {
        const char* query;
        std::vector<std::size_t> found;
    } cases[] = {
        {"mozilla", {0}},     // the id alone
        {"FIRE", {0}},        // case ignored
        {"refo", {0}},        // anywhere, not only at the start
        {"  fire  ", {0}},    // trimmed for matching
        {"example", {1, 3}},  // list order kept
        {"STRASSE", {2}},     // full case folding
        {"notes", {1}},       // the id, where the name differs
        {"x", {0, 1, 3}},    {"zzz", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rows.filtered(c.query), c.found) << c.query;
    }
}

TEST(AddAppRows, EachCardEndsWithoutADivider) {
    const AddAppRows rows = loaded({app("chat", "Chat", true), app("game", "Game"),
                                    app("music", "Music"), app("shop", "Shop")});
    using Kind = AddAppRows::Row::Kind;
    const auto lines = rows.rows("");
    // Stops the test on a wrong count, since the loop below indexes the six expected entries by
    // the number of lines. The six are two labels, one running application and three others.
    ASSERT_EQ(lines.size(), 6u);
    const struct {
        Kind kind;
        std::string title;
        bool first;
        // A section of one row is both first and last, as Chat is here. Labels carry neither flag,
        // and application rows carry no title.
        bool last;
    } expected[] = {{Kind::label, "Running now", false, false},
                    {Kind::app, "", true, true},
                    {Kind::label, "All apps", false, false},
                    {Kind::app, "", true, false},
                    {Kind::app, "", false, false},
                    {Kind::app, "", false, true}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].kind, expected[i].kind) << i;
        EXPECT_EQ(lines[i].title, expected[i].title) << i;
        EXPECT_EQ(lines[i].first, expected[i].first) << i;
        EXPECT_EQ(lines[i].last, expected[i].last) << i;
    }
    EXPECT_EQ(lines[5].indexInSection, 2u);
    EXPECT_EQ(lines[5].sectionSize, 3u);
}

}  // namespace addapprowstest
}  // namespace
}  // namespace kestrova::app
