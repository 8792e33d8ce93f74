#pragma once

#include <optional>
#include <string>
#include <vector>

// What the system last said about the filter service, and what the screens show for it.
// Pure values: no Qt.
namespace kestrova::app {

// The picture beside a guidance step: the prompt the installer puts up, the prompt systemd
// puts up for starting the service, and the service itself.
enum class GuidanceFigure { passwordPrompt, serviceStatus, startPrompt };

// The button of a guidance step.
enum class GuidanceAction { installService, checkAgain, turnFilterOn };

struct GuidanceStep {
    std::string text;
    std::optional<std::string> note;
    std::optional<GuidanceFigure> figure;
    std::optional<GuidanceAction> action;

    friend bool operator==(const GuidanceStep&, const GuidanceStep&) = default;
};

struct Guidance {
    std::string lead;
    std::vector<GuidanceStep> steps;
    std::optional<std::string> caution;

    friend bool operator==(const Guidance&, const Guidance&) = default;
};

struct WebFilterStatus {
    enum class Kind {
        filterDenied,       // the system refused to switch the service on
        failed,             // installing failed, needs a restart, or the system did not answer
        notInApplications,  // this is not the installed copy the service admits
        notInstalled,
        installing,
        awaitingApproval,    // the password prompt is open
        disabledInSettings,  // installed, but disabled or masked
        filterOff,           // enabled, but not running or not answering
        on,
        unavailable,  // no service manager answers here, so nothing can be installed
    };

    // Why nothing was installed, when the system said: each cause has its own guidance.
    enum class Cause { none, noPrompt, refused };

    Kind kind = Kind::notInstalled;
    std::string message;    // filterDenied and failed; notInstalled: why nothing was installed
    bool prompted = false;  // filterDenied only: a question was put to the user
    Cause cause = Cause::none;  // notInstalled only

    static WebFilterStatus filterDenied(std::string message, bool prompted) {
        return {Kind::filterDenied, std::move(message), prompted, Cause::none};
    }
    static WebFilterStatus failed(std::string message) {
        return {Kind::failed, std::move(message), false, Cause::none};
    }
    static WebFilterStatus of(Kind kind) { return {kind, {}, false, Cause::none}; }
    static WebFilterStatus notInstalled(std::string why, Cause cause = Cause::none) {
        return {Kind::notInstalled, std::move(why), false, cause};
    }

    // The one-line name used in log lines, diagnostics and on the settings sheet.
    std::string label() const;
    // `inSettings`: shown under the settings sheet's web card, which holds Copy diagnostics;
    // anywhere else the guidance says where to find it.
    Guidance guidance(bool inSettings = false) const;

    friend bool operator==(const WebFilterStatus&, const WebFilterStatus&) = default;
};

// What the screens say for each cause that is not the system's answer.
namespace WebFilterTexts {
// No system bus, or no systemd on it.
inline constexpr const char* noServiceManager =
    "This system has no service manager Kestrova can ask. The web filter is a systemd "
    "service, and neither systemd nor the system bus it answers on is here, so websites are "
    "held only in the browsers with Kestrova's add-on.";
// No polkit, or no agent in this session to put its password prompt up.
inline constexpr const char* noPromptHere = "No password prompt can be shown in this session";
inline constexpr const char* noPrompt =
    "No password prompt can be shown in this session, so nothing was installed.";
// systemd was asked and said nothing in time.
inline constexpr const char* unanswered =
    "The system did not answer when it was asked about the filter service. That is not a "
    "refusal — the service that answers is stuck. Install again below; if it still will not "
    "turn on, restart the computer and install again.";
}  // namespace WebFilterTexts

}  // namespace kestrova::app
