/*
 * Follows an added target from one device to another. The first device notes the addition and
 * settles it into the shared cloud; the second takes arrivals from there and either offers them or
 * lands them at once, depending on its own setting. The tests compare the second device's targets
 * and rules with what was sent, and take arrivals again to see that nothing comes twice.
 */
#include <gtest/gtest.h>

#include "LinkTestSupport.h"
#include "core/link/DeviceLink.h"
#include "core/link/LinkFlow.h"
#include "core/link/SharedAdditions.h"
#include "platform/memory/ManualClock.h"
#include "platform/memory/MemoryCloud.h"

namespace kestrova {
namespace {
namespace linkflowendtoendtest {

using test::at;
using test::LinkDevice;

const Date now = at("2026-12-14T16:00:00Z");
// The two rules differ in window and amount, so a check can tell whether a target kept its own
// rule or took the one sent.
const Rule evenings{{TimeWindow{1080, 1320, Weekdays::everyDay}}, 60, std::nullopt};
const Rule strict{{TimeWindow{1200, 1230, Weekdays::everyDay}}, 15, std::nullopt};

// Two Macs on one cloud account, each with its own suite and state.
struct TwoDevices : ::testing::Test {
    // The cloud stands before the devices because members are built in order and both devices draw
    // their store from it.
    MemoryCloud cloud;
    LinkDevice a{cloud.device(), "AAAAAAAA-0000-4000-8000-000000000001"};
    LinkDevice b{cloud.device(), "BBBBBBBB-0000-4000-8000-000000000002"};
    SharedState stateA;
    SharedState stateB;
    ManualClock clock{now, 500};
    // The application has another name here than on A, so the texts show which side a name came
    // from.
    LinkFlow::InstalledApps installedOnB = [] {
        return SharedAdditions::Installed{{"org.chess", "Chess Board"}};
    };

    void SetUp() override {
        ASSERT_TRUE(DeviceLink::enroll(a.link, "Studio", at("2026-12-01T00:00:00Z")));
        ASSERT_TRUE(DeviceLink::enroll(b.link, "Laptop", at("2026-12-02T00:00:00Z")));
        // Sending without asking is set on A alone. B keeps its default for accepting, under which
        // an addition arrives as an offer.
        stateA.config.link.sendAdditions = LinkChoice::always;
    }

