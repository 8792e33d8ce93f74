// What follows an add from the main window: the companion offers and the order in
// which the offers come as the sheets close.
#include <gtest/gtest.h>

#include "../../model/ModelFixture.h"
#include "app/views/adding/HomeAdds.h"

namespace kestrova::app {
namespace {
namespace homeaddstest {

using testing::uuid;

using testing::site;

// Checks what is offered after an add, using plain values and neither a window nor a model.
// Installed applications and the config give the companion items, the items kept are split into
// batches for the model, and AddOffers decides which sheet comes next. Its order matters: pending
// offers are set first, the companion step is asked next, and the web-filter step follows only
// once a companion sheet has been shown.
Target application(int n, std::string id) {
    Target target;
    target.id = uuid(n);
    target.kind = TargetKind::macApp(std::move(id));
    return target;
}

// Hosts default to none, which describes an application without websites and therefore without
// companion sites.
InstalledApp installed(std::string id, std::string name, std::vector<std::string> hosts = {}) {
    InstalledApp app;
    app.bundleID = std::move(id);
    app.name = std::move(name);
    app.webHosts = std::move(hosts);
    return app;
}

TEST(HomeAdds, CompanionSitesLeaveOutHostsAlreadyCoveredKeepingTheOrder) {
    const InstalledApp player =
        installed("org.example.Player", "Player", {"video.example.com", "cdn.example.net", "m.example.org"});
    Config config;
    EXPECT_EQ(CompanionOffer::sitesFor(player, config),
              (std::vector<CompanionItem>{
                  {TargetKind::host("video.example.com"), "video.example.com",
                   "The site and its subdomains, in every browser"},
                  {TargetKind::host("cdn.example.net"), "cdn.example.net",
                   "The site and its subdomains, in every browser"},
                  {TargetKind::host("m.example.org"), "m.example.org",
                   "The site and its subdomains, in every browser"}}));
    // A target on the parent domain covers a subdomain; an exact one covers itself.
    config.targets = {site(1, "example.com"), site(2, "cdn.example.net")};
    // example.com covers video.example.com as its parent and cdn.example.net matches exactly, so
    // of the three hosts only m.example.org is left.
    const auto left = CompanionOffer::sitesFor(player, config);
    ASSERT_EQ(left.size(), 1U);
    EXPECT_EQ(left.front().kind, TargetKind::host("m.example.org"));
    // An application that names no hosts yields an empty list even when the config has no targets
    // that could cover anything.
    EXPECT_TRUE(CompanionOffer::sitesFor(installed("org.example.Editor", "Editor"), Config{}).empty());
}

TEST(HomeAdds, CompanionAppsLeaveOutApplicationsAlreadyTargets) {
    const std::vector<InstalledApp> serving{installed("chromium-video", "Video (web app)"),
                                            installed("org.example.Player", "Player")};
    Config config;
    config.targets = {application(1, "chromium-video")};
    // The match is on the application's identifier: chromium-video is a target already, so only
    // the player is returned.
    EXPECT_EQ(CompanionOffer::appsFor(serving, config),
              (std::vector<CompanionItem>{
                  {TargetKind::macApp("org.example.Player"), "Player", "org.example.Player"}}));
    EXPECT_TRUE(CompanionOffer::appsFor({}, config).empty());
}

// The two batches keep the order of the items within their kind. b.example.com stays ahead of
// a.example.com, which shows that nothing is sorted, and the application between them goes to the
// other batch.
TEST(HomeAdds, KeptItemsSplitIntoHostsAndApplicationsInOrder) {
    const std::vector<CompanionItem> kept{
        {TargetKind::host("b.example.com"), "b.example.com", ""},
        {TargetKind::macApp("org.example.Player"), "Player", "org.example.Player"},
        {TargetKind::host("a.example.com"), "a.example.com", ""},
    };
    EXPECT_EQ(HomeAdds::split(kept),
              (HomeAdds::Batch{{"b.example.com", "a.example.com"},
                               {{"org.example.Player", "Player"}}}));
    // No kept items give an empty batch, equal to a default one.
    EXPECT_EQ(HomeAdds::split({}), HomeAdds::Batch{});
}

TEST(AddOffers, OffersComeOneAfterTheOtherAsTheSheetsClose) {
    using Next = AddOffers::Next;
    const CompanionPrompt withItems{uuid(9), site(1, "video.example.com"),
                                    {{TargetKind::macApp("org.example.Player"), "Player", ""}}};
    // A prompt without items must behave as if there were none: the sequence passes on to the web
    // filter or ends.
    CompanionPrompt empty = withItems;
    empty.items.clear();
    struct Case {
        const char* name;
        std::optional<CompanionPrompt> companion;
        std::optional<std::string> host;
        bool offerFilter;
        Next afterAdd;
        Next afterCompanion;  // when the companion sheet was shown
    };
    // The filter is offered only when a host waits and the model allows it. A website with apps
    // goes through the companion sheet and then the filter; with the flag off it ends after the
    // companion sheet; an application has no host, so its sequence ends there too.
    const std::vector<Case> cases{
        {"a website with apps to offer", withItems, "video.example.com", true, Next::companion,
         Next::webFilter},
        {"the model says not to offer the filter", withItems, "video.example.com", false,
         Next::companion, Next::nothing},
        {"nothing to offer beside it", empty, "video.example.com", true, Next::webFilter,
         Next::nothing},
        {"companions never asked for", std::nullopt, "video.example.com", true, Next::webFilter,
         Next::nothing},
        {"an application with sites", withItems, std::nullopt, true, Next::companion,
         Next::nothing},
        {"an application alone", empty, std::nullopt, true, Next::nothing, Next::nothing},
        {"nothing added", std::nullopt, std::nullopt, true, Next::nothing, Next::nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddOffers offers;
        if (c.companion) {
            offers.setPendingCompanion(*c.companion);
        }
        if (c.host) {
            offers.setPendingFilterHost(*c.host);
        }
        // Asking for the companion step uses up the pending companion, whichever step it answers
        // with.
        const Next first = offers.offerCompanion(c.offerFilter);
        EXPECT_EQ(first, c.afterAdd);
        EXPECT_FALSE(offers.pendingCompanion());
        // The second step exists only if a companion sheet was put up. Asking for the web filter
        // then also clears the prompt of the sheet that has closed.
        if (first == Next::companion) {
            EXPECT_EQ(offers.companionPrompt(), c.companion);
            EXPECT_EQ(offers.offerWebFilter(c.offerFilter), c.afterCompanion);
            EXPECT_FALSE(offers.companionPrompt());
        }
        // The waiting host is dropped whether or not it was offered.
        EXPECT_FALSE(offers.pendingFilterHost());
        // A host stands ready for the filter sheet exactly when one of the two steps answered with
        // the web filter, either directly or after the companion sheet.
        EXPECT_EQ(offers.filterOfferHost().has_value(),
                  first == Next::webFilter ||
                      (first == Next::companion && c.afterCompanion == Next::webFilter));
        // Closing clears the host, and calling it when no filter was offered does no harm.
        offers.filterOfferClosed();
        EXPECT_FALSE(offers.filterOfferHost());
    }
}

}  // namespace homeaddstest
}  // namespace
}  // namespace kestrova::app
