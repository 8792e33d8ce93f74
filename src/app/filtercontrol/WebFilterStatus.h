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
    };

    Kind kind = Kind::notInstalled;
    std::string message;    // filterDenied and failed; notInstalled: why nothing was installed
    bool prompted = false;  // filterDenied only: a question was put to the user

    static WebFilterStatus filterDenied(std::string message, bool prompted) {
        return {Kind::filterDenied, std::move(message), prompted};
    }
    static WebFilterStatus failed(std::string message) {
        return {Kind::failed, std::move(message), false};
    }
    static WebFilterStatus of(Kind kind) { return {kind, {}, false}; }
    static WebFilterStatus notInstalled(std::string why) {
        return {Kind::notInstalled, std::move(why), false};
    }

    // The one-line name used in log lines, diagnostics and on the settings sheet.
    std::string label() const;
    Guidance guidance() const;

    friend bool operator==(const WebFilterStatus&, const WebFilterStatus&) = default;
};

}  // namespace kestrova::app
