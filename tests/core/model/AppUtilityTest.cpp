/*
 * Checks how a target is matched to built-in advice and names. The matching rules are first tried
 * on small made-up tables, where each row has its own number and the result shows which row won.
 * Later tests go through the real tables, so they depend on those rows as well as on the rules.
 * Suggestions, spellings and offered nicknames are each driven by a list of labelled or
 * self-describing cases.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TableFixtures.h"
#include "core/model/AppUtility.h"

namespace kestrova {
namespace {
namespace apputilitytest {

using fixtures::app;
using fixtures::site;

// Spelled out here instead of read from the table, so a change to the table's wording fails the
// case that uses it.
const std::string authenticator =
    "Blocking an authenticator means you cannot sign in to anything that asks for a code.";

TEST(AppUtilityMatch, BundleIdentifierTakesExactRowThenLongestPrefix) {
    const AppUtility::KeyedTable<int> exact = {{"com.maker.app.special", 1}};
    // The shorter com.maker stands before com.maker.app, so a search that stopped at the first fit
    // would return 10 where 30 is expected. The repeated com.other and the upper-case row exercise
    // ties and exact comparison.
    const AppUtility::OrderedTable<int> prefixes = {{"com.maker", 10},
                                                    {"com.other", 20},
                                                    {"com.maker.app", 30},
                                                    {"com.other", 40},
                                                    {"Com.Upper", 50}};
    struct Case {
        std::string id;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"com.maker.app.special", 1},  // exact row beats every prefix
        {"COM.Maker.App.Special", 1},  // lower-cased first
        {"com.maker.app.other", 30},   // longest prefix, although listed later
        {"com.maker.tool", 10},
        {"com.maker", 10},               // the prefix itself
        {"com.makerapp", std::nullopt},  // letters glued on without a dot
        {"com.other.x", 20},             // equal prefixes: the earlier row
        {"com.upper.x", std::nullopt},   // a prefix is compared as stored
        {"org.unknown", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppUtility::match(c.id, exact, prefixes), c.expected) << c.id;
    }
    // With the exact table empty, the same identifier falls through to the prefixes, where
    // com.maker.app beats com.maker and gives 30.
    EXPECT_EQ(AppUtility::match("com.maker.app.special", AppUtility::KeyedTable<int>{}, prefixes),
              30);
}

TEST(AppUtilityMatch, HostTakesLongestRowWhateverItsPlace) {
    // A host matches its own row or that of any parent domain, and the longest matching row wins:
    // eu.maps.example.com fits both of the first two and takes 2.
    const AppUtility::OrderedTable<int> rows = {
        {"example.com", 1}, {"maps.example.com", 2}, {"other.org", 3}, {"other.org", 4}};
    struct Case {
        std::optional<std::string> host;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {"example.com", 1},
        {"maps.example.com", 2},
        {"eu.maps.example.com", 2},
        {"mail.example.com", 1},
        {"www.www.example.com", 1},  // normaliser drops one, lookup the next
        {"HTTPS://Maps.Example.com/route?x=1", 2},
        {"badexample.com", std::nullopt},  // glued on without a dot
        {"other.org", 3},                  // equal rows: the earlier
        {"localhost", std::nullopt},       // normalises to nothing
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppUtility::match(c.host, rows), c.expected) << c.host.value_or("(none)");
    }
    // The listing above has the short row first and this one has it last. Together they rule out
    // both a first-match and a last-match search.
    const AppUtility::OrderedTable<int> reversed = {{"maps.example.com", 2}, {"example.com", 1}};
    EXPECT_EQ(AppUtility::match(std::optional<std::string>("maps.example.com"), reversed), 2);
}

// The target's own identifier or host is looked up first, then the nickname the user gave it. A
// system name alone never produces advice.
TEST(AppUtilitySuggestion, ReadsTheTargetsOwnKindThenItsNickname) {
    struct Case {
        const char* label;
        Target target;
        // Empty means that no advice at all is expected. The detail is compared only when advice
        // exists, so an empty detail beside a tier means advice without an explanation.
        std::optional<Utility> tier;
        std::optional<std::string> detail;
    };
    const Case cases[] = {
        {"mixed-case identifier", app("COM.Apple.MobileSMS"), Utility::essential,
         "Messages is how people reach you, and how codes texted to you arrive."},
        {"exact row under a prefix", app("com.ubercab.ubereats"), Utility::useful, std::nullopt},
        {"other identifier under the prefix", app("com.ubercab.driver"), Utility::essential,
         "Uber may be how you get home."},
        {"prefix letters without a dot", app("com.ubercabx"), std::nullopt, std::nullopt},
        {"prefix row", app("com.google.authenticator"), Utility::essential, authenticator},
        {"flatpak id", app("com.spotify.Client"), Utility::useful, std::nullopt},
        {"map subdomain", site("maps.google.com"), Utility::essential,
         "Maps is how you find your way somewhere unfamiliar."},
        {"search site", site("google.com"), Utility::useful, std::nullopt},
        {"two www labels", site("www.www.reddit.com"), Utility::hazard, std::nullopt},
        {"web WhatsApp", site("web.whatsapp.com"), Utility::essential,
         "WhatsApp Web is how some people reach you."},
        {"system name is not consulted", app("org.example.tv", "", "Netflix"), std::nullopt,
         std::nullopt},
        {"nickname, any case and blanks", app("org.example.tv", "  NETFLIX \n"), Utility::idle,
         std::nullopt},
        {"blank nickname", app("org.example.tv", "   "), std::nullopt, std::nullopt},
        {"site nickname", site("example.org", "Snapchat"), Utility::hazard, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::optional<AppUtility::Advice> advice = AppUtility::suggestion(c.target);
        // Stops the test on a mismatch, because the tier is dereferenced below and must then hold
        // a value.
        ASSERT_EQ(advice.has_value(), c.tier.has_value());
        if (advice) {
            EXPECT_EQ(advice->utility, *c.tier);
            EXPECT_EQ(advice->detail, c.detail);
        }
    }
    // Only the primary kind is read.
    Target covered = fixtures::withAlso(app("org.example.tv"), {TargetKind::host("reddit.com")});
    EXPECT_FALSE(AppUtility::suggestion(covered));
}

TEST(AppUtilityNames, ProperNameAndNameForIdentifier) {
    // A name found in the table takes its listed spelling; otherwise each word gets a capital and
    // runs of blanks shrink to one. HBO MAX misses the lower-case key hbo max, so it is merely
    // recapitalised to Hbo Max.
    const std::pair<std::string, std::string> spellings[] = {
        {"candy crush saga", "Candy Crush Saga"},
        {"hbo max", "HBO Max"},
        {"pokemon go", "Pokémon GO"},
        {"chess.com", "Chess.com"},
        {"  find   my ", "Find My"},
        {"HBO MAX", "Hbo Max"},  // the table is keyed exactly
    };
    for (const auto& [name, expected] : spellings) {
        EXPECT_EQ(AppUtility::properName(name), expected) << name;
    }
    // An identifier yields a name only where one can be told apart. Having advice is not enough:
    // com.apple.mail is advised on but stays unnamed.
    const std::pair<std::string, std::optional<std::string>> names[] = {
        {"com.apple.mail", std::nullopt},  // useful without detail: many names share it
        {"com.apple.mobilemail", std::nullopt},
        {"com.apple.MobileSMS", "Messages"},
        {"com.apple.health.records", "Health"},
        {"com.duosecurity.duomobile", std::nullopt},  // five names share the advice
        {"com.agilebits.onepassword7", "1Password"},
        {"COM.CBSVIDEO.APP", "Paramount+"},
        {"com.apple.mobilesafari", "Safari"},
        {"org.example.unknown", std::nullopt},
    };
    for (const auto& [id, expected] : names) {
        EXPECT_EQ(AppUtility::name(id), expected) << id;
    }
}

// An offer is made only when it would change what is shown. A nickname already set suppresses it,
// and so does a system name spelled exactly like the offer, whereas netflix in lower case still
// earns Netflix.
TEST(AppUtilityNames, OfferedNickname) {
    struct Case {
        const char* label;
        Target target;
        std::optional<std::string> offer;
    };
    // The third argument of app is the system name. When it is absent or empty the identifier is
    // what is shown, so a known name is worth offering.
    const Case cases[] = {
        {"own nickname", app("com.netflix.netflix", "Work"), std::nullopt},
        {"companion first name", app("com.netflix.netflix", "", "netflix"), "Netflix"},
        {"already shown", app("com.netflix.netflix", "", "Netflix"), std::nullopt},
        {"pair found by system name", app("org.example.yt", "", " youtube "), "YouTube"},
        {"identifier shown without a system name", app("com.cbsvideo.app"), "Paramount+"},
        {"empty system name shows the identifier", app("com.apple.mobilesms", "", ""), "Messages"},
        {"website pair", site("m.youtube.com"), "YouTube"},
        {"unknown website", site("example.org"), std::nullopt},
        {"unknown application", app("org.example.editor", "", "Editor"), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppUtility::offeredNickname(c.target), c.offer) << c.label;
    }
}

}  // namespace apputilitytest
}  // namespace
}  // namespace kestrova
