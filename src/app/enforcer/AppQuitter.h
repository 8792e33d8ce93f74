#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/catalogue/AppInfo.h"
#include "app/enforcer/PassSteps.h"
#include "app/enforcer/QuitGrace.h"
#include "app/enforcer/ShieldGate.h"
#include "core/model/Target.h"
#include "core/store/SharedStore.h"
#include "ports/SystemClock.h"
#include "ports/Workspace.h"

namespace kestrova::app {

// Makes blocked applications go away, once per pass: a close request with the shield
// card first, then after the grace SIGTERM, and SIGKILL in every pass after that.
// An application's processes are asked, logged and forced together. The deadlines
// live in the store, so a restarted Kestrova resumes them.
class AppQuitter final : public AppsStep {
public:
    // `clock`: the uptime for launch ages, the wall clock, zone and locale for the
    // card's texts. `gate` is shared with the shield of refused connections.
    AppQuitter(Workspace& workspace, const SharedStore& store, const SystemClock& clock,
               Shield& shield, ShieldGate& gate, AppInfo& info);

    void enforceApps(const Decision& decision, const Config& config, const RuntimeState& runtime,
                     Date now) override;

    const QuitGrace& grace() const { return grace_; }

private:
    // Tells the workspace which applications' executables to know by content.
    void noteRuled(const Config& config);
    // Whether the pass must quit this process.
    bool isCandidate(const RunningApplication& app, const Decision& decision) const;
    // A blocked process nothing may touch.
    bool isSpared(const RunningApplication& app, const QuitGrace::Process& process);
    // The earliest start (seconds since boot) of each application's processes.
    static std::map<std::string, double> launches(const std::vector<RunningApplication>& apps);
    std::optional<Date> launched(const std::map<std::string, double>& launches,
                                 const std::string& bundleID, Date now) const;
    void enforceApp(const std::string& bundleID, const std::vector<const RunningApplication*>& apps,
                    std::optional<Date> launchedAt, const Decision& decision, const Config& config,
                    const RuntimeState& runtime, Date now);
    void ask(const std::string& bundleID, const std::optional<Target>& target,
             const std::string& name, Date deadline, const Decision& decision,
             const RuntimeState& runtime, Date now);
    void showCard(const Target& target, const std::string& bundleID, const std::string& name,
                  const std::optional<TargetStatus>& status, Date deadline,
                  const RuntimeState& runtime, Date now);

    Workspace& workspace_;
    const SharedStore& store_;
    const SystemClock& clock_;
    Shield& shield_;
    ShieldGate& gate_;
    AppInfo& info_;
    QuitGrace grace_;
    std::set<QuitGrace::Process> spared_;  // blocked but protected, as of this pass
    std::set<std::string> ruled_;          // as last told to the workspace
    bool unchecked_ = false;               // ruled_ not yet looked up in the catalogue
};

}  // namespace kestrova::app
