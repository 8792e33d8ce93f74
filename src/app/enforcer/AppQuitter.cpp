#include "app/enforcer/AppQuitter.h"

#include <algorithm>
#include <map>
#include <set>
#include <type_traits>
#include <variant>

#include "app/catalogue/AppCatalog.h"
#include "core/BuildSettings.h"
#include "foundation/Calendar.h"
#include "core/hourglass/HourglassState.h"
#include "core/model/ConfigLookup.h"
#include "core/policy/ShieldText.h"
#include "core/policy/TimeFormat.h"

namespace kestrova::app {

AppQuitter::AppQuitter(Workspace& workspace, const SharedStore& store, const SystemClock& clock,
                       Shield& shield, ShieldGate& gate, AppInfo& info)
    : workspace_(workspace),
      store_(store),
      clock_(clock),
      shield_(shield),
      gate_(gate),
      info_(info),
      grace_(QuitGrace::decode(store.defaults().data(QuitGrace::storeKey).value_or(Bytes{}))) {}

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

void AppQuitter::noteRuled(const Config& config) {
    std::set<std::string> ids;
    auto add = [&](const TargetKind& kind) {
        if (kind.isMacApp())
            ids.insert(kind.text());
    };
    for (const Target& target : config.targets) {
        for (const TargetKind& kind : target.kinds())
            add(kind);
    }
    for (const TargetKind& kind : config.anchor.kinds)
        add(kind);
    if (ids != ruled_) {
        ruled_ = ids;
        workspace_.setRuledApplications(ruled_);
        unchecked_ = true;
    }
    // A rule Kestrova cannot act on is said, not counted as blocked in silence: at the
    // first pass after the catalogue's read has landed, which the pass never waits for.
    if (!unchecked_ || !info_.ready())
        return;
    unchecked_ = false;
    // One write of the log for them all: a hundred rules of removed applications would
    // otherwise hold the first pass, and the tray behind it, for a write each.
    std::vector<std::string> lines;
    for (const auto& id : ruled_) {
        if (!info_.lookup(id))
            lines.push_back("cannot find the application " + id +
                            " of a rule: no desktop entry names it, so nothing tells its processes");
    }
    store_.log(lines);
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
    const QuitGrace before = grace_;
    std::set<QuitGrace::Process> candidates;
    noteRuled(config);
    const auto running = workspace_.runningApplications();
    for (const auto& note : workspace_.takeNotes())
        store_.log(note);
    for (const auto& recognition : workspace_.takeRecognitions()) {
        const auto target = ConfigLookup::targetForBundleID(config, recognition.bundleIdentifier);
        const char* basis = recognition.basis == RecognitionBasis::content  ? " by its content: "
                            : recognition.basis == RecognitionBasis::window ? " by its window: "
                                                                            : " by its name: ";
        store_.log("recognised " + (target ? target->displayName() : recognition.bundleIdentifier) +
                   basis + recognition.executable);
    }
    for (const auto& unseen : workspace_.takeUnseen()) {
        store_.log("cannot tell which application process " + std::to_string(unseen.processIdentifier) +
                   " (" + unseen.name + ") is: its program cannot be read");
    }
    // An application was launched when its first process started: a helper it started
    // a moment ago must not cut the grace its windows have to save their work.
    const auto started = launches(running);
    // Each application's processes that the pass must quit, in list order.
    std::vector<std::pair<std::string, std::vector<const RunningApplication*>>> blocked;
    for (const auto& app : running) {
        if (!app.bundleIdentifier || !isCandidate(app, decision))
            continue;
        const QuitGrace::Process process{app.processIdentifier, app.launchUptime};
        candidates.insert(process);
        if (isSpared(app, process))
            continue;
        auto group = std::ranges::find(blocked, *app.bundleIdentifier,
                                       [](const auto& entry) { return entry.first; });
        if (group == blocked.end())
            group = blocked.emplace(blocked.end(), *app.bundleIdentifier,
                                    std::vector<const RunningApplication*>{});
        group->second.push_back(&app);
    }
    for (const auto& [bundleID, processes] : blocked)
        enforceApp(bundleID, processes, launched(started, bundleID, now), decision, config,
                   runtime, now);
    // A process that ended or is no longer blocked starts afresh when blocked again:
    // a new request, grace and card, never a force on an old deadline.
    grace_.forget(candidates);
    std::erase_if(spared_, [&](const QuitGrace::Process& process) { return !candidates.contains(process); });
    if (grace_ != before)
        store_.defaults().set(QuitGrace::storeKey, grace_.encode());
}

void AppQuitter::enforceApp(const std::string& bundleID,
                            const std::vector<const RunningApplication*>& apps,
                            std::optional<Date> launchedAt, const Decision& decision,
                            const Config& config, const RuntimeState& runtime, Date now) {
    std::vector<QuitGrace::Process> processes;
    for (const auto* app : apps)
        processes.push_back({app->processIdentifier, app->launchUptime});
    const auto target = ConfigLookup::targetForBundleID(config, bundleID);
    const std::string name =
        target ? target->displayName() : apps.front()->localizedName.value_or(bundleID);
    // One request, one line and one card for the application, whatever number of
    // processes it runs: a browser runs dozens.
    const auto deadline = grace_.deadline(processes);
    if (!deadline) {
        const Date asked = grace_.ask(processes, launchedAt, now);
        for (const auto& process : processes)
            workspace_.requestQuit(process.pid);
        ask(bundleID, target, name, asked, decision, runtime, now);
        return;
    }
    // A helper started since the request shares its application's deadline.
    for (const auto& process : processes)
        grace_.join(process, *deadline);
    if (now < *deadline)
        return;
    const bool forcedBefore = std::ranges::any_of(
        processes, [&](const QuitGrace::Process& process) { return grace_.forced().contains(process); });
    // SIGTERM first, which ends most applications cleanly; SIGKILL in every pass
    // after it while the process still runs.
    for (const auto& process : processes) {
        if (grace_.force(process))
            workspace_.terminate(process.pid);
        else
            workspace_.forceQuit(process.pid);
    }
    if (!forcedBefore)
        store_.log("force quit " + name);
}

void AppQuitter::ask(const std::string& bundleID, const std::optional<Target>& target,
                     const std::string& name, Date deadline, const Decision& decision,
                     const RuntimeState& runtime, Date now) {
    std::optional<TargetStatus> status;
    if (target) {
        if (auto found = decision.statuses.find(target->id); found != decision.statuses.end())
            status = found->second;
    }
    const Calendar calendar(clock_.timeZoneIdentifier(), clock_.localeIdentifier());
    store_.log("asked " + name + " to quit: " +
               (status ? TimeFormat::status(*status, now, calendar) : std::string("in the anchor")));
    if (target)
        showCard(*target, bundleID, name, status, deadline, runtime, now);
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
    card.app = bundleID;
    if (auto info = info_.lookup(bundleID))
        card.icon = info->icon;
    card.glass = HourglassState::of(target, status.value_or(TargetStatus::blockedAllDay()), runtime,
                                    now, calendar);
    card.grace = deadline.secondsSince(now);
    shield_.show(card);
}

}  // namespace kestrova::app
