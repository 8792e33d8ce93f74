/*
 * Works out what another device's addition would change here, and applies it. landing() cleans the
 * record, looks for a target that already covers it and collects what is missing: an installed
 * application, uncovered hosts, a rule, a place on the Anchor's list. The result can wait as a
 * question, worded by summary(), until land() applies it. land() checks again against the
 * configuration it is given, since targets or the Anchor may have changed meanwhile.
 */
#include "core/link/SharedAdditionLanding.h"

#include <algorithm>

#include "core/link/AnchorCandidates.h"
#include "core/link/SharedAdditions.h"
#include "core/model/Companions.h"
#include "core/model/ConfigLookup.h"
#include "core/model/Hosts.h"
#include "core/model/UtilityText.h"

namespace kestrova::SharedAdditions {
namespace {

// Only the target's kinds go through applicationID; `bundleID` is compared as given, so it has to
// be in that form already.
bool hasApplication(const Target& target, const std::string& bundleID) {
    auto kinds = target.kinds();
    return std::any_of(kinds.begin(), kinds.end(), [&](const auto& kind) {
        return kind.isMacApp() && applicationID(kind.text()) == bundleID;
    });
}

bool someTargetHas(const Config& config, const std::string& bundleID) {
    return std::any_of(config.targets.begin(), config.targets.end(),
                       [&](const auto& target) { return hasApplication(target, bundleID); });
}

bool contains(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// Tries the title key first, then whether the companion pair for the target's name shares a bundle
// identifier with the addition. A target without a system name does not match.
bool sameNameOrPair(const Target& target, const SharedAddition& addition) {
    if (!target.systemName || target.systemName->empty())
        return false;
    if (titleKey(*target.systemName) == titleKey(addition.title))
        return true;
    auto pair = Companions::pair("", *target.systemName);
    return pair && std::any_of(pair->bundleIDs.begin(), pair->bundleIDs.end(),
                               [&](const auto& id) { return contains(addition.bundleIDs, id); });
}

// Hosts are tried first, then bundle identifiers, then names, and the first hit wins: if one
// target covers a host and another the application, the host's target is returned.
std::optional<Target> coveringTarget(const SharedAddition& addition, const Config& config) {
    for (const auto& host : addition.hosts)
        if (auto found = ConfigLookup::targetForHost(config, host))
            return found;
    for (const auto& bundleID : addition.bundleIDs)
        for (const auto& target : config.targets)
            if (hasApplication(target, bundleID))
                return target;
    for (const auto& target : config.targets)
        if (sameNameOrPair(target, addition))
            return target;
    return std::nullopt;
}

std::vector<std::string> newHosts(const SharedAddition& addition, const Config& config,
                                  LinkChoice companion) {
    auto hosts = addition.hosts;
    if (companion == LinkChoice::always) {
        const std::string first = addition.bundleIDs.empty() ? "" : addition.bundleIDs.front();
        if (auto pair = Companions::pair(first, addition.title))
            hosts.insert(hosts.end(), pair->hosts.begin(), pair->hosts.end());
    }
    hosts = unique(hosts);
    // With hosts a and b and a target that already covers a, only b is left.
    std::erase_if(hosts, [&](const auto& host) {
        return ConfigLookup::targetForHost(config, host).has_value();
    });
    return hosts;
}

bool unlistedKind(const AnchorProfile& anchor, const Target& target) {
    auto kinds = target.kinds();
    return std::any_of(kinds.begin(), kinds.end(), [&](const auto& kind) {
        return std::find(anchor.kinds.begin(), anchor.kinds.end(), kind) == anchor.kinds.end();
    });
}

// A list being held is not altered, and only the chosen scope takes additions. land() asks again,
// because a hold can begin between the offer and the answer.
bool mayJoin(const AnchorProfile& anchor, Date now) {
    return !anchor.holds(now) && anchor.scope == AnchorProfile::Scope::chosen;
}

Target newTarget(TargetKind kind, std::optional<std::string> systemName,
                 const std::optional<Rule>& rule, Date now) {
    Target target;
    target.id = Uuid::random();
    target.kind = std::move(kind);
    target.addedAt = now;
    target.systemName = std::move(systemName);
    if (rule) {
        target.rule = rule;
        target.undo = RuleUndo{std::nullopt, now};
    }
    return target;
}

}  // namespace

// existingID does not count: a covering target with nothing to add to it means no change.
bool Landing::isNothing() const {
    return !bundleID && hosts.empty() && !rule && !joinsAnchor;
}

std::string Landing::summary(std::string_view device) const {
    const std::string verb = addition.half == Half::anchor ? "anchored" : "added";
    std::vector<std::string> things;
    if (appName)
        things.push_back("the " + *appName + " app");
    if (!hosts.empty())
        things.push_back(UtilityText::list(hosts));
    const std::string rulePhrase =
        rule ? " It brings your " + deviceKind(addition.platform) + "'s rule for it." : "";
    std::string text = std::string(device) + " " + verb + " " + addition.title;
    // Reached when only a rule or a place on the Anchor's list is left, so there is nothing to
    // name after "Block".
    if (things.empty())
        return text + "." + (joinsAnchor ? " Hold it here too?" : "") + rulePhrase;
    text += ". Block " + UtilityText::list(things) + " here";
    if (existingID)
        text += " \u2014 beside what already covers it";
    text += "?";
    if (joinsAnchor)
        text += " It goes on the Anchor's list here too.";
    return text + rulePhrase;
}

SharedAddition sanitized(const SharedAddition& addition) {
    SharedAddition clean = addition;
    clean.hosts.clear();
    for (const auto& host : addition.hosts)
        if (auto normalized = Hosts::normalize(host))
            clean.hosts.push_back(std::move(*normalized));
    clean.hosts = unique(clean.hosts);
    // An invalid rule costs only the rule; the application and hosts can still land.
    if (clean.rule && clean.rule->validationError())
        clean.rule.reset();
    return clean;
}

Landing landing(const SharedAddition& arriving, const Config& config, const Installed& installed,
                LinkChoice companion, Date now) {
    Landing result;
    result.addition = sanitized(arriving);
    const SharedAddition& addition = result.addition;
    const auto covering = coveringTarget(addition, config);
    if (covering)
        result.existingID = covering->id;

    // A covering target stops the application only if it covers an application itself; one for
    // just the website does not. With identifiers A and B, where A is not installed and B is
    // installed and in no target, B is taken and the search ends.
    if (addition.isApp && !(covering && covering->coversApp())) {
        for (const auto& bundleID : addition.bundleIDs) {
            auto found = installed.find(bundleID);
            if (found != installed.end() && !someTargetHas(config, bundleID)) {
                result.bundleID = bundleID;
                result.appName = found->second;
                break;
            }
        }
    }
    result.hosts = newHosts(addition, config, companion);
    // A rule already set here wins. New targets from this landing then get no rule either, as
    // land() gives them this same field.
    if (!(covering && covering->rule))
        result.rule = addition.rule;

    // Joining needs something to put on the list: a new application, a new host, or a covering
    // target with a kind not yet listed. Otherwise an addition already on the list would keep
    // coming up as a change.
    result.joinsAnchor = addition.half == Half::anchor && mayJoin(config.anchor, now) &&
                         (result.bundleID || !result.hosts.empty() ||
                          (covering && unlistedKind(config.anchor, *covering)));
    return result;
}

std::vector<Uuid> land(const Landing& landing, Config& config, Date now) {
    if (landing.isNothing())
        return {};
    // Offers wait for the user, so the configuration may have moved on since the landing
    // was worked out: anything that now has a target here keeps that target's rule.
    const Config before = config;
    // Identifiers, not pointers, because the push_back calls below can move the targets in memory.
    std::vector<Uuid> touched;
    if (landing.existingID) {
        auto found = std::find_if(config.targets.begin(), config.targets.end(),
                                  [&](const auto& t) { return t.id == *landing.existingID; });
        if (found != config.targets.end()) {
            // Counts as touched even when its rule stays as it is, so that it can join the
            // Anchor's list below.
            touched.push_back(found->id);
            if (landing.rule && !found->rule) {
                found->rule = landing.rule;
                found->undo = RuleUndo{std::nullopt, now};
            }
        }
    }
    if (landing.bundleID && !someTargetHas(before, *landing.bundleID)) {
        config.targets.push_back(
            newTarget(TargetKind::macApp(*landing.bundleID), landing.appName, landing.rule, now));
        touched.push_back(config.targets.back().id);
    }
    for (const auto& host : landing.hosts) {
        // Checked against `before`, so that a target just made for one host does not make the
        // landing's next host look covered.
        if (ConfigLookup::targetForHost(before, host))
            continue;
        config.targets.push_back(
            newTarget(TargetKind::host(host), std::nullopt, landing.rule, now));
        touched.push_back(config.targets.back().id);
    }
    if (landing.joinsAnchor && mayJoin(config.anchor, now)) {
        std::vector<Target> targets;
        for (const auto& id : touched)
            if (auto target = ConfigLookup::target(config, id))
                targets.push_back(*target);
        AnchorCandidates::add(config.anchor, targets);
    }
    return touched;
}

}  // namespace kestrova::SharedAdditions
