/*
 * Works out from a tab's address whether the tab is shielded and what the shield says. The address
 * is reduced to its web host, the host is matched to a configured target, and the decision's
 * status for that target, or failing that its blocked hosts, settles the outcome. Nothing is kept
 * between calls.
 */
#include "app/browser/TabShield.h"

#include <algorithm>

#include "core/browser/WebAddress.h"
#include "core/model/ConfigLookup.h"
#include "core/policy/ShieldText.h"

namespace kestrova::app::TabShields {

bool matter(const Decision& decision, const Config& config) {
    return decision.shieldsEverything ||
           std::any_of(config.targets.begin(), config.targets.end(),
                       [](const Target& target) { return !target.hosts().empty(); });
}

std::optional<TabShield> shield(const std::string& address, const Decision& decision,
                                const Config& config, const RuntimeState& runtime, Date now,
                                Date wallNow, const Calendar& calendar) {
    const std::optional<std::string> host = WebAddress::webHost(address);
    if (!host) {
        return std::nullopt;
    }
    // A host without a target can still be blocked by the decision itself; its shield then names
    // the bare host.
    const std::optional<Target> target = ConfigLookup::targetForHost(config, *host);
    if (!target) {
        if (!decision.blocks(*host)) {
            return std::nullopt;
        }
        const auto text = ShieldText::text(*host, TargetStatus::anchored(), std::nullopt, wallNow, calendar);
        return TabShield{*host, text.title, text.subtitle, HourglassState::anchored()};
    }
    // A recorded status is final: when it does not block, the tab stays and blockedHosts is not
    // consulted.
    if (auto status = decision.statuses.find(target->id); status != decision.statuses.end()) {
        if (!status->second.isBlocking()) {
            return std::nullopt;
        }
        const auto text = ShieldText::text(target->displayName(), status->second, target->rule, wallNow, calendar);
        return TabShield{*host, text.title, text.subtitle,
                         HourglassState::of(*target, status->second, runtime, now, calendar)};
    }
    const auto hosts = target->hosts();
    // Without a status, one blocked host of the target is enough, even when the tab shows another
    // of its hosts.
    if (std::none_of(hosts.begin(), hosts.end(),
                     [&](const std::string& one) { return decision.blockedHosts.contains(one); })) {
        return std::nullopt;
    }
    const auto text = ShieldText::text(target->displayName(), std::nullopt, target->rule, wallNow, calendar);
    return TabShield{*host, text.title, text.subtitle,
                     HourglassState::of(*target, TargetStatus::blockedAllDay(), runtime, now, calendar)};
}

}  // namespace kestrova::app::TabShields
