/*
 * Turns a web filter status into the words the screens show: a one-line label, and guidance made
 * of a lead, steps and an optional caution. Nothing here asks the system or keeps state, so the
 * result depends only on the status's fields and on where it is shown. The guidance is chosen by
 * kind first, then by `prompted` or `cause` where one kind covers different situations. Its steps
 * come largely from small builders, so a step used under two kinds reads the same in both. A
 * step's action is only a value handed back; nothing is carried out here.
 */
#include "app/filtercontrol/WebFilterStatus.h"

namespace kestrova::app {

namespace {

using StatusKind = WebFilterStatus::Kind;
using Figure = GuidanceFigure;
using Action = GuidanceAction;

GuidanceStep step(std::string text, std::optional<Action> action = std::nullopt,
                  std::optional<Figure> figure = std::nullopt,
                  std::optional<std::string> note = std::nullopt) {
    // The parameters come in another order than the fields of GuidanceStep, so the braces follow
    // the struct: text, note, figure, action. Moving a field there means changing this line too.
    return {std::move(text), std::move(note), figure, action};
}

// S1 to S9 of the guidance; S2 and S9 appear under more than one status.
GuidanceStep turnOnAsksAgain() {
    return step("Turn the filter on. The system asks again.", Action::turnFilterOn);
}
// Switching the installed service on goes through systemd, whose prompt names the unit.
GuidanceStep typePassword() {
    return step("Type your password and click Authenticate.", std::nullopt, Figure::startPrompt);
}
GuidanceStep installAgain() {
    return step("Install the service (the password prompt follows).", Action::installService);
}
GuidanceStep checkAgent() {
    // The two empty arguments are the action and the figure: this step has no button, since the
    // agent belongs to the desktop, and the long text lands in the note.
    return step("Make sure your desktop's password prompt (its polkit agent) is running.",
                std::nullopt, std::nullopt,
                "Without one the system cannot ask, so it refuses on its own. Most desktops "
                "start it at login; a bare window manager may not.");
}
GuidanceStep comeBackAndTurnOn() {
    // The same action as the other two turn-on steps; only the wording differs, because here the
    // user returns from a step done outside Kestrova.
    return step("Come back and turn the filter on.", Action::turnFilterOn);
}
GuidanceStep turnOn() {
    return step("Turn the filter on.", Action::turnFilterOn);
}

GuidanceStep installerPrompt() {
    return step("The prompt reads “Authentication is required to install Kestrova's web filter”.",
                std::nullopt, Figure::passwordPrompt,
                "It comes from the system, not from Kestrova: Kestrova never sees your password.");
}

// The installer sets the service up, enables and starts it, all behind one password prompt.
std::vector<GuidanceStep> reinstallSteps() {
    // Only the first and last steps carry a button; the two between them take place in the
    // system's prompt. The last one checks again instead of turning the filter on, because the
    // install has already started the service.
    return {
        step("Install the service again (the password prompt follows).", Action::installService,
             Figure::serviceStatus),
        installerPrompt(),
        step("Type your password and click Authenticate: the service is switched back on."),
        step("Come back here.", Action::checkAgain),
    };
}

// The system's own words inside our quotation marks, which end the sentence themselves:
// "…the service." would read as two full stops after the closing mark.
std::string quoted(const std::string& message) {
    // Emptiness is tested first, since back() on an empty string is undefined. One full stop at
    // most is taken off: "Access denied." becomes "Access denied", while "Wait..." keeps two of
    // its three.
    return !message.empty() && message.back() == '.' ? message.substr(0, message.size() - 1)
                                                     : message;
}

// A plain pointer, so callers wrap it in std::string before appending with +; two C strings cannot
// be added.
const char* const installationIsRight =
    "The installation is already right — the service is in place and enabled.";

}  // namespace

std::string WebFilterStatus::label() const {
    // The switch has no default, so a compiler that warns about unhandled enum values can point
    // out a kind added without a label.
    switch (kind) {
        case StatusKind::filterDenied:
            return "Not allowed to filter";
        case StatusKind::failed:
            return "Failed";
        case StatusKind::notInApplications:
            return "Needs an installed copy";
        case StatusKind::notInstalled:
            return "Not installed";
        case StatusKind::installing:
            return "Installing…";
        case StatusKind::awaitingApproval:
            return "Waiting for your password";
        case StatusKind::disabledInSettings:
            return "Service switched off";
        case StatusKind::filterOff:
            return "Installed, not filtering";
        case StatusKind::on:
            return "On";
        case StatusKind::unavailable:
            return "Not available here";
    }
    return "";
}

Guidance WebFilterStatus::guidance(bool inSettings) const {
    // Goes into the two cautions that send the user to the diagnostics, for a refusal without a
    // prompt and for a failure. It reads as the subject of "says what…", so both wordings have to
    // fit in front of that verb.
    const std::string copyDiagnostics =
        inSettings ? "Copy diagnostics above" : "Copy diagnostics under Settings > Web";
    switch (kind) {
        case StatusKind::filterDenied:
            // After a real question the user can simply be asked again, so turning on comes first
            // and no reinstall is offered. Without one, asking again alone could be refused just
            // as fast, so the steps below renew the installation and check the agent before
            // turning on.
            if (prompted) {
                return {
                    "The service is installed. What was refused is the second permission, "
                    "the one that lets it start and look at traffic: “" +
                        quoted(message) + "”.",
                    {turnOnAsksAgain(), typePassword()},
                    std::string(installationIsRight) + " Nothing about it needs to be done again."};
            }
            return {
                "The service is installed, but the system refused to start it without "
                "asking you anything: “" +
                    quoted(message) +
                    "”. It came back too fast for a question to have been put up, so there "
                    "is no prompt you missed.",
                {installAgain(), checkAgent(), comeBackAndTurnOn()},
                std::string(installationIsRight) + " If this keeps happening, " + copyDiagnostics +
                    " says what the service and the permission each look like from in here."};
        case StatusKind::failed:
            // The message is the whole lead here, unquoted and unshortened, so a failed status
            // made with an empty message would show an empty lead.
            return {message,
                    {},
                    "This failed before the system put any question up, so there is no "
                    "password prompt waiting. " +
                        copyDiagnostics +
                        " says what the service and the filter each look like from here."};
        case StatusKind::notInApplications:
            // None of these steps has a button: the work is done in a terminal and in the
            // installed copy, not in this one.
            return {"The filter service lets in only the installed copy of Kestrova.",
                    {step("Install the package: sudo apt install ./kestrova_*.deb"),
                     step("Start the installed Kestrova from your applications menu. It takes "
                          "over from this copy, and your rules stay in force."),
                     step("Install the filter from Settings > Web.")},
                    std::nullopt};
        case StatusKind::notInstalled:
            // When the system could not ask, or said no, that is the news: nothing here may
            // promise a prompt above it.
            if (cause == Cause::noPrompt) {
                return {message,
                        {checkAgent(), step("Come back and install the web filter.")},
                        std::nullopt};
            }
            if (cause == Cause::refused) {
                return {message,
                        {},
                        "polkit, which decides who may install a system service on this "
                        "computer, said no. Ask whoever looks after it, or install from a "
                        "session where it asks for your password."};
            }
            // With no cause given, the message moves from the lead to the caution. An empty one,
            // as in a default-made status, becomes no caution at all, so a screen that tests the
            // optional does not draw an empty line.
            return {
                "Installing asks you for one thing: your password, so the system can set up "
                "the filter service and let it filter. It is yours to give, and Settings > "
                "Web takes it back out whenever you like.",
                {},
                message.empty() ? std::nullopt : std::optional<std::string>(message)};
        case StatusKind::installing:
            return {"Asking the system. This takes a moment.", {}, std::nullopt};
        case StatusKind::awaitingApproval:
            // The prompt is open: nothing here may put up a second one.
            return {"Waiting for your password. Nothing is filtered until this is done.",
                    {installerPrompt(),
                     step("Type your password and click Authenticate, or Cancel to install "
                          "nothing.")},
                    std::nullopt};
        case StatusKind::disabledInSettings:
            return {
                "The service is installed and switched off, so websites are enforced by the "
                "tab reader alone.",
                reinstallSteps(), std::nullopt};
        case StatusKind::filterOff:
            // The order matters: pressing the button is what brings up the prompt that the second
            // step describes.
            return {
                "The system has the service but it is not running, so it is sent nothing to "
                "look at.",
                {turnOn(), typePassword()},
                std::nullopt};
        case StatusKind::on:
            return {
                "The web filter is on. Firefox, a site installed as a web app, and anything "
                "else that opens a blocked address are refused the connection.\n\nWhile "
                "something is blocked, connections that cannot be named are refused over "
                "QUIC and the browser falls back to the ordinary kind, where the name can be "
                "read. That is invisible, and only while a rule is in force.",
                {},
                std::nullopt};
        case StatusKind::unavailable:
            return {WebFilterTexts::noServiceManager, {}, std::nullopt};
    }
    // Reached only if `kind` holds a value outside the enum; the guidance is then empty, with no
    // steps and no caution.
    return {};
}

}  // namespace kestrova::app
