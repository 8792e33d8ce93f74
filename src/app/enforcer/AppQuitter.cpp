#include "app/enforcer/AppQuitter.h"

#include <map>
#include <set>
#include <type_traits>
#include <variant>

#include "app/catalogue/AppCatalog.h"
#include "core/BuildSettings.h"
#include "core/foundation/Calendar.h"
#include "core/hourglass/HourglassState.h"
#include "core/model/ConfigLookup.h"
#include "core/policy/ShieldText.h"
#include "core/policy/TimeFormat.h"

namespace kestrova::app {

AppQuitter::AppQuitter(Workspace& workspace, const SharedStore& store, const SystemClock& clock,
                       Shield& shield, ShieldGate& gate, AppInfo& info)
    : workspace_(workspace), store_(store), clock_(clock), shield_(shield), gate_(gate), info_(info) {}

bool AppQuitter::isCandidate(const RunningApplication& app, const Decision& decision) const {
    const auto& id = *app.bundleIdentifier;
    if (id == BuildSettings::bundleIdentifier())
        return false;
    const bool blocked = decision.blockedApps.contains(id);
    if (!blocked) {
        // Held only by an Anchor that holds everything but its list: helpers and the
        // desktop's essentials stay.
        if (!decision.shieldsEverything || decision.allowedApps.contains(id) || !app.regular ||
            AppCatalog::excluded().contains(id))
            return false;
    }
    return true;
}

bool AppQuitter::isSpared(const RunningApplication& app, const QuitGrace::Process& process) {
    if (spared_.contains(process))
        return true;
    if (grace_.deadlines().contains(process))
        return false;
    // Whatever a rule says, the session and the desktop are never touched. Asked once
    // per process: the answer takes a walk up the process tree and a look at the desktop.
    if (!workspace_.isProtected(app.processIdentifier))
        return false;
    spared_.insert(process);
    return true;
}

std::map<std::string, double> AppQuitter::launches(const std::vector<RunningApplication>& apps) {
    std::map<std::string, double> earliest;
    for (const auto& app : apps) {
        if (!app.bundleIdentifier || !app.launchUptime)
            continue;
        auto [it, added] = earliest.emplace(*app.bundleIdentifier, *app.launchUptime);
        if (!added && *app.launchUptime < it->second)
            it->second = *app.launchUptime;
    }
    return earliest;
}

std::optional<Date> AppQuitter::launched(const std::map<std::string, double>& launches,
                                         const std::string& bundleID, Date now) const {
    auto found = launches.find(bundleID);
    if (found == launches.end())
        return std::nullopt;
    // Ages from the boot clock, so a moved wall clock cannot shorten a grace.
    return now.adding(-(clock_.uptime() - found->second));
}

void AppQuitter::enforceApps(const Decision& decision, const Config& config,
                             const RuntimeState& runtime, Date now) {
    std::set<QuitGrace::Process> candidates;
    const auto running = workspace_.runningApplications();
    // An application was launched when its first process started: a helper it started
    // a moment ago must not cut the grace its windows have to save their work.
    const auto started = launches(running);
    for (const auto& app : running) {
        if (!app.bundleIdentifier || !isCandidate(app, decision))
            continue;
        const QuitGrace::Process process{app.processIdentifier, app.launchUptime};
        candidates.insert(process);
        if (isSpared(app, process))
            continue;
        const auto step = grace_.step(process, launched(started, *app.bundleIdentifier, now), now);
        if (std::holds_alternative<QuitGrace::Wait>(step))
            continue;
        const auto target = ConfigLookup::targetForBundleID(config, *app.bundleIdentifier);
        const std::string name = target ? target->displayName()
                                        : app.localizedName.value_or(*app.bundleIdentifier);
        if (const auto* asking = std::get_if<QuitGrace::Ask>(&step)) {
            ask(app, target, name, asking->deadline, decision, runtime, now);
        } else if (const auto* forcing = std::get_if<QuitGrace::Force>(&step)) {
            // SIGTERM first, which ends most applications cleanly; SIGKILL in every
            // pass after it while the process still runs.
            if (forcing->first) {
                workspace_.terminate(app.processIdentifier);
                store_.log("force quit " + name);
            } else {
                workspace_.forceQuit(app.processIdentifier);
            }
        }
    }
    // A process that ended or is no longer blocked starts afresh when blocked again:
    // a new request, grace and card, never a force on an old deadline.
    grace_.forget(candidates);
    std::erase_if(spared_, [&](const QuitGrace::Process& process) { return !candidates.contains(process); });
}

void AppQuitter::ask(const RunningApplication& app, const std::optional<Target>& target,
                     const std::string& name, Date deadline, const Decision& decision,
                     const RuntimeState& runtime, Date now) {
    workspace_.requestQuit(app.processIdentifier);
    std::optional<TargetStatus> status;
    if (target) {
        if (auto found = decision.statuses.find(target->id); found != decision.statuses.end())
            status = found->second;
    }
    const Calendar calendar(clock_.timeZoneIdentifier(), clock_.localeIdentifier());
    store_.log("asked " + name + " to quit: " +
               (status ? TimeFormat::status(*status, now, calendar) : std::string("in the anchor")));
    if (target)
        showCard(*target, *app.bundleIdentifier, name, status, deadline, runtime, now);
}

void AppQuitter::showCard(const Target& target, const std::string& bundleID, const std::string& name,
                          const std::optional<TargetStatus>& status, Date deadline,
                          const RuntimeState& runtime, Date now) {
    if (!gate_.admit(target.id, now))
        return;
    const Calendar calendar(clock_.timeZoneIdentifier(), clock_.localeIdentifier());
    // The card's words read the wall clock; the decision and the figure, the trusted now.
    const auto text = ShieldText::text(name, status, target.rule, clock_.now(), calendar);
    ShieldCardContent card;
    card.name = name;
    card.title = text.title;
    card.subtitle = text.subtitle;
    if (auto info = info_.lookup(bundleID))
        card.icon = info->icon;
    card.glass = HourglassState::of(target, status.value_or(TargetStatus::blockedAllDay()), runtime,
                                    now, calendar);
    card.grace = deadline.secondsSince(now);
    shield_.show(card);
}

}  // namespace kestrova::app