    // On A: the user adds an application with a rule, and the model settles the link.
    void addOnA(Target target) {
        target.id = Uuid::random();
        target.addedAt = now;
        stateA.config.targets.push_back(target);
        // The target is already in the configuration when its id is noted, since the id is looked
        // up there. The empty result means nothing is left to ask the user.
        LinkFlow::noteAdded(a.link, {target.id}, Half::rules, stateA.config);
        EXPECT_TRUE(LinkFlow::settleAwaiting(a.link, stateA.config, now, {}).empty());
    }
    Target chess(std::optional<Rule> rule) {
        Target t;
        t.kind = TargetKind::macApp("org.chess");
        // The mixed case is deliberate: the host must reach B as chess.com.
        t.also = std::vector<TargetKind>{TargetKind::host("Chess.COM")};
        t.systemName = "Chess";
        t.rule = std::move(rule);
        return t;
    }
    std::string senderName(const SharedAdditions::Landing& landing) {
        // The origin is a device id, resolved on B's roster; the result is used unchecked, so the
        // sender must still be enrolled.
        return DeviceLink::roster(*b.cloud).device(landing.addition.origin)->name;
    }
};

TEST_F(TwoDevices, AnAdditionArrivesAsAnOfferAndLandsWhenAccepted) {
    addOnA(chess(evenings));
    auto arrivals = LinkFlow::takeArrivals(b.link, stateB, installedOnB, clock);
    ASSERT_EQ(arrivals.offered.size(), 1u);
    const auto& offer = arrivals.offered[0];
    // "Chess" is the sender's name for the target and "Chess Board" the one installed on B. The
    // rule is mentioned because the addition carries one.
    EXPECT_EQ(offer.summary(senderName(offer)),
              "Studio added Chess. Block the Chess Board app and chess.com here? It brings your "
              "computer's rule for it.");
    EXPECT_TRUE(stateB.config.targets.empty());

    // The user accepts: the model lands it, marks it seen and notes the landing.
    auto touched = SharedAdditions::land(offer, stateB.config, now);
    // Landing changes only the configuration. Marking and noting are separate steps, after which
    // the same addition is not offered again.
    SharedAdditions::markSeen(b.suite, offer.addition);
    LinkFlow::noteLanded(b.link, offer);
    // One addition becomes two targets, the application and its site, and the rule sent goes to
    // the site too.
    ASSERT_EQ(touched.size(), 2u);
    EXPECT_EQ(stateB.config.targets[0].kind, TargetKind::macApp("org.chess"));
    EXPECT_EQ(stateB.config.targets[1].kind, TargetKind::host("chess.com"));
    EXPECT_EQ(stateB.config.targets[1].rule, evenings);
    EXPECT_TRUE(LinkFlow::takeArrivals(b.link, stateB, installedOnB, clock).offered.empty());
}

TEST_F(TwoDevices, WithAlwaysItLandsAtOnce) {
    stateB.config.link.acceptAdditions = LinkChoice::always;
    addOnA(chess(evenings));
    auto arrivals = LinkFlow::takeArrivals(b.link, stateB, installedOnB, clock);
    EXPECT_EQ(arrivals.notes, std::vector<std::string>{"Chess from Mac: Chess Board, chess.com"});
    ASSERT_EQ(stateB.config.targets.size(), 2u);
    EXPECT_EQ(stateB.config.targets[0].rule, evenings);
    EXPECT_TRUE(LinkFlow::takeArrivals(b.link, stateB, installedOnB, clock).notes.empty());

    // A later edit on A travels again under the same id; B already covers it and keeps its rule.
    stateA.config.targets[0].rule = strict;
    ASSERT_TRUE(LinkFlow::resendIfSent(a.link, stateA.config.targets[0], stateA.config, now));
    // The ring still holds one entry: the edited target replaces the first sending instead of
    // standing beside it.
    EXPECT_EQ(SharedAdditions::rings(b.link).begin()->second.size(), 1u);
    LinkFlow::takeArrivals(b.link, stateB, installedOnB, clock);
    EXPECT_EQ(stateB.config.targets.size(), 2u);
    // The strict rule arrives but is not applied, so an edit on one device cannot change a rule
    // already in force on another.
    EXPECT_EQ(stateB.config.targets[0].rule, evenings);
}

TEST_F(TwoDevices, WhatArrivesIsCheckedBeforeItLands) {
    stateB.config.link.acceptAdditions = LinkChoice::always;
    // B already holds the site's parent under a strict rule of its own.
    Target mine;
    mine.id = Uuid::random();
    mine.kind = TargetKind::host("games.org");
    mine.rule = strict;
    stateB.config.targets = {mine};

    // The window spans 5 and the amount is 60. This rule does not survive the check, and both new
    // targets land without one.
    auto sloppy = chess(Rule{{TimeWindow{600, 605, Weekdays::everyDay}}, 60, std::nullopt});
    // Each host tests another path: the first is put in lower case, the second is dropped, and the
    // third is already covered by games.org.
    sloppy.also = std::vector<TargetKind>{TargetKind::host("CHESS.com"), TargetKind::host("org"),
                                          TargetKind::host("play.games.org")};
    addOnA(sloppy);
    auto arrivals = LinkFlow::takeArrivals(b.link, stateB, installedOnB, clock);
    // The subdomain finds B's own target, which keeps its rule; "org" names no site.
    EXPECT_EQ(arrivals.notes,
              std::vector<std::string>{"Chess from Mac: games.org, Chess Board, chess.com"});
    // B's own target plus the application and chess.com make three; neither "org" nor the
    // subdomain adds one.
    ASSERT_EQ(stateB.config.targets.size(), 3u);
    EXPECT_EQ(stateB.config.targets[0], mine);
    EXPECT_EQ(stateB.config.targets[2].kind, TargetKind::host("chess.com"));
    EXPECT_FALSE(stateB.config.targets[1].rule);
    EXPECT_FALSE(stateB.config.targets[2].rule);
}

}  // namespace linkflowendtoendtest
}  // namespace
}  // namespace kestrova
