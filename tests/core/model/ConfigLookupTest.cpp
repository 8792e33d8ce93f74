#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "TableFixtures.h"
#include "core/model/ConfigLookup.h"

namespace kestrova {
namespace {
namespace configlookuptest {

using fixtures::app;
using fixtures::site;
using fixtures::withAlso;

// Which target a lookup found, by nickname.
std::optional<std::string> found(const std::optional<Target>& target) {
    return target ? std::optional(target->nickname) : std::nullopt;
}

TEST(ConfigLookup, FindsTargetsByIdentifierKindAndApplication) {
    Config config;
    config.targets = {
        app("org.example.Editor", "editor"),
        withAlso(site("example.org", "site"), {TargetKind::macApp("org.example.viewer")}),
        app("org.example.viewer", "viewer"),
        app("org.example.Editor", "second editor"),
    };
    EXPECT_EQ(found(ConfigLookup::target(config, config.targets[2].id)), "viewer");
    EXPECT_EQ(found(ConfigLookup::target(config, Uuid::random())), std::nullopt);

    const std::pair<TargetKind, std::optional<std::string>> kinds[] = {
        {TargetKind::macApp("org.example.viewer"), "site"},  // further kinds count, first wins
        {TargetKind::host("example.org"), "site"},
        {TargetKind::macApp("org.example.Editor"), "editor"},
        {TargetKind::macApp("example.org"), std::nullopt},  // the variant must match
        {TargetKind::macApp("org.example.editor"), std::nullopt},
    };
    for (const auto& [kind, expected] : kinds) {
        EXPECT_EQ(found(ConfigLookup::target(config, kind)), expected) << kind.text();
    }

    const std::pair<std::string, std::optional<std::string>> apps[] = {
        {"org.example.viewer", "viewer"},  // the further kind is not searched
        {"org.example.Editor", "editor"},
        {"org.example.editor", std::nullopt},  // no case folding
        {"example.org", std::nullopt},
    };
    for (const auto& [id, expected] : apps) {
        EXPECT_EQ(found(ConfigLookup::targetForBundleID(config, id)), expected) << id;
    }
}

TEST(ConfigLookup, FindsTheMostSpecificHostOwner) {
    Config config;
    config.targets = {
        site("example.com", "parent"),
        site("news.example.com", "news"),
        withAlso(app("org.example.reader", "reader"), {TargetKind::host("example.net")}),
        site("example.net", "later"),
    };
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"example.com", "parent"},
        {"WWW.EXAMPLE.COM", "parent"},
        {"m.example.com", "parent"},
        {"news.example.com", "news"},
        {"eu.news.example.com", "news"},
        {"badexample.com", std::nullopt},
        {"example.net", "reader"},  // equal scores: the earlier target
        {"www.", std::nullopt},
        {"", std::nullopt},
        {"example.com:443", std::nullopt},
        {"example.com.", std::nullopt},
        {"www.www.example.com", "parent"},  // one "www." goes, the next is a subdomain
    };
    for (const auto& [host, expected] : cases) {
        EXPECT_EQ(found(ConfigLookup::targetForHost(config, host)), expected) << host;
    }
}

TEST(ConfigLookup, HasAnyHost) {
    Config apps;
    apps.targets = {app("org.example.editor")};
    EXPECT_FALSE(ConfigLookup::hasAnyHost(apps));
    Config anchorOnly = apps;
    anchorOnly.anchor.kinds = {TargetKind::host("example.com")};
    EXPECT_TRUE(ConfigLookup::hasAnyHost(anchorOnly));
    Config further = apps;
    further.targets = {withAlso(app("a"), {TargetKind::host("example.com")})};
    EXPECT_TRUE(ConfigLookup::hasAnyHost(further));
}

TEST(ConfigLookup, AnchorHoldsByScopeAndTime) {
    using Scope = AnchorProfile::Scope;
    const Date now = Date::fromSeconds(1'800'000'000);
    const Target browser = withAlso(app("org.example.browser"), {TargetKind::host("example.com")});
    const Target page = site("example.com");
    struct Case {
        const char* label;
        bool isAnchored;
        std::optional<Date> until;
        Scope scope;
        std::vector<TargetKind> kinds;
        Target target;
        bool held;
    };
    const Case cases[] = {
        {"down, no end", true, std::nullopt, Scope::everythingExcept, {}, page, true},
        {"not down", false, now.adding(60), Scope::everythingExcept, {}, page, false},
        {"ends now", true, now, Scope::everythingExcept, {}, page, false},
        {"ends in a second", true, now.adding(1), Scope::everythingExcept, {}, page, true},
        {"app listed, its host not",
         true,
         std::nullopt,
         Scope::everythingExcept,
         {TargetKind::macApp("org.example.browser")},
         browser,
         true},
        {"every kind listed",
         true,
         std::nullopt,
         Scope::everythingExcept,
         {TargetKind::host("example.com"), TargetKind::macApp("org.example.browser")},
         browser,
         false},
        {"chosen by further kind",
         true,
         std::nullopt,
         Scope::chosen,
         {TargetKind::host("example.com")},
         browser,
         true},
        {"chosen, not listed",
         true,
         std::nullopt,
         Scope::chosen,
         {TargetKind::host("example.org")},
         browser,
         false},
        {"chosen needs the same variant",
         true,
         std::nullopt,
         Scope::chosen,
         {TargetKind::macApp("example.com")},
         page,
         false},
    };
    for (const Case& c : cases) {
        Config config;
        config.anchor.isAnchored = c.isAnchored;
        config.anchor.anchoredAt = now.adding(-600);
        config.anchor.until = c.until;
        config.anchor.scope = c.scope;
        config.anchor.kinds = c.kinds;
        EXPECT_EQ(ConfigLookup::isAnchored(config, c.target, now), c.held) << c.label;
    }
}

}  // namespace configlookuptest
}  // namespace
}  // namespace kestrova
