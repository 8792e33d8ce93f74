#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/enforcer/PassSteps.h"
#include "app/filtercontrol/FilterDiagnostics.h"
#include "app/filtercontrol/LaunchRepair.h"
#include "app/filtercontrol/WebFilterStatus.h"
#include "ports/FilterRules.h"
#include "core/store/SharedStore.h"
#include "foundation/RetryWait.h"
#include "ports/FilterLink.h"
#include "ports/FilterManager.h"
#include "ports/SystemClock.h"

namespace kestrova::app {

struct WebFilterSettings {
    double extensionQuerySeconds = 10.0;     // the service's properties
    double configurationQuerySeconds = 8.0;  // what the running service holds
    double retryAfterFailedWriteSeconds = 30.0;  // the longest wait after a failed write
    double promptedAfterSeconds = 1.5;  // a refusal this late came from a question to the user
    // A failed write of rules is tried again this soon, then after twice as long each time it
    // fails again, up to the longest wait: a service others keep busy takes them within
    // seconds, one that is gone is not asked every pass.
    double firstRetryAfterFailedWriteSeconds = 1.0;
};

// The application's control of the web filter: installs and removes the filter service,
// knows its status, publishes the rules every pass, hands refused connections on, guides
// the user and repairs a stale installation at launch. Main thread only; every wait is
// asynchronous and its answer comes back there.
//
// Overlapping operations: each takes a generation when it starts (and an activation again
// when the system answers it); a result of an older generation than the one shown changes
// neither the status nor the link.
class WebFilter final : public QObject, public FilterStep {
    Q_OBJECT

public:
    using Status = WebFilterStatus;

    static constexpr std::string_view wantedKey = "kestrova.mac.filter.wanted";
    static constexpr std::string_view installedKey = "kestrova.mac.filter.installed";
    static constexpr std::string_view attemptedKey = "kestrova.mac.filter.attempted";

    WebFilter(FilterManager& manager, FilterLink& link, const SharedStore& store,
              const SystemClock& clock, WebFilterSettings settings = {}, QObject* parent = nullptr);
    ~WebFilter() override;

    // The enforcer's side.
    void setOnBlocked(BlockedHandler handler) override;
    // The launch check and repair; returns at once.
    void start() override;
    // Publishes the blocked hosts until `until` (device clock) when the filter is on.
    void sync(const TextSet& hosts, Date until) override;

    // The screens' side; each returns at once.
    void install();
    void remove();
    // Asks for the service's state, sets the status, connects or drops the link; `done` gets
    // the running version, or none.
    void refresh(std::function<void(std::optional<std::string>)> done = {});
    // Switches the installed service on and makes sure it holds readable rules.
    void enableFilter(std::function<void()> done = {});
    void perform(GuidanceAction action);
    // The plain-text report of what the application and the system each say.
    void diagnostics(std::function<void(std::string)> done);
    // The report into the diagnostic log, a line each, after a header naming the reason.
    void logDiagnostics(const std::string& because, std::function<void()> done = {});

    const Status& status() const { return status_; }
    bool queryWentUnanswered() const { return queryWentUnanswered_; }
    const std::optional<FilterRules>& lastPushed() const { return lastPushed_; }
    bool pushing() const { return pushing_; }
    const std::optional<FilterRules>& pushAgain() const { return pushAgain_; }

signals:
    void statusChanged();
    void onBlockedChanged();
    void queryWentUnansweredChanged();
    void lastPushedChanged();
    void pushingChanged();
    void pushAgainChanged();

private:
    // The versions systemd knows, or why there are none to show: timedOut when it did not
    // answer in time, noServiceManager when there is nobody to ask.
    using Versions = FilterResult<std::vector<FilterServiceVersion>>;

    std::uint64_t begin() { return ++generation_; }
    // Sets the status when no newer result is shown; says whether it did.
    bool apply(std::uint64_t generation, const Status& status);
    void setStatus(const Status& status);
    void setQueryWentUnanswered(bool value);
    void setLastPushed(std::optional<FilterRules> rules);
    void setPushing(bool value);
    void setPushAgain(std::optional<FilterRules> rules);

    // `before`: the status to go back to when the user closes the password prompt.
    void activate(const Status& before, std::function<void()> done);
    void notInstalled(const Status& before, const std::string& why,
                      Status::Cause cause = Status::Cause::none);
    // A failure of the system's own (no service manager, no answer): its text and line.
    bool systemFailure(const FilterError& error, std::uint64_t generation,
                       std::function<void()> done);
    void activated(FilterResult<FilterActivation> result, std::function<void()> done);
    void refused(std::uint64_t generation, double since, const std::string& message,
                 std::function<void()> done);
    void ensureRules(std::uint64_t generation, std::function<void()> done);
    void switchedOn(std::uint64_t generation, std::function<void()> done);
    void queryVersions(std::function<void(Versions)> done);
    void queryConfiguration(std::function<void(ConfigurationReport)> done);
    void repair(std::function<void()> done);
    void push(const FilterRules& rules);
    void save(const FilterRules& rules, std::function<void()> done);
    void write(const FilterRules& rules, std::function<void()> done);
    void saveFailed(const std::string& message);

    void log(const std::string& line) const { store_.log(line); }
    DefaultsStore& defaults() const { return store_.defaults(); }
    void storeIdentity(std::string_view key, const std::optional<std::string>& identity);
    std::optional<std::string> stored(std::string_view key) const;
    bool wanted() const;

    FilterManager& manager_;
    FilterLink& link_;
    const SharedStore& store_;
    const SystemClock& clock_;
    WebFilterSettings settings_;

    Status status_;
    BlockedHandler onBlocked_;
    bool queryWentUnanswered_ = false;
    std::optional<FilterRules> lastPushed_;
    bool pushing_ = false;
    std::optional<FilterRules> pushAgain_;

    std::uint64_t generation_ = 0;  // of the newest operation started
    std::uint64_t applied_ = 0;     // of the result shown
    bool writeFailing_ = false;     // the last write of rules failed
    double retryAt_ = 0;            // uptime before which a failed write is not tried again
    RetryWait<double> retryWait_;   // after a failed write
};

}  // namespace kestrova::app
