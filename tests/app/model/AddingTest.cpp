/*
 * Drives the model's ways of adding targets, one at a time with addApp and addHost and in batches
 * with addApps and addHosts. A test seeds a state through begin, makes the call, then compares the
 * answer with what was stored, logged and passed to the enforcer. Anything the model reads while
 * it is being made, such as the catalogue or the link, has to be arranged before begin. An
 * addition that turns out to be a duplicate or no valid host must leave the stored data, the log
 * and the enforcer untouched.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <algorithm>
#include <future>

#include "ModelFixture.h"
#include "core/link/DeviceLink.h"

namespace kestrova::app::testing {
namespace {
namespace addingtest {

class AddingTest : public ModelTest {
protected:
    // Whatever making the model logged or enforced is dropped, so tests can compare whole lists of
    // lines and reasons. Loops call this once per case, which also keeps one case's additions out
    // of the next.
    void begin(const SharedState& state) {
        make(state);
        clearLog();
        enforcer.reasons.clear();
    }
    // Reads the saved state rather than the returned outcome, in stored order, so a comparison
    // also checks that new targets go at the end.
    std::vector<std::string> kindTexts() const {
        std::vector<std::string> found;
        for (const Target& target : stored().config.targets) {
            found.push_back(target.kind.text());
        }
        return found;
    }
    // Sets the id and kind alone and takes the host as given. Where a list also holds app targets,
    // the two are given different numbers to keep their ids apart.
    static Target site(int n, std::string host) {
        Target target;
        target.id = uuid(n);
        target.kind = TargetKind::host(std::move(host));
        return target;
    }
};

TEST_F(AddingTest, AddingAnAppFollowsTheCompanionPreference) {
    struct Case {
        LinkChoice companions;
        std::vector<std::string> kinds;
        std::vector<std::string> lines;
        std::vector<std::string> reasons;
    };
    // With always, one call makes two targets, and the companion site gets its own log line and
    // its own enforcer reason after the application's. With ask, the site is not added by this
    // call, so the stored result is the same as with never.
    const std::vector<Case> cases = {
        {LinkChoice::always,
         {"com.netflix.netflix", "netflix.com"},
         {"added app com.netflix.netflix", "added companion site(s) netflix.com"},
         {"add app", "add companion sites"}},
        {LinkChoice::ask, {"com.netflix.netflix"}, {"added app com.netflix.netflix"}, {"add app"}},
        {LinkChoice::never,
         {"com.netflix.netflix"},
         {"added app com.netflix.netflix"},
         {"add app"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.companions.rawValue());
        SharedState state;
        state.config.link.companionSite = c.companions;
        begin(state);

        const auto outcome = model->addApp("com.netflix.netflix", "Netflix");

        const SharedState after = stored();
        // The outcome's target is optional and is dereferenced below, so the test has to stop here
        // if it is empty.
        ASSERT_TRUE(outcome.added);
        EXPECT_EQ(outcome.message, "Added. Set a schedule; nothing is enforced until you do.");
        EXPECT_EQ(*outcome.added, after.config.targets[0]) << "the application's, not a site's";
        EXPECT_EQ(kindTexts(), c.kinds);
        EXPECT_EQ(messages(), c.lines);
        EXPECT_EQ(enforcer.reasons, c.reasons);
        const Target& added = after.config.targets[0];
        EXPECT_EQ(added.systemName, "Netflix");
        EXPECT_EQ(added.nickname, "");
        // A new target has no rule, which is what the message means by nothing being enforced
        // until a schedule is set.
        EXPECT_FALSE(added.rule);
        EXPECT_FALSE(added.utilityLevel);
        EXPECT_EQ(added.addedAt, clock.now());
    }
}

// A rule made before the catalogue's read has landed finds companion sites by its
// application's id only: a site its name finds is added once the read lands.
TEST_F(AddingTest, ACompanionSiteFoundByNameIsAddedOnceTheCatalogueLands) {
    catalogue.setApplications({{"org.example.Viewer", "Netflix", "/a/viewer.desktop", "", {}}});
    std::promise<void> release;
    // A shared future can be copied into the callback and waited on more than once, which a plain
    // future does not allow.
    std::shared_future<void> released = release.get_future().share();
    // Holds the catalogue's read until the promise is set. This and the flag below must be in
    // place before begin makes the model.
    listing.onRead = [released] { released.wait(); };
    readsCatalogueFirst = false;
    SharedState state;
    state.config.link.companionSite = LinkChoice::always;
    begin(state);

    const auto outcome = model->addApp("org.example.Viewer", "");  // as the list makes it then
    // Taken while the read is still held back, so it shows what the id alone could find: the
    // application and no site.
    const auto before = kindTexts();
    // The spy must exist before the release, or the landing could be signalled with nothing
    // listening.
    QSignalSpy landed(&appInfo, &AppInfo::landed);
    release.set_value();
    EXPECT_TRUE(outcome.added);
    EXPECT_EQ(before, std::vector<std::string>{"org.example.Viewer"});
    // Runs the event loop until the signal comes, for at most 60 seconds, and gives false on a
    // timeout.
    ASSERT_TRUE(landed.wait(60'000));
    EXPECT_EQ(kindTexts(), (std::vector<std::string>{"org.example.Viewer", "netflix.com"}));
    // Counts one line instead of comparing the whole log, so other lines may appear, but a site
    // added twice would show.
    EXPECT_EQ(std::ranges::count(messages(), "added companion site(s) netflix.com"), 1)
        << ::testing::PrintToString(messages());
}

TEST_F(AddingTest, AnAppAlreadyThereIsAnsweredAndNothingIsSaved) {
    SharedState state;
    state.config.targets = {app(1)};
    begin(state);
    const auto before = defaults.data(SharedStore::stateKey);

    const auto outcome = model->addApp("app1", "Anything");

    // The answer carries the target already stored and uses its name, App 1, not the name Anything
    // passed in the call.
    EXPECT_EQ(outcome, (AddOutcome{stored().config.targets[0], "App 1 is already in Kestrova."}));
    EXPECT_EQ(defaults.data(SharedStore::stateKey), before);
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(enforcer.reasons.empty());

    // Identifiers are matched exactly, as given.
    model->addApp("APP1", "Other");
    EXPECT_EQ(kindTexts(), (std::vector<std::string>{"app1", "APP1"}));
}

TEST_F(AddingTest, AddingAHost) {
    struct Case {
        std::string text;
        std::optional<std::string> added;  // the new target's host
        std::string message;
    };
    const std::vector<Case> cases = {
        {"", std::nullopt, "Enter a website like example.com."},
        {"  word ", std::nullopt, "Enter a website like example.com."},
        {"https://www.Video.example/watch?v=1", "video.example",
         "Added. Set a schedule; nothing is enforced until you do."},
        {"www.feed.example", std::nullopt, "Social is already in Kestrova."},
        {"news.feed.example", std::nullopt, "Social is already in Kestrova."},
        {"example", std::nullopt, "Enter a website like example.com."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SharedState state;
        Target feed = site(1, "feed.example");
        feed.nickname = "Social";
        state.config.targets = {feed};
        begin(state);

        const auto outcome = model->addHost(c.text);

        EXPECT_EQ(outcome.message, c.message);
        const SharedState after = stored();
        if (c.added) {
            ASSERT_EQ(after.config.targets.size(), 2u);
            EXPECT_EQ(outcome.added, after.config.targets[1]);
            EXPECT_EQ(after.config.targets[1].kind, TargetKind::host(*c.added));
            EXPECT_FALSE(after.config.targets[1].systemName);
            EXPECT_EQ(messages(), std::vector<std::string>{"added site " + *c.added});
            EXPECT_EQ(enforcer.reasons, std::vector<std::string>{"add site"});
        } else {
            EXPECT_EQ(after.config.targets.size(), 1u);
            // An outcome has a target both for a new host and for one already there, and lacks one
            // only when the text was refused. A filled outcome is therefore no proof that
            // something was saved.
            EXPECT_EQ(outcome.added.has_value(), c.message.ends_with("already in Kestrova."));
            EXPECT_TRUE(messages().empty());
            EXPECT_TRUE(enforcer.reasons.empty());
        }
    }
}

TEST_F(AddingTest, ANewTargetIsDatedByTheWallClock) {
    begin(SharedState());
    // Wall clock and uptime are moved in opposite directions, so the trusted time no longer agrees
    // with the wall clock. The ASSERT_NE below confirms that, since with equal times the test
    // could not tell which one dated the target.
    clock.setNow(clock.now().adding(-2 * hour));  // the wall clock set back
    clock.setUptime(clock.uptime() + 60);
    ASSERT_NE(trustedNow(), clock.now());

    const auto outcome = model->addHost("video.example");

    ASSERT_TRUE(outcome.added);
    EXPECT_EQ(outcome.added->addedAt, clock.now());
    EXPECT_EQ(stored().config.targets[0].addedAt, clock.now());
}

TEST_F(AddingTest, AParentDomainOfATargetIsANewTarget) {
    SharedState state;
    state.config.targets = {site(1, "news.feed.example")};
    begin(state);
    // Coverage runs one way: a stored parent covers its subdomains, but news.feed.example does not
    // cover feed.example, so both are kept.
    EXPECT_EQ(model->addHost("feed.example").message,
              "Added. Set a schedule; nothing is enforced until you do.");
    EXPECT_EQ(kindTexts(), (std::vector<std::string>{"news.feed.example", "feed.example"}));
}

// One call never makes two targets of one host or one application, however it is
// written.
TEST_F(AddingTest, SeveralAtOnceAddEachOnce) {
    SharedState state;
    state.config.targets = {site(1, "old.example"), app(2)};
    begin(state);

    // Eight entries give two targets. The first four are spellings of video.example and the fifth
    // is its subdomain, nothing is a single word, old.example is stored already, and feed.example
    // is new.
    const auto sites =
        model->addHosts({"video.example", "VIDEO.example", "video.example.", "www.video.example",
                         "clips.video.example", "nothing", "old.example", "feed.example"});
    // The second id differs from the first only in letter case and is left out, although addApp
    // keeps app1 and APP1 apart.
    const auto apps = model->addApps({{"org.example.Player", "Player"},
                                      {"org.example.player", "Player"},
                                      {"app2", "Two"},
                                      {"org.example.Player", "Again"},
                                      {"org.example.reader", "Reader"}});

    ASSERT_EQ(sites.size(), 2u);
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(kindTexts(),
              (std::vector<std::string>{"old.example", "app2", "video.example", "feed.example",
                                        "org.example.Player", "org.example.reader"}));
    // Two seeded targets and two new sites come first, so the first new application is at index 4.
    // It keeps the name from its first entry; the later Again does not replace it.
    EXPECT_EQ(stored().config.targets[4], apps[0]);
    EXPECT_EQ(apps[0].systemName, "Player");
    // A batch writes one line and gives one reason however many targets it adds. Sites are listed
    // by host, applications by name.
    EXPECT_EQ(messages(),
              (std::vector<std::string>{"added companion site(s) video.example, feed.example",
                                        "added companion app(s) Player, Reader"}));
    EXPECT_EQ(enforcer.reasons,
              (std::vector<std::string>{"add companion sites", "add companion apps"}));
}

TEST_F(AddingTest, NothingToAddInABatchSavesNothing) {
    SharedState state;
    state.config.targets = {site(1, "old.example"), app(2)};
    begin(state);
    const auto before = defaults.data(SharedStore::stateKey);

    EXPECT_TRUE(model->addHosts({"old.example", "www.old.example", "", "x"}).empty());
    EXPECT_TRUE(model->addApps({{"app2", "Two"}}).empty());
    EXPECT_TRUE(model->addApps({}).empty());

    EXPECT_EQ(defaults.data(SharedStore::stateKey), before);
    EXPECT_TRUE(messages().empty());
    EXPECT_TRUE(enforcer.reasons.empty());
}

// Added targets wait to travel over the link when this computer sends additions.
TEST_F(AddingTest, NewTargetsAreNotedForTheLink) {
    ASSERT_TRUE(DeviceLink::enroll(link, "desk", clock.now()));
    SharedState state;
    state.config.link.sendAdditions = LinkChoice::ask;
    // Makes the one addApp below produce two targets, so the count shows that companion sites are
    // noted for the link as well.
    state.config.link.companionSite = LinkChoice::always;
    begin(state);

    model->addApp("com.netflix.netflix", "Netflix");

    std::vector<std::string> titles;
    for (const SharedAddition& addition : model->outgoing()) {
        titles.push_back(addition.title);
    }
    EXPECT_EQ(titles.size(), 2u) << "the application and its companion site await the user";
}

}  // namespace addingtest
}  // namespace
}  // namespace kestrova::app::testing
