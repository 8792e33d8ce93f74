#include <gtest/gtest.h>

#include "SetupFixtures.h"

namespace kestrova {
namespace {
namespace importmatchtest {

using namespace setuptest;
using Kind = ExportedTarget::Kind;

Config managed() {
    Config config;
    config.targets = {app(1, "org.mozilla.firefox"), site(2, "example.com")};
    return config;
}

const ImportResolution twice = ImportResolution::skipped("The file lists it more than once.");

struct MatchCase {
    const char* what;
    std::vector<ExportedTarget> entries;
    std::vector<ImportResolution> expected;
};

// `create` carries no identifier, so only its kind is compared.
TEST(ImportMatch, resolvesEachEntryAgainstTheConfiguration) {
    const MatchCase cases[] = {
        {"app with spaces around it; other letter case is another app",
         {entry(Kind::app, "  org.mozilla.firefox\n"), entry(Kind::app, "org.Mozilla.Firefox")},
         {ImportResolution::existing(uuid(1)),
          ImportResolution::create(TargetKind::macApp("org.Mozilla.Firefox"))}},
        {"website with scheme, upper-case www and a path; a subdomain",
         {entry(Kind::website, "https://WWW.Example.com/path"),
          entry(Kind::website, "mail.example.com")},
         {ImportResolution::existing(uuid(2)), ImportResolution::existing(uuid(2))}},
        {"category, even with a valid identifier",
         {entry(Kind::category, "example.org")},
         {ImportResolution::skipped(
             "Categories are a Screen Time idea; the computer has no such thing.")}},
        {"blank identifier",
         {entry(Kind::app, " \n"), ExportedTarget{}},
         {ImportResolution::skipped("The file does not say which one this is."),
          ImportResolution::skipped("The file does not say which one this is.")}},
        {"website with a space",
         {entry(Kind::website, "my site.org")},
         {ImportResolution::skipped("\"my site.org\" is not a website Kestrova can read.")}},
        {"an application id of another platform is kept as written",
         {entry(Kind::app, "com.apple.Safari")},
         {ImportResolution::create(TargetKind::macApp("com.apple.Safari"))}},
        {"the same new app twice",
         {entry(Kind::app, "code"), entry(Kind::app, "code")},
         {ImportResolution::create(TargetKind::macApp("code")), twice}},
        {"a new host, then its subdomain",
         {entry(Kind::website, "news.org"), entry(Kind::website, "www.sport.news.org")},
         {ImportResolution::create(TargetKind::host("news.org")), twice}},
        {"a subdomain, then its parent",
         {entry(Kind::website, "sport.news.org"), entry(Kind::website, "news.org")},
         {ImportResolution::create(TargetKind::host("sport.news.org")),
          ImportResolution::create(TargetKind::host("news.org"))}},
        {"one existing target named twice stays existing for planning to report",
         {entry(Kind::app, "org.mozilla.firefox"), entry(Kind::app, "org.mozilla.firefox")},
         {ImportResolution::existing(uuid(1)), ImportResolution::existing(uuid(1))}},
    };
    for (const auto& c : cases) {
        const auto found = ConfigImport::matches(file(c.entries), managed());
        ASSERT_EQ(found.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].resolution, c.expected[i]) << c.what << " #" << i;
            EXPECT_EQ(found[i].exported, c.entries[i]) << c.what << " #" << i;
        }
    }
}

TEST(ImportMatch, acceptsAnIdentifierOf253CharactersButNot254) {
    const auto read = ConfigImport::read(fixture("identifier-lengths.json"));
    const auto found = ConfigImport::matches(read, managed());
    ASSERT_EQ(found.size(), 2u);
    // The 253-character host goes on to the lookup: a subdomain of a managed site.
    EXPECT_EQ(found[0].resolution, ImportResolution::existing(uuid(2)));
    EXPECT_EQ(found[1].resolution,
              ImportResolution::skipped(
                  "The file names it with 254 characters, which is not a name anything has."));
}

TEST(ImportMatch, countsCharactersAsTheUserSeesThem) {
    // 253 accented letters written as letter + combining mark: 506 code points.
    std::string text;
    for (int i = 0; i < 253; ++i) {
        text += "e\xCC\x81";
    }
    const auto found = ConfigImport::matches(file({entry(Kind::app, text)}), managed());
    EXPECT_TRUE(found[0].resolution.as<ImportResolution::Create>());
}

TEST(ImportMatch, namesEachEntry) {
    auto named = entry(Kind::app, "code");
    named.name = "Visual Studio Code";
    auto nicknamed = named;
    nicknamed.nickname = " Work ";
    ExportedTarget bareSite;
    bareSite.kind = Kind::website;
    bareSite.name = "";
    const std::pair<ExportedTarget, const char*> cases[] = {
        {nicknamed, " Work "},
        {named, "Visual Studio Code"},
        {entry(Kind::app, "code"), "code"},
        {bareSite, "This website"},
        {ExportedTarget{}, "This app"},
        {entry(Kind::category, ""), "This category"},
    };
    for (const auto& [exported, name] : cases) {
        EXPECT_EQ((ImportMatch{exported, ImportResolution::skipped("")}.name()), name);
    }
}

TEST(ImportMatch, reportsTheDuplicatesFixture) {
    const auto found =
        ConfigImport::matches(ConfigImport::read(fixture("duplicates.json")), managed());
    std::vector<bool> skipped;
    for (const auto& match : found) {
        skipped.push_back(match.resolution == twice);
    }
    // chat, chat, news, www.news, sport.news, mail app, mail.example (linked later).
    EXPECT_EQ(skipped, (std::vector<bool>{false, true, false, true, true, false, false}));
}

}  // namespace importmatchtest
}  // namespace
}  // namespace kestrova
