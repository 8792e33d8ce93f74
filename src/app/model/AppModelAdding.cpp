// Adding applications and websites.

#include <algorithm>
#include <set>

#include "app/catalogue/AppInfo.h"
#include "app/model/AppModel.h"
#include "foundation/Unicode.h"
#include "core/model/Companions.h"
#include "core/model/ConfigLookup.h"
#include "core/model/Hosts.h"

namespace kestrova::app {

namespace {

// The stored host for a typed text. A trailing dot names the same host, so it is
// dropped here, or "example.com." would become a second target beside "example.com".
std::optional<std::string> hostOf(std::string_view text) {
    auto host = Hosts::normalize(text);
    // Repeated dots all go: "example.com.." ends as "example.com". The empty check keeps back()
    // off an empty string when the text was nothing but dots.
    while (host && !host->empty() && host->back() == '.') {
        host->pop_back();
    }
    // Runs after the trimming, so the dot it looks for must lie inside the name: "localhost." has
    // become "localhost" by now and is refused, as is an empty result.
    if (!host || host->find('.') == std::string::npos) {
        return std::nullopt;
    }
    return host;
}

// Gives the target a fresh random id and sets no rule, which is why adding alone enforces nothing.
// Websites pass no systemName.
Target newTarget(TargetKind kind, std::optional<std::string> systemName, Date addedAt) {
    Target target;
    target.id = Uuid::random();
    target.kind = std::move(kind);
    target.addedAt = addedAt;
    target.systemName = std::move(systemName);
    return target;
}

std::string alreadyThere(const Target& target) {
    return target.displayName() + " is already in Kestrova.";
}

std::string namesOf(const std::vector<Target>& targets) {
    std::string names;
    for (const Target& target : targets) {
        // The separator is chosen while names still holds only the earlier entries, so the first
        // gets none: "A" and "B" give "A, B".
        names += (names.empty() ? "" : ", ") + target.displayName();
    }
    return names;
}

std::vector<Uuid> idsOf(const std::vector<Target>& targets) {
    std::vector<Uuid> ids;
    for (const Target& target : targets) {
        ids.push_back(target.id);
    }
    return ids;
}

}  // namespace

AppModel::AddOutcome AppModel::addApp(const std::string& bundleID, const std::string& name) {
    std::optional<Target> existing;
    std::optional<Target> created;
    std::vector<std::string> companions;
    // The body clears what it captured before filling it, so a repeated run would leave only its
    // own results. Returning false means there is nothing to save.
    const auto saved = ports_.store.update([&](SharedState& state) {
        existing = ConfigLookup::targetForBundleID(state.config, bundleID);
        created.reset();
        companions.clear();
        if (existing) {
            return false;
        }
        // The preference is read from the same loaded state that takes the application. Companion
        // hosts are only collected here, because addHosts opens a transaction of its own and so
        // must wait until this one has ended.
        const bool always = state.config.link.companionSite == LinkChoice::always;
        created = newTarget(TargetKind::macApp(bundleID), name, ports_.clock.now());
        state.config.targets.push_back(*created);
        const auto pair = always ? Companions::pair(bundleID, name) : std::nullopt;
        for (const std::string& host : pair ? pair->hosts : std::vector<std::string>{}) {
            if (!ConfigLookup::targetForHost(state.config, host)) {
                companions.push_back(host);
            }
        }
        return true;
    });
    if (existing) {
        return {existing, alreadyThere(*existing)};
    }
    log("added app " + bundleID);
    if (!ports_.appInfo.ready()) {
        addedUnread_.insert(created->id);
    }
    enforce("add app");
    // The application is already stored and enforced by now. addHosts looks each host up again in
    // its own transaction, since another process may have saved one in between, and it does its
    // own logging, enforcing and link note.
    if (!companions.empty()) {
        addHosts(companions);
    }
    // Only the application's id is noted here, with the configuration from its own transaction;
    // addHosts has already noted the companion sites.
    LinkFlow::noteAdded(ports_.link, {created->id}, Half::rules, saved.state.config);
    settleLink("add app");
    return {created, std::string(addedMessage)};
}

AppModel::AddOutcome AppModel::addHost(const std::string& text) {
    // Parsed before the store is touched, so unusable text costs no transaction. The lookup below
    // then compares the trimmed form, and "example.com." finds a stored "example.com".
    const auto host = hostOf(text);
    if (!host) {
        return {std::nullopt, "Enter a website like example.com."};
    }
    std::optional<Target> existing;
    std::optional<Target> created;
    const auto saved = ports_.store.update([&](SharedState& state) {
        existing = ConfigLookup::targetForHost(state.config, *host);
        created.reset();
        if (existing) {
            return false;
        }
        created = newTarget(TargetKind::host(*host), std::nullopt, ports_.clock.now());
        state.config.targets.push_back(*created);
        return true;
    });
    if (existing) {
        return {existing, alreadyThere(*existing)};
    }
    log("added site " + *host);
    enforce("add site");
    LinkFlow::noteAdded(ports_.link, {created->id}, Half::rules, saved.state.config);
    settleLink("add site");
    return {created, std::string(addedMessage)};
}

std::vector<Target> AppModel::addHosts(const std::vector<std::string>& texts) {
    std::vector<Target> created;
    const auto saved = ports_.store.update([&](SharedState& state) {
        created.clear();
        for (const std::string& text : texts) {
            // The working state holds the hosts added before in this call.
            const auto host = hostOf(text);
            // Unusable text is skipped without a message, unlike in addHost. Given "example.com"
            // and "example.com.", the first is added and the second then finds it in the state.
            if (!host || ConfigLookup::targetForHost(state.config, *host)) {
                continue;
            }
            created.push_back(newTarget(TargetKind::host(*host), std::nullopt, ports_.clock.now()));
            // The state gets a copy with the same id, so the ids later passed to the link name the
            // stored targets.
            state.config.targets.push_back(created.back());
        }
        return !created.empty();
    });
    if (created.empty()) {
        return created;
    }
    log("added companion site(s) " + namesOf(created));
    enforce("add companion sites");
    // The whole batch is noted once, after a single save and a single enforce pass.
    LinkFlow::noteAdded(ports_.link, idsOf(created), Half::rules, saved.state.config);
    settleLink("add companion sites");
    return created;
}

std::vector<Target> AppModel::addApps(const std::vector<AppToAdd>& apps) {
    std::vector<Target> created;
    const auto saved = ports_.store.update([&](SharedState& state) {
        created.clear();
        // One call adds an application once, whatever letter case it is given in;
        // targets already stored are matched exactly, as a single add matches them.
        std::set<std::string> seen;
        for (const AppToAdd& app : apps) {
            // The stored lookup comes first, so an identifier it matches never enters seen. With
            // nothing stored, "com.A" then "com.a" adds only the first; with "com.A" already
            // stored, "com.A" is skipped but "com.a" is still added.
            if (ConfigLookup::targetForBundleID(state.config, app.bundleID) ||
                !seen.insert(Unicode::lowercased(app.bundleID)).second) {
                continue;
            }
            created.push_back(
                newTarget(TargetKind::macApp(app.bundleID), app.name, ports_.clock.now()));
            state.config.targets.push_back(created.back());
        }
        return !created.empty();
    });
    // With nothing new there is no log line, enforce pass or link note, and the caller gets an
    // empty list.
    if (created.empty()) {
        return created;
    }
    log("added companion app(s) " + namesOf(created));
    enforce("add companion apps");
    LinkFlow::noteAdded(ports_.link, idsOf(created), Half::rules, saved.state.config);
    settleLink("add companion apps");
    return created;
}

}  // namespace kestrova::app
