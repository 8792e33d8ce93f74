/*
 * Pins what a WebFilterStatus shows the user: its label, and the guidance built from it, with a
 * lead, steps, an optional caution, and notes and figures on single steps. One table walks the
 * statuses and compares the complete texts; the tests after it cover what the table leaves out,
 * namely the wording under the settings card, the punctuation of quoted refusals, notes, figures
 * and equality. Statuses are built through the static makers and guidance() is asked of each, so
 * no service is needed. The texts are compared exactly, typographic quotes included.
 */
#include <gtest/gtest.h>

#include "app/filtercontrol/WebFilterStatus.h"

namespace kestrova::app {
namespace {
namespace webfilterstatustest {

using Kind = WebFilterStatus::Kind;
using Action = GuidanceAction;

// One row of the table, filled by position. Steps and actions are parallel: the action at an index
// belongs to the step at the same index, so both lists must have the same length.
struct Expected {
    WebFilterStatus status;
    std::string label;
    std::string lead;
    std::vector<std::string> steps;
    // An empty optional marks a step that is plain instruction, with nothing for the application
    // to start.
    std::vector<std::optional<Action>> actions;
    // No caution is an empty optional, which does not compare equal to an empty string.
    std::optional<std::string> caution;
};

// Takes the step texts apart from their actions, so a failed comparison shows which of the two is
// wrong. Order is kept, since the steps are to be followed in turn.
std::vector<std::string> texts(const Guidance& guidance) {
    std::vector<std::string> result;
    for (const auto& step : guidance.steps) {
        result.push_back(step.text);
    }
    return result;
}

// Keeps an entry for a step without an action; skipping it would shift the later ones and hide an
// action that sits on the wrong step.
std::vector<std::optional<Action>> actions(const Guidance& guidance) {
    std::vector<std::optional<Action>> result;
    for (const auto& step : guidance.steps) {
        result.push_back(step.action);
    }
    return result;
}

// Shared by the rows for awaitingApproval and disabledInSettings, which must quote the installer's
// prompt in the same words.
const std::string installerPrompt =
    "The prompt reads “Authentication is required to install Kestrova's web filter”.";
// Opening of both filterDenied cautions; what follows it depends on whether a question was put up.
const std::string installationIsRight =
    "The installation is already right — the service is in place and enabled.";

TEST(WebFilterStatus, EveryStatusHasItsLabelLeadStepsActionsAndCaution) {
    // The payload changes the guidance, not only the kind. filterDenied("X", true) starts with
    // turnFilterOn, while false starts with installService and leaves turnFilterOn to the third
    // step. For notInstalled, a sentence given without a cause becomes the caution under the usual
    // lead; with noPrompt or refused it becomes the lead itself. noPrompt then adds two steps and
    // no caution, and refused adds a caution and no steps.
    const Expected cases[] = {
        {WebFilterStatus::filterDenied("X", true),
         "Not allowed to filter",
         "The service is installed. What was refused is the second permission, the one that "
         "lets it start and look at traffic: “X”.",
         {"Turn the filter on. The system asks again.",
          "Type your password and click Authenticate."},
         {Action::turnFilterOn, std::nullopt},
         installationIsRight + " Nothing about it needs to be done again."},
        {WebFilterStatus::filterDenied("X", false),
         "Not allowed to filter",
         "The service is installed, but the system refused to start it without asking you "
         "anything: “X”. It came back too fast for a question to have been put up, so there is "
         "no prompt you missed.",
         {"Install the service (the password prompt follows).",
          "Make sure your desktop's password prompt (its polkit agent) is running.",
          "Come back and turn the filter on."},
         {Action::installService, std::nullopt, Action::turnFilterOn},
         installationIsRight +
             " If this keeps happening, Copy diagnostics under Settings > Web says what the "
             "service and the permission each look like from in here."},
        {WebFilterStatus::failed("It broke."),
         "Failed",
         "It broke.",
         {},
         {},
         "This failed before the system put any question up, so there is no password prompt "
         "waiting. Copy diagnostics under Settings > Web says what the service and the filter "
         "each look like from here."},
        {WebFilterStatus::of(Kind::notInApplications),
         "Needs an installed copy",
         "The filter service lets in only the installed copy of Kestrova.",
         {"Install the package: sudo apt install ./kestrova_*.deb",
          "Start the installed Kestrova from your applications menu. It takes over from this "
          "copy, and your rules stay in force.",
          "Install the filter from Settings > Web."},
         {std::nullopt, std::nullopt, std::nullopt},
         std::nullopt},
        {WebFilterStatus::of(Kind::notInstalled),
         "Not installed",
         "Installing asks you for one thing: your password, so the system can set up the filter "
         "service and let it filter. It is yours to give, and Settings > Web takes it back out "
         "whenever you like.",
         {},
         {},
         std::nullopt},
        {WebFilterStatus::of(Kind::installing),
         "Installing…",
         "Asking the system. This takes a moment.",
         {},
         {},
         std::nullopt},
        {WebFilterStatus::notInstalled("The password prompt was closed, so nothing was installed."),
         "Not installed",
         "Installing asks you for one thing: your password, so the system can set up the filter "
         "service and let it filter. It is yours to give, and Settings > Web takes it back out "
         "whenever you like.",
         {},
         {},
         "The password prompt was closed, so nothing was installed."},
        // Where nobody could ask, or the system said no, that leads: no prompt is promised.
        {WebFilterStatus::notInstalled(
             "No password prompt can be shown in this session, so nothing was installed.",
             WebFilterStatus::Cause::noPrompt),
         "Not installed",
         "No password prompt can be shown in this session, so nothing was installed.",
         {"Make sure your desktop's password prompt (its polkit agent) is running.",
          "Come back and install the web filter."},
         {std::nullopt, std::nullopt},
         std::nullopt},
        {WebFilterStatus::notInstalled(
             "The system refused to run the installer (“Not authorized”), so nothing was "
             "installed.",
             WebFilterStatus::Cause::refused),
         "Not installed",
         "The system refused to run the installer (“Not authorized”), so nothing was installed.",
         {},
         {},
         "polkit, which decides who may install a system service on this computer, said no. Ask "
         "whoever looks after it, or install from a session where it asks for your password."},
        // The prompt is open: no step offers anything that would put up a second one.
        {WebFilterStatus::of(Kind::awaitingApproval),
         "Waiting for your password",
         "Waiting for your password. Nothing is filtered until this is done.",
         {installerPrompt,
          "Type your password and click Authenticate, or Cancel to install nothing."},
         {std::nullopt, std::nullopt},
         std::nullopt},
        {WebFilterStatus::of(Kind::disabledInSettings),
         "Service switched off",
         "The service is installed and switched off, so websites are enforced by the tab reader "
         "alone.",
         {"Install the service again (the password prompt follows).", installerPrompt,
          "Type your password and click Authenticate: the service is switched back on.",
          "Come back here."},
         {Action::installService, std::nullopt, std::nullopt, Action::checkAgain},
         std::nullopt},
        {WebFilterStatus::of(Kind::filterOff),
         "Installed, not filtering",
         "The system has the service but it is not running, so it is sent nothing to look at.",
         {"Turn the filter on.", "Type your password and click Authenticate."},
         {Action::turnFilterOn, std::nullopt},
         std::nullopt},
        // Nobody answers: nothing was tried, so nothing failed and nothing is offered.
        {WebFilterStatus::of(Kind::unavailable),
         "Not available here",
         "This system has no service manager Kestrova can ask. The web filter is a systemd "
         "service, and neither systemd nor the system bus it answers on is here, so websites are "
         "held only in the browsers with Kestrova's add-on.",
         {},
         {},
         std::nullopt},
        {WebFilterStatus::of(Kind::on),
         "On",
         "The web filter is on. Firefox, a site installed as a web app, and anything else that "
         "opens a blocked address are refused the connection.\n\nWhile something is blocked, "
         "connections that cannot be named are refused over QUIC and the browser falls back to "
         "the ordinary kind, where the name can be read. That is invisible, and only while a "
         "rule is in force.",
         {},
         {},
         std::nullopt},
    };
    for (const auto& expected : cases) {
        // Labels are not unique: four rows read "Not installed" and two "Not allowed to filter".
        // Look at the lead in the failure output to tell such rows apart.
        SCOPED_TRACE(expected.label);
        // Asked without an argument, this gives the wording for places away from the settings
        // card, which names Settings > Web.
        const Guidance guidance = expected.status.guidance();
        EXPECT_EQ(expected.status.label(), expected.label);
        EXPECT_EQ(guidance.lead, expected.lead);
        EXPECT_EQ(texts(guidance), expected.steps);
        EXPECT_EQ(actions(guidance), expected.actions);
        EXPECT_EQ(guidance.caution, expected.caution);
    }
}

// Under the settings card the copy button is right above; elsewhere the text says where.
TEST(WebFilterStatus, PointsToCopyDiagnosticsWhereTheUserIsNot) {
    // Both rows have the same payload as their counterparts in the large table; only "under
    // Settings > Web" becomes "above".
    const std::pair<WebFilterStatus, std::string> cases[] = {
        {WebFilterStatus::failed("It broke."),
         "This failed before the system put any question up, so there is no password prompt "
         "waiting. Copy diagnostics above says what the service and the filter each look like "
         "from here."},
        {WebFilterStatus::filterDenied("X", false),
         installationIsRight +
             " If this keeps happening, Copy diagnostics above says what the service and the "
             "permission each look like from in here."},
    };
    // The argument true selects the wording for the settings card.
    for (const auto& [status, caution] : cases) {
        EXPECT_EQ(status.guidance(true).caution, caution);
        // Holds even if the expected texts are edited: a caution shown on the card must not send
        // the user to the page they are already on.
        EXPECT_EQ(status.guidance(true).caution->find("Settings > Web"), std::string::npos);
    }
}

// The system's sentence is quoted whole; its own full stop never sits beside ours.
TEST(WebFilterStatus, AQuotedRefusalEndsWithOneFullStop) {
    // Ends with a full stop, unlike the "X" of the large table, so the trimming is put to work
    // here.
    const std::string refusal = "Not authorized to start the service.";
    // The stop inside the quotation is dropped and the sentence's own follows the closing quote:
    // “…the service”. and not “…the service.”.
    EXPECT_EQ(WebFilterStatus::filterDenied(refusal, true).guidance().lead,
              "The service is installed. What was refused is the second permission, the one "
              "that lets it start and look at traffic: “Not authorized to start the service”.");
    // The lead for an unasked refusal is a separate text that continues after the quotation, so it
    // is checked as well.
    EXPECT_EQ(WebFilterStatus::filterDenied(refusal, false).guidance().lead,
              "The service is installed, but the system refused to start it without asking you "
              "anything: “Not authorized to start the service”. It came back too fast for a "
              "question to have been put up, so there is no prompt you missed.");
}

TEST(WebFilterStatus, NotesAndFiguresSitOnTheStepsThatExplainThemselves) {
    // Index 1 is the step about the polkit agent, between installing the service and turning the
    // filter on. The indexes below depend on the step order pinned in the large table.
    const auto unprompted = WebFilterStatus::filterDenied("X", false).guidance();
    EXPECT_EQ(unprompted.steps[1].note,
              "Without one the system cannot ask, so it refuses on its own. Most desktops start "
              "it at login; a bare window manager may not.");
    // Each password figure shows the prompt of the action its steps start: the installer's
    // for installing, systemd's for starting the installed service.
    const auto reinstall = WebFilterStatus::of(Kind::disabledInSettings).guidance();
    // The first step starts the installation, so it shows the state of the service; the prompt
    // belongs to the step after it.
    EXPECT_EQ(reinstall.steps[0].figure, GuidanceFigure::serviceStatus);
    EXPECT_EQ(reinstall.steps[1].figure, GuidanceFigure::passwordPrompt);
    EXPECT_EQ(reinstall.steps[1].note,
              "It comes from the system, not from Kestrova: Kestrova never sees your password.");
    // Here the prompt is at index 0, because it is already open and no step has to start it.
    EXPECT_EQ(WebFilterStatus::of(Kind::awaitingApproval).guidance().steps[0].figure,
              GuidanceFigure::passwordPrompt);
    // Turning on an installed filter leads to systemd's question, so the password step after it
    // shows startPrompt and not the installer's passwordPrompt.
    EXPECT_EQ(WebFilterStatus::filterDenied("X", true).guidance().steps[1].figure,
              GuidanceFigure::startPrompt);
    EXPECT_EQ(WebFilterStatus::of(Kind::filterOff).guidance().steps[1].figure,
              GuidanceFigure::startPrompt);
}

// Equality takes in the kind, the message and the flag. Tests that compare a status as a whole
// rely on this, since a changed message alone has to count as a difference.
TEST(WebFilterStatus, EqualsOnlyTheSameCaseWithTheSamePayload) {
    EXPECT_EQ(WebFilterStatus::filterDenied("a", true), WebFilterStatus::filterDenied("a", true));
    EXPECT_NE(WebFilterStatus::filterDenied("a", true), WebFilterStatus::filterDenied("a", false));
    EXPECT_NE(WebFilterStatus::filterDenied("a", true), WebFilterStatus::filterDenied("b", true));
    // Same text on both sides, so only the kind can tell them apart.
    EXPECT_NE(WebFilterStatus::failed("a"), WebFilterStatus::filterDenied("a", false));
    EXPECT_EQ(WebFilterStatus::of(Kind::on), WebFilterStatus::of(Kind::on));
    // A default-built status is a valid one: not installed, with no sentence to show.
    EXPECT_EQ(WebFilterStatus{}, WebFilterStatus::of(Kind::notInstalled));
}

}  // namespace webfilterstatustest
}  // namespace
}  // namespace kestrova::app
