#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ports/FilterRules.h"

namespace kestrova {

// One installed copy of the filter service as the system knows it.
struct FilterServiceVersion {
    bool isEnabled = false;
    bool isAwaitingUserApproval = false;  // a password prompt for it is open
    std::string bundleVersion;

    friend bool operator==(const FilterServiceVersion&, const FilterServiceVersion&) = default;
};

enum class FilterActivation { completed, afterReboot };

struct FilterError {
    enum class Kind {
        failed,     // anything else; the message says what
        notFound,   // the system knows no filter service
        refused,    // the user or the system's policy refused the authorisation
        dismissed,  // the user closed the password prompt: nothing was done
        gone,       // the service is not running or its socket is not there
        noServiceManager,  // no system bus, or no systemd on it: there is nobody to ask
        noPrompt,          // no polkit, or no agent to put its password prompt up
        timedOut,          // asked, and no answer came in time
    };
    Kind kind = Kind::failed;
    std::string message;

    friend bool operator==(const FilterError&, const FilterError&) = default;
};

// What the running service holds: whether it runs and answers, and its stored rules.
struct FilterConfiguration {
    bool isEnabled = false;               // the service runs
    bool hasConfiguration = false;        // the service answered on its socket
    std::optional<std::string> provider;  // the executable that answered
    bool filtersSockets = false;
    std::optional<FilterRules> rules;  // none: the service holds no readable rules

    friend bool operator==(const FilterConfiguration&, const FilterConfiguration&) = default;
};

template <typename T>
using FilterResult = std::variant<T, FilterError>;
using FilterDone = FilterResult<std::monostate>;

// The filter service and its configuration: installing and removing the system service,
// reading its state and the rules it keeps, and publishing new ones. Every completion runs
// on the thread that made the call, after the call has returned, exactly once (unless the
// backend is destroyed first); a completion may never come, so callers bound their wait.
class FilterManager {
public:
    template <typename T>
    using Completion = std::function<void(FilterResult<T>)>;

    virtual ~FilterManager() = default;

    // Every installed copy the system knows; an empty list, or notFound, when none.
    virtual void properties(Completion<std::vector<FilterServiceVersion>> done) = 0;
    // Installs (or replaces) the service and starts it. `onNeedsApproval` runs on the same
    // thread when the system waits for the user's password.
    virtual void activate(std::function<void()> onNeedsApproval,
                          Completion<FilterActivation> done) = 0;
    // Stops the service and removes it.
    virtual void deactivate(Completion<FilterActivation> done) = 0;
    virtual void loadConfiguration(Completion<FilterConfiguration> done) = 0;
    // Switches the installed service on: enabled at boot and running.
    virtual void switchOn(Completion<std::monostate> done) = 0;
    // Stops the running service (its installation stays).
    virtual void switchOff(Completion<std::monostate> done) = 0;
    // Hands the service new rules; refused when they are not above the stored version.
    virtual void saveRules(const FilterRules& rules, Completion<std::monostate> done) = 0;

    // The build of the service this application carries: its version, and its version
    // with a hash of its executable ("1.2+0a1b2c3d4e5f"); none when it cannot be read, or
    // before the first answer of properties().
    virtual std::optional<std::string> bundledVersion() const = 0;
    virtual std::optional<std::string> bundledIdentity() const = 0;
    // Where this application runs from, and whether that is the installed copy the
    // service admits.
    virtual std::string applicationPath() const = 0;
    virtual bool runsFromInstalledPlace() const = 0;
    // The service's name, and what grants the right to install it.
    virtual std::string serviceIdentifier() const = 0;
    virtual std::string permission() const = 0;
};

}  // namespace kestrova
