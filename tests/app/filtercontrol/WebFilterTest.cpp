/*
 * Drives a WebFilter against a scripted service manager and link, then checks the status, stored
 * keys, log lines and link it leaves behind. Calls on the filter leave questions waiting in
 * f.manager, and the test answers them by hand, so it decides the order and the clock time of each
 * answer. A refresh asks for the properties and then, for an enabled version, the configuration;
 * switching on goes through switchOn and loadConfiguration, then a save when no rules are
 * readable. Where an answer is worked off by the event loop, settle waits for the outcome before
 * the test goes on.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "FilterControlSupport.h"

namespace kestrova::app {
namespace {
namespace webfiltertest {

using testing::FilterFixture;
using testing::running;
using testing::settle;
using testing::spin;
using Kind = WebFilterStatus::Kind;
using Versions = std::vector<FilterServiceVersion>;

// The refresh table expects this same text whether the properties question fails or is never
// answered, so the status does not tell the two apart.
const std::string unansweredMessage =
    "The system did not answer when it was asked about the filter service. That is not a "
    "refusal — the service that answers is stuck. Install again below; if it still will not "
    "turn on, restart the computer and install again.";

// Runs one refresh per row and compares the status, the link, the version handed to the callback
// and the unanswered flag. An empty optional leaves its question open, and the refresh must then
// finish without it.
TEST(WebFilter, RefreshMapsWhatTheSystemSaysToAStatusAndTheLink) {
    using Properties = std::optional<FilterResult<Versions>>;  // none: never answered
    using Configuration = std::optional<FilterResult<FilterConfiguration>>;
    // One error, played as either answer, shows that the two questions weigh differently. As the
    // properties answer it gives a failed status and sets the unanswered flag; as the
    // configuration answer it gives filterOff, keeps version 1.1 and leaves the flag false.
    const FilterError stuck{FilterError::Kind::failed, "Timeout was reached"};
    struct Case {
        const char* name;
        Properties properties;
        // Empty either because the refresh ends without needing a configuration or, in the last
        // row, because that question is left open.
        Configuration configuration;
        WebFilterStatus status;
        bool linked;
        // Follows the enabled version, not the status: the filterOff rows still expect 1.1, while
        // disabled or unapproved versions give none.
        std::optional<std::string> version;
        // Concerns the properties question alone. A missing service manager counts as an answer,
        // so that row expects false.
        bool unanswered;
    };
    // In a version, the first flag marks it enabled and the second awaiting approval. With {false,
    // false, "1.0"} beside {true, false, "1.1"}, the enabled entry decides and 1.1 is returned,
    // although it comes second.
    const Case cases[] = {
        {"not found",
         FilterError{FilterError::Kind::notFound, "no unit"},
         {},
         WebFilterStatus::of(Kind::notInstalled),
         false,
         std::nullopt,
         false},
        {"nothing installed",
         Versions{},
         {},
         WebFilterStatus::of(Kind::notInstalled),
         false,
         std::nullopt,
         false},
        {"the question failed",
         stuck,
         {},
         WebFilterStatus::failed(unansweredMessage),
         false,
         std::nullopt,
         true},
        {"no answer in time",
         std::nullopt,
         {},
         WebFilterStatus::failed(unansweredMessage),
         false,
         std::nullopt,
         true},
        // No system bus, or no systemd on it: an answer, and not one a restart mends. Nothing
        // was tried, so nothing failed.
        {"nobody to ask",
         FilterError{FilterError::Kind::noServiceManager, "There is no system bus to ask."},
         {},
         WebFilterStatus::of(Kind::unavailable),
         false,
         std::nullopt,
         false},
        {"disabled",
         Versions{{false, false, "1.0"}},
         {},
         WebFilterStatus::of(Kind::disabledInSettings),
         false,
         std::nullopt,
         false},
        {"one awaiting approval, one disabled",
         Versions{{false, false, "1.0"}, {false, true, "1.1"}},
         {},
         WebFilterStatus::of(Kind::awaitingApproval),
         false,
         std::nullopt,
         false},
        {"the enabled one decides", Versions{{false, false, "1.0"}, {true, false, "1.1"}},
         running(std::nullopt), WebFilterStatus::of(Kind::on), true, "1.1", false},
        {"enabled, not running", Versions{{true, false, "1.1"}},
         FilterConfiguration{false, false, std::nullopt, false, std::nullopt},
         WebFilterStatus::of(Kind::filterOff), false, "1.1", false},
        {"enabled, configuration failed", Versions{{true, false, "1.1"}}, stuck,
         WebFilterStatus::of(Kind::filterOff), false, "1.1", false},
        {"enabled, configuration never answered", Versions{{true, false, "1.1"}}, std::nullopt,
         WebFilterStatus::of(Kind::filterOff), false, "1.1", false},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        FilterFixture f;
        // With the link up beforehand, a row that expects it down proves that the refresh cut it,
        // not just that it was never made.
        f.link.connect();  // whatever was there before
        // The outer optional says whether the callback ran, the inner one what it was given. A
        // single level could not tell "no version" from "not called yet".
        std::optional<std::optional<std::string>> returned;
        f.filter.refresh([&](std::optional<std::string> version) { returned = version; });
        if (testCase.properties) {
            f.manager.answerProperties(*testCase.properties);
        }
        if (testCase.configuration) {
            // The configuration question goes out only after the properties answer has been worked
            // off, so wait until it is there to be answered.
            ASSERT_TRUE(settle([&] { return f.manager.waiting("loadConfiguration") > 0; }));
            f.manager.answerLoad(*testCase.configuration);
        }
        // The callback has to come in every row, also where a question stays open; a silent system
        // must not leave the caller waiting for good.
        ASSERT_TRUE(settle([&] { return returned.has_value(); }));
        EXPECT_EQ(f.filter.status(), testCase.status);
        EXPECT_EQ(f.link.connected(), testCase.linked);
        EXPECT_EQ(*returned, testCase.version);
        EXPECT_EQ(f.filter.queryWentUnanswered(), testCase.unanswered);
    }
}

// Both install and refresh stop before they reach the manager. The wanted key must be absent, not
// merely false: a stored wish would make a later launch treat the filter as asked for.
TEST(WebFilter, OutsideTheInstalledPlaceNothingIsAskedNorStored) {
    FilterFixture f;
    f.manager.installedPlace = false;
    f.filter.install();
    EXPECT_EQ(f.filter.status(), WebFilterStatus::of(Kind::notInApplications));
    EXPECT_FALSE(f.defaults.boolean(WebFilter::wantedKey).has_value());
    f.filter.refresh();
    EXPECT_EQ(f.filter.status(), WebFilterStatus::of(Kind::notInApplications));
    EXPECT_TRUE(f.manager.calls().empty());
}

TEST(WebFilter, InstallAsksForThePasswordThenSwitchesOnWithEmptyRules) {
    FilterFixture f;
    // Attached before install, so that the change to installing is counted too.
    QSignalSpy statuses(&f.filter, &WebFilter::statusChanged);
    f.filter.install();
    // The wish is stored at once, before the system has answered anything.
    EXPECT_EQ(f.defaults.boolean(WebFilter::wantedKey), true);
    EXPECT_EQ(f.filter.status(), WebFilterStatus::of(Kind::installing));
    ASSERT_TRUE(f.manager.askApproval());
    EXPECT_EQ(f.filter.status(), WebFilterStatus::of(Kind::awaitingApproval));
    EXPECT_TRUE(
        f.logged("web filter: waiting for your password to install the service"));
    // This one answer does two things: it stores the installed build and sends the switch-on
    // question that is answered below.
    f.manager.answerActivate(FilterActivation::completed);
    EXPECT_TRUE(f.logged("web filter service is active"));
    // The launch check compares this value with the running copy's build to see whether another
    // copy installed the filter.
    EXPECT_EQ(f.defaults.string(WebFilter::installedKey), "1.0+0a1b2c3d4e5f");
    ASSERT_TRUE(f.manager.answerSwitchOn(std::monostate{}));
    ASSERT_TRUE(f.manager.answerLoad(running(std::nullopt)));  // no readable rules yet
    // The filter runs but has no readable rules, so empty ones are written first. The status must
    // not reach on until that save is answered.
    ASSERT_EQ(f.manager.saved(), std::vector<FilterRules>{FilterRules::empty()});
    EXPECT_NE(f.filter.status(), WebFilterStatus::of(Kind::on));
    f.manager.answerSave(std::monostate{});
    EXPECT_EQ(f.filter.status(), WebFilterStatus::of(Kind::on));
    EXPECT_TRUE(f.link.connected());
    EXPECT_TRUE(f.logged("web filter on"));
    EXPECT_EQ(statuses.count(), 3);  // installing, awaiting approval, on

    // Switching on again keeps readable rules, so their version never falls back.
    f.filter.enableFilter();
    f.manager.answerSwitchOn(std::monostate{});
    // These rules are readable, so no save follows: saved() still holds the single entry from the
    // install and the status is on without a save being answered. Writing empty rules here would
    // drop a.com and version 7.
    f.manager.answerLoad(running(FilterRules{{"a.com"}, Date::fromSeconds(1), 7}));
    EXPECT_EQ(f.manager.saved().size(), 1u);
    EXPECT_EQ(f.filter.status(), WebFilterStatus::of(Kind::on));
}

// Each row fails one activation. None may store the installed key, not even the restart row, whose
// outcome is no error but still leaves the service unable to run.
TEST(WebFilter, ActivationFailuresEndInAStatusALineAndForTheSeriousOnesAReport) {
    const FilterError broken{FilterError::Kind::failed, "The unit file could not be written."};
    const FilterError refused{FilterError::Kind::refused, "Not authorized."};
    const FilterError noAgent{FilterError::Kind::noPrompt, "No authentication agent found."};
    const FilterError noBus{FilterError::Kind::noServiceManager, "There is no system bus to ask."};
    struct Case {
        const char* name;
        FilterResult<FilterActivation> outcome;
        // Only the refused row lets time pass: 0.2 seconds, below the 1.5 at which a refused
        // switch-on counts as the user's own.
        double secondsToAnswer;
        WebFilterStatus status;
        std::string line;
        // Names the reason in the report's header. The restart row has none and skips the report
        // checks.
        std::optional<std::string> report;
    };
    // Only the plain failure shows the system's message unchanged as its status. The other errors
    // get words of their own, and the log line keeps what the system said.
    const Case cases[] = {
        {"restart needed", FilterActivation::afterReboot, 0,
         WebFilterStatus::failed("Restart the computer to finish installing the web filter."),
         "web filter: the system wants a restart before the service can run", std::nullopt},
        {"helper failed", broken, 0, WebFilterStatus::failed(broken.message),
         "web filter: The unit file could not be written.", "the service would not start"},
        // The system would not run the installer: nothing was installed, and no permission
        // of the service's was refused.
        {"installer refused", refused, 0.2,
         WebFilterStatus::notInstalled(
             "The system refused to run the installer (“Not authorized.”), so nothing was "
             "installed.",
             WebFilterStatus::Cause::refused),
         "web filter: the installer was not allowed to run: Not authorized.",
         "the installer was not allowed to run"},
        // Nobody could ask for the password, which is not a refusal.
        {"no password prompt", noAgent, 0,
         WebFilterStatus::notInstalled(
             "No password prompt can be shown in this session, so nothing was installed.",
             WebFilterStatus::Cause::noPrompt),
         "web filter: no password prompt can be shown in this session: No authentication agent "
         "found.",
         "no password prompt could be shown"},
        {"no service manager", noBus, 0, WebFilterStatus::failed(WebFilterTexts::noServiceManager),
         "web filter: there is no service manager to ask: There is no system bus to ask.",
         "there is no service manager to ask"},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        FilterFixture f;
        f.filter.install();
        // The clock has to move before the answer, since the time taken is measured between the
        // request and its answer.
        f.clock.advance(testCase.secondsToAnswer);
        f.manager.answerActivate(testCase.outcome);
        EXPECT_EQ(f.filter.status(), testCase.status);
        EXPECT_TRUE(f.logged(testCase.line));
        EXPECT_FALSE(f.defaults.string(WebFilter::installedKey).has_value());
        if (testCase.report) {
            // The report's questions run out unanswered, then it is written.
            const std::string header = "web filter diagnostics (" + *testCase.report + "):";
            // The "Read at" line closes the report, so once it is the last line logged, the whole
            // report is there to be checked.
            EXPECT_TRUE(settle([&] { return f.logs().back().starts_with("  Read at "); }));
            EXPECT_TRUE(f.logged(header));
            EXPECT_TRUE(f.logged("  status: " + testCase.status.label()));
            EXPECT_FALSE(f.logged("  "));  // the report's empty lines are left out
        }
    }
}

// Closing the password prompt (pkexec's 126) refuses nothing and installs nothing.
TEST(WebFilter, ClosingThePasswordPromptLeavesTheStatusAsItWasAndSaysNothingWasInstalled) {
    // The same error is played twice: with no service known, where the status ends as not
    // installed with a reason, and with a disabled service on show, whose status has to survive.
    const FilterError closed{FilterError::Kind::dismissed, "The password prompt was closed."};
    {
        FilterFixture f;
        f.filter.install();
        ASSERT_TRUE(f.manager.askApproval());
        // While the prompt is open, installing again starts no second installer.
        f.filter.install();
        // The guidance action leads to the same install, so after three requests in all there is
        // still one activation waiting.
        f.filter.perform(GuidanceAction::installService);
        EXPECT_EQ(f.manager.waiting("activate"), 1u);
        // Nine seconds is far beyond the 1.5 that marks a user's refusal when switching on, yet a
        // closed prompt must not be shown as a refusal.
        f.clock.advance(9);
        f.manager.answerActivate(closed);
        EXPECT_EQ(f.filter.status(),
                  WebFilterStatus::notInstalled(
                      "The password prompt was closed, so nothing was installed."));
        // The reason belongs to the status's message; the label stays the short one.
        EXPECT_EQ(f.filter.status().label(), "Not installed");
        // install stored true before the prompt opened. Left so, the next launch would take the
        // filter as asked for and try to repair it.
        EXPECT_EQ(f.defaults.boolean(WebFilter::wantedKey), false);
        EXPECT_TRUE(f.logged("web filter: the password prompt was closed; nothing was installed"));
        EXPECT_EQ(f.manager.waiting("switchOn"), 0u);
        // Installing again asks again.
        f.filter.install();
        EXPECT_EQ(f.manager.waiting("activate"), 1u);
    }
    {
        // A service already there (switched off) stays as it was shown.
        FilterFixture f;
        // Gives the filter a known status before the prompt, so there is something to go back to.
        f.filter.refresh();
        f.manager.answerProperties(Versions{{false, false, "1.0"}});
        ASSERT_EQ(f.filter.status(), WebFilterStatus::of(Kind::disabledInSettings));
        f.filter.perform(GuidanceAction::installService);
        f.manager.answerActivate(closed);
        EXPECT_EQ(f.filter.status(), WebFilterStatus::of(Kind::disabledInSettings));
    }
}

TEST(WebFilter, SwitchingOnTellsARefusalTheSystemGaveItselfFromOneTheUserGave) {
    for (const double seconds : {1.49, 1.5}) {
        FilterFixture f;
        f.filter.enableFilter();
        f.clock.advance(seconds);
        f.manager.answerSwitchOn(FilterError{FilterError::Kind::refused, "Access denied"});
        EXPECT_EQ(f.filter.status(), WebFilterStatus::filterDenied("Access denied", seconds >= 1.5))
            << seconds;
        EXPECT_FALSE(f.link.connected());
    }
}

// Each cause of a switch-on that did not happen has its own words.
TEST(WebFilter, SwitchingOnThatNobodyCouldAskOrAnswerSaysWhy) {
    struct Case {
        FilterError error;
        WebFilterStatus status;
        std::string line;
    };
    // A missing prompt is a denial with the flag false, worded by the filter and not by the
    // system. No service manager and no reply in time are failures instead, because nobody refused
    // anything.
    const Case cases[] = {
        {{FilterError::Kind::noPrompt, "Interactive authentication required."},
         WebFilterStatus::filterDenied("No password prompt can be shown in this session", false),
         "web filter: not allowed to filter: No password prompt can be shown in this session "
         "(the system refused without asking)"},
        {{FilterError::Kind::noServiceManager, "There is no system bus to ask."},
         WebFilterStatus::failed(WebFilterTexts::noServiceManager),
         "web filter: there is no service manager to ask: There is no system bus to ask."},
        {{FilterError::Kind::timedOut, "Did not receive a reply."},
         WebFilterStatus::failed(WebFilterTexts::unanswered),
         "web filter: systemd did not answer in time: Did not receive a reply."},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.line);
        FilterFixture f;
        f.filter.enableFilter();
        f.manager.answerSwitchOn(testCase.error);
        EXPECT_EQ(f.filter.status(), testCase.status);
        EXPECT_TRUE(f.logged(testCase.line));
    }
}

// A refresh that started before the filter was switched on must not undo it when its answer
// comes later: that would show a stale status and cut the link the reports travel on.
TEST(WebFilter, AnAnswerOlderThanTheStatusShownChangesNeitherStatusNorLink) {
    FilterFixture f;
    f.filter.refresh();  // asks, and waits
    f.filter.enableFilter();
    f.manager.answerSwitchOn(std::monostate{});
    // Empty rules are still readable rules, so the status is on straight after this answer and no
    // save has to be answered.
    f.manager.answerLoad(running(FilterRules::empty()));
    ASSERT_EQ(f.filter.status(), WebFilterStatus::of(Kind::on));
    ASSERT_TRUE(f.link.connected());

    f.manager.answerProperties(Versions{{false, false, "1.0"}});  // the old question's answer
    EXPECT_EQ(f.filter.status(), WebFilterStatus::of(Kind::on));
    EXPECT_TRUE(f.link.connected());

    // A question asked after it is news again.
    f.filter.refresh();
    // The content is the same as that of the dropped answer above. What counts is when the
    // question was asked, not what the answer says.
    f.manager.answerProperties(Versions{{false, false, "1.0"}});
    EXPECT_EQ(f.filter.status(), WebFilterStatus::of(Kind::disabledInSettings));
    EXPECT_FALSE(f.link.connected());
}

// The counterpart of the test above: the install began before the refresh, yet its result must
// still be shown. Dropping answers by the age of their question alone would hide the failure.
TEST(WebFilter, AnActivationAnsweredAfterARefreshIsNewsAndIsShown) {
    FilterFixture f;
    f.filter.install();
    f.manager.askApproval();
    f.filter.refresh();  // the settings sheet appears while the prompt is open
    // A version still awaiting approval matches the open prompt, so the refresh leaves the status
    // as it was.
    f.manager.answerProperties(Versions{{false, true, "1.0"}});
    EXPECT_EQ(f.filter.status(), WebFilterStatus::of(Kind::awaitingApproval));
    f.manager.answerActivate(FilterError{FilterError::Kind::failed, "The helper stopped."});
    EXPECT_EQ(f.filter.status(), WebFilterStatus::failed("The helper stopped."));
}

TEST(WebFilter, RemoveForgetsAtOnceAndShowsWhatTheFinalRefreshFinds) {
    FilterFixture f;
    f.turnOn();
    // The three keys are set by hand so that remove has something to clear.
    f.defaults.set(WebFilter::wantedKey, true);
    f.defaults.set(WebFilter::installedKey, std::string("1.0+0a1b2c3d4e5f"));
    f.defaults.set(WebFilter::attemptedKey, std::string("1.0+0a1b2c3d4e5f"));
    // sync reads the rules in place before it writes, hence a load and then a save to answer.
    // lastPushed has a value after that.
    f.filter.sync({"a.com"}, f.clock.now().adding(600));
    f.manager.answerLoad(running(FilterRules::empty()));
    f.manager.answerSave(std::monostate{});
    ASSERT_TRUE(f.filter.lastPushed().has_value());

    f.filter.refresh();  // in flight when the removal starts
    f.filter.remove();
    EXPECT_EQ(f.defaults.boolean(WebFilter::wantedKey), false);
    EXPECT_FALSE(f.defaults.string(WebFilter::installedKey).has_value());
    EXPECT_FALSE(f.defaults.string(WebFilter::attemptedKey).has_value());
    EXPECT_FALSE(f.link.wanted());
    EXPECT_FALSE(f.filter.lastPushed().has_value());
    // The keys and the link go at once, but the status stays until the system has been asked
    // again: the service is still installed at this point.
    EXPECT_EQ(f.filter.status(), WebFilterStatus::of(Kind::on));

    f.answerRunning();  // the old refresh: dropped, the link stays down
    EXPECT_FALSE(f.link.connected());
    // The installer's removal stops the service as well: one password prompt, not two.
    EXPECT_EQ(f.manager.waiting("switchOff"), 0u);
    // Completing the removal starts the final refresh. The status stays on until that refresh's
    // properties question is answered.
    f.manager.answerDeactivate(FilterActivation::completed);
    EXPECT_TRUE(f.logged("web filter removed"));
    EXPECT_EQ(f.filter.status(), WebFilterStatus::of(Kind::on));
    f.manager.answerProperties(FilterError{FilterError::Kind::notFound, "no unit"});
    EXPECT_EQ(f.filter.status(), WebFilterStatus::of(Kind::notInstalled));
}

TEST(WebFilter, ReportsOfRefusedConnectionsReachTheEnforcerAfterStart) {
    FilterFixture f;
    std::vector<std::pair<std::string, std::string>> blocked;
    QSignalSpy changes(&f.filter, &WebFilter::onBlockedChanged);
    f.filter.setOnBlocked(
        [&](const std::string& host, const std::string& app) { blocked.emplace_back(host, app); });
    // The second handler replaces the first: the two reports below give two entries, not four.
    f.filter.setOnBlocked(
        [&](const std::string& host, const std::string& app) { blocked.emplace_back(host, app); });
    EXPECT_EQ(changes.count(), 2);  // setting it always counts as a change
    // start only asks. The answer that the filter is running brings up the link that the reports
    // arrive on.
    f.filter.start();
    f.answerRunning();
    f.link.report("video.example", "org.example.Browser");
    // A report without an app is passed on with an empty name, not dropped.
    f.link.report("feed.example", "");
    EXPECT_EQ(blocked, (std::vector<std::pair<std::string, std::string>>{
                           {"video.example", "org.example.Browser"}, {"feed.example", ""}}));
}

// The service taken away (its package removed) drops the link: the filter asks at once and
// says what is there now, rather than "On" until the next question.
TEST(WebFilter, AServiceThatGoesAwayIsAskedAboutAtOnce) {
    FilterFixture f;
    f.turnOn();
    ASSERT_EQ(f.filter.status().kind, WebFilterStatus::Kind::on);
    ASSERT_TRUE(f.link.connected());
    // No question may be open here, so that the one counted below can only come from the lost
    // link.
    EXPECT_EQ(f.manager.waiting("properties"), 0u);
    f.link.down();
    ASSERT_EQ(f.manager.waiting("properties"), 1u);
    f.manager.answerProperties(Versions{});
    EXPECT_EQ(f.filter.status().kind, WebFilterStatus::Kind::notInstalled);
}

// The service restarting (an upgrade, or stopped and started by hand) is found not filtering
// while it is away; the link keeps trying, and the service's return is asked about and
// switches the card back on, so the rules are written to it again.
TEST(WebFilter, AServiceThatIsAwayOnlyAWhileIsWaitedForAndAskedAboutOnItsReturn) {
    FilterFixture f;
    f.turnOn();
    ASSERT_EQ(f.filter.status().kind, WebFilterStatus::Kind::on);
    f.link.down();
    f.manager.answerProperties(Versions{{true, false, "1.1"}});
    ASSERT_TRUE(settle([&] { return f.manager.waiting("loadConfiguration") > 0; }));
    f.manager.answerLoad(FilterConfiguration{false, false, std::nullopt, false, std::nullopt});
    ASSERT_TRUE(settle([&] { return f.filter.status().kind == WebFilterStatus::Kind::filterOff; }));
    // In the refresh table a filterOff result cuts the link. Here the question came from the link
    // going down, so it is kept: cutting it would mean the service's return goes unnoticed.
    EXPECT_TRUE(f.link.wanted());
    ASSERT_TRUE(f.link.connected());
    // The service's return triggers a question by itself, with no refresh called by the test.
    f.link.up();
    ASSERT_EQ(f.manager.waiting("properties"), 1u);
    f.manager.answerProperties(Versions{{true, false, "1.1"}});
    ASSERT_TRUE(settle([&] { return f.manager.waiting("loadConfiguration") > 0; }));
    // On a refresh, a running filter counts as on even with no readable rules; switching on, by
    // contrast, waits for a save first.
    f.manager.answerLoad(running(std::nullopt));
    ASSERT_TRUE(settle([&] { return f.filter.status().kind == WebFilterStatus::Kind::on; }));
    EXPECT_TRUE(f.link.connected());
}

// A removal while that question is out wants no link, whatever the late answer finds.
TEST(WebFilter, AServiceAwayWhenTheFilterIsRemovedIsNotWaitedFor) {
    FilterFixture f;
    f.turnOn();
    // Stops with the configuration question still open, so the caller chooses what happens before
    // it is answered. The lambda must return nothing, because ASSERT_TRUE returns from the
    // function it stands in.
    const auto awayAgain = [&] {
        f.link.down();
        f.manager.answerProperties(Versions{{true, false, "1.1"}});
        ASSERT_TRUE(settle([&] { return f.manager.waiting("loadConfiguration") > 0; }));
    };
    const FilterConfiguration notRunning{false, false, std::nullopt, false, std::nullopt};
    // The first round, without a removal, shows that this answer keeps the link. Any difference in
    // the second round is then due to remove.
    awayAgain();
    f.manager.answerLoad(notRunning);
    ASSERT_TRUE(settle([&] { return f.filter.status().kind == WebFilterStatus::Kind::filterOff; }));
    ASSERT_TRUE(f.link.connected());
    awayAgain();
    f.filter.remove();
    ASSERT_FALSE(f.link.wanted());
    f.manager.answerLoad(notRunning);
    // Wait until the late answer has been taken, or the check below would run before it could do
    // harm.
    ASSERT_TRUE(settle([&] { return f.manager.waiting("loadConfiguration") == 0; }));
    EXPECT_FALSE(f.link.wanted());
}

// Where no service manager answers, the line says so rather than quoting systemd.
TEST(WebFilter, TheLaunchCheckWithNoServiceManagerQuotesNoSystemd) {
    FilterFixture f;
    f.filter.start();
    f.manager.answerProperties(
        FilterError{FilterError::Kind::noServiceManager, "There is no system bus to ask."});
    EXPECT_TRUE(f.logged("web filter: there is no service manager to ask (Not available here)"));
    // The two wordings exclude each other; the next test checks the opposite pair.
    EXPECT_FALSE(f.logged("web filter: systemd says Not available here"));
}

// Goes through launches in turn: filter not asked for, asked for but installed by another copy,
// the same again after a failed attempt, and, on a second fixture, asked for but switched off.
TEST(WebFilter, TheLaunchCheckLogsWhatItHearsAndRepairsOncePerBuild) {
    FilterFixture f;
    f.filter.start();
    EXPECT_TRUE(f.logged("web filter: asking systemd for its state"));
    f.manager.answerProperties(Versions{});
    EXPECT_TRUE(f.logged("web filter: systemd says Not installed"));
    EXPECT_FALSE(f.logged("web filter: there is no service manager to ask (Not available here)"));
    // An absence cannot be waited for with settle, so the event loop gets a little time in which a
    // wrong activation would show up.
    spin(20);
    EXPECT_EQ(f.manager.waiting("activate"), 0u);  // never asked for: nothing to repair
    EXPECT_FALSE(f.logged("web filter diagnostics (the filter is asked for and is not running):"));

    // Asked for, running a build another copy installed: one activation for this build.
    f.defaults.set(WebFilter::wantedKey, true);
    // Differs from this copy's 1.0+0a1b2c3d4e5f, so an activation follows even though the filter
    // is found running.
    f.defaults.set(WebFilter::installedKey, std::string("0.9+bbbbbbbbbbbb"));
    f.filter.start();
    f.answerRunning();
    ASSERT_EQ(f.manager.waiting("activate"), 1u);
    // Stored when the activation is sent, not when it succeeds. This is what keeps a failing
    // repair from being tried again at each launch.
    EXPECT_EQ(f.defaults.string(WebFilter::attemptedKey), "1.0+0a1b2c3d4e5f");
    EXPECT_TRUE(f.logged(
        "web filter: this copy of Kestrova is not the one that installed the filter, so the system is "
        "holding the copy the old bundle staged; installing this build's"));
    f.manager.answerActivate(FilterError{FilterError::Kind::failed, "The helper stopped."});
    // The next launch leaves it be, whether or not that activation completed.
    f.filter.start();
    // The installed key still names the old build after the failure, but the attempted key now
    // matches this one, so no activation is sent.
    f.answerRunning();
    spin(20);
    EXPECT_EQ(f.manager.waiting("activate"), 0u);

    // Asked for and off: the launch ends with a report.
    FilterFixture g;
    // A fresh fixture, so neither the attempted key nor the log lines of the launches above can
    // affect the result.
    g.defaults.set(WebFilter::wantedKey, true);
    g.filter.start();
    g.manager.answerProperties(Versions{{false, false, "1.0"}});
    EXPECT_TRUE(
        g.logged("web filter service is switched off; sites are enforced by the tab reader alone"));
    // The report asks questions of its own and is written only when they are done, so its header
    // may come after the line above.
    EXPECT_TRUE(settle([&] {
        return g.logged("web filter diagnostics (the filter is asked for and is not running):");
    }));
}

}  // namespace webfiltertest
}  // namespace
}  // namespace kestrova::app
