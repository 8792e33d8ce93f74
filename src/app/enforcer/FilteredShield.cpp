/*
 * Turns one refused connection into a log line and, at times, a shield card. The host picks the
 * target, and the log line is written or queued before any early return, so refusals that show no
 * card are logged too. A card then needs a target, an application that is not a known browser, and
 * the gate's admission. The gate and the hourglass run on the enforcer's trusted now, while the
 * card's text takes the wall clock's.
 */
#include "app/enforcer/FilteredShield.h"

#include <utility>

#include "foundation/Calendar.h"
#include "core/model/ConfigLookup.h"
#include "core/policy/ShieldText.h"
#include "core/policy/TargetStatus.h"

namespace kestrova::app {

FilteredShield::FilteredShield(const SharedStore& store, const SystemClock& wallClock,
                               ShieldGate& gate, Shield& shield, const BrowserStep& browsers,
                               AppLookup lookup, std::function<const Decision&()> lastDecision,
                               std::function<Date()> now)
    : store_(store),
      wallClock_(wallClock),
      gate_(gate),
      shield_(shield),
      browsers_(browsers),
      lookup_(std::move(lookup)),
      lastDecision_(std::move(lastDecision)),
      now_(std::move(now)) {}

void FilteredShield::awaitCatalogue(std::function<bool()> landed) {
    landed_ = std::move(landed);
}

// The queue is emptied before the loop, so each waiting line is written once and a second call
// writes nothing.
void FilteredShield::catalogueLanded() {
    for (const auto& line : std::exchange(waiting_, {}))
        logRefusal(line.host, line.app, line.blocked);
}

std::string FilteredShield::appName(const std::string& app) const {
    const std::optional<AppLabel> label = app.empty() || !lookup_ ? std::nullopt : lookup_(app);
    // An entry with an empty name counts as no entry: the id stands in, and "an app" when the id
    // is empty too.
    return label && !label->name.empty() ? label->name : !app.empty() ? app : "an app";
}

void FilteredShield::logRefusal(const std::string& host, const std::string& app, bool blocked) const {
    store_.log(blocked ? "blocked " + host + " in " + appName(app) + " (web filter)"
                       : "web filter dropped " + host + " for " + appName(app));
}

void FilteredShield::noteFiltered(const std::string& host, const std::string& app) {
    const SharedState state = store_.load();
    const std::optional<AppLabel> label =
        app.empty() || !lookup_ ? std::nullopt : lookup_(app);

    const std::optional<Target> target = ConfigLookup::targetForHost(state.config, host);
    // With 256 lines waiting, the next is written at once, ahead of those queued before it.
    // Without awaitCatalogue nothing waits, and landed_ is tested first because calling an empty
    // std::function throws.
    if (!app.empty() && landed_ && waiting_.size() < kMostWaiting && !landed_())
        waiting_.push_back({host, app, target.has_value()});
    else
        logRefusal(host, app, target.has_value());
    if (!target) {
        return;
    }
    // Returning here, ahead of the gate, keeps a browser's refusals from asking for an admission.
    if (!app.empty() && browsers_.kind(app)) {
        return;
    }
    const Date now = now_();
    if (!gate_.admit(target->id, now)) {
        return;
    }

    std::optional<TargetStatus> status;
    const Decision& decision = lastDecision_();
    if (const auto found = decision.statuses.find(target->id); found != decision.statuses.end()) {
        status = found->second;
    }
    const Calendar calendar(wallClock_.timeZoneIdentifier(), wallClock_.localeIdentifier());
    const std::string name = target->displayName();
    const ShieldText::Text text =
        ShieldText::text(name, status, target->rule, wallClock_.now(), calendar);
    // A target missing from the latest decision is drawn as blocked all day, while the text above
    // is given no status.
    const HourglassState glass = HourglassState::of(
        *target, status.value_or(TargetStatus::blockedAllDay()), state.runtime, now, calendar);
    shield_.show(ShieldCardContent{name, text.title, text.subtitle,
                                   label ? label->icon : std::nullopt, glass, std::nullopt, app});
}

}  // namespace kestrova::app
