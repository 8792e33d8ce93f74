/*
 * Decides whether a target added here is sent, asked about or left alone, and settles what arrives
 * from other devices. noteAdded files new targets as awaiting; settleAwaiting runs each through
 * outgoing and sends it or returns it as a question, which a later send or decline closes.
 * takeArrivals lands, offers or drops what comes in. Sets in the shared suite remember what was
 * sent or declined, by target identifier and, for the Anchor, by title key; an arrival that joins
 * the Anchor's list is entered too, so it is not sent back.
 */
#include "core/link/LinkFlow.h"

#include <algorithm>
#include <set>

#include "core/link/AnchorSync.h"
#include "core/link/DeviceLink.h"
#include "core/link/SharedAdditions.h"
#include "core/model/Companions.h"
#include "core/model/ConfigLookup.h"
#include "core/model/LinkChoice.h"
#include "core/policy/Clock.h"
#include "core/store/DiagnosticLog.h"

namespace kestrova::LinkFlow {
namespace {

using SharedAdditions::deviceName;
using SharedAdditions::titleKey;
using SharedAdditions::unique;
using Awaiting = std::map<std::string, Half>;

// A key that holds no list reads as the empty set, so a first run needs no setup.
std::set<std::string> readSet(const DefaultsStore& suite, std::string_view key) {
    auto stored = suite.stringList(key).value_or(std::vector<std::string>{});
    return {stored.begin(), stored.end()};
}

void writeSet(DefaultsStore& suite, std::string_view key, const std::set<std::string>& set) {
    suite.set(key, std::vector<std::string>(set.begin(), set.end()));
}

void insertInto(DefaultsStore& suite, std::string_view key, const std::string& member) {
    auto set = readSet(suite, key);
    if (set.insert(member).second || !suite.stringList(key))
        writeSet(suite, key, set);
}

Awaiting readAwaiting(const DefaultsStore& suite) {
    Awaiting awaiting;
    auto stored = suite.dictionary(Keys::awaiting);
    if (!stored)
        return awaiting;
    for (const auto& [id, value] : *stored) {
        auto* raw = std::get_if<std::string>(&value.value);
        // One value that is not a string discards the whole map, entries already read included; a
        // string that names no known half costs only its own entry.
        if (!raw)
            return {};
        if (auto half = Half::fromRawValue(*raw))
            awaiting.insert_or_assign(id, *half);
    }
    return awaiting;
}

void writeAwaiting(DefaultsStore& suite, const Awaiting& awaiting) {
    DefaultsDictionary stored;
    for (const auto& [id, half] : awaiting)
        stored[id] = half.rawValue();
    suite.set(Keys::awaiting, stored);
}

// Both `ask` and `always` pass here; outgoing tells them apart.
bool sendsAtAll(const DefaultsStore& suite, const Config& config) {
    return DeviceLink::isEnrolled(suite) && config.link.sendAdditions != LinkChoice::never;
}

// "<title> from <device>: <names>", safe for one log line.
std::string note(const SharedAddition& addition, const std::vector<Uuid>& touched,
                 const Config& config) {
    std::string names;
    for (const auto& id : touched)
        if (auto target = ConfigLookup::target(config, id))
            names += (names.empty() ? "" : ", ") + target->displayName();
    return DiagnosticLog::cleaned(addition.title + " from " + deviceName(addition.platform) + ": " +
                                  names);
}

// Lets addition() build a record for an Anchor kind that has no target here. When no name was
// found, systemName stays unset and addition() falls back on its other titles.
Target placeholder(const TargetKind& kind, const std::map<TargetKind, std::string>& names) {
    Target target;
    target.kind = kind;
    if (auto found = names.find(kind); found != names.end())
        target.systemName = found->second;
    return target;
}

// Whether the awaiting entry stays owed after this settle.
bool settleEntry(LinkContext& link, const Config& config, const std::string& id, Half half,
                 Date now, std::vector<SharedAddition>& questions) {
    auto target = std::find_if(config.targets.begin(), config.targets.end(),
                               [&](const auto& t) { return t.id.text() == id; });
    // The target may have been removed since it was noted; its entry is then dropped.
    if (target == config.targets.end())
        return false;
    auto decision = outgoing(link, *target, half, config, now);
    switch (decision.kind) {
        case Outgoing::Kind::send:
            // If the store refuses the record, send returns false and the entry is kept for the
            // next settle.
            return !send(link, std::move(*decision.addition), now);
        case Outgoing::Kind::ask:
            // The entry stays filed while the question is open; send or decline removes it.
            questions.push_back(std::move(*decision.addition));
            return true;
        case Outgoing::Kind::nothing:
            break;
    }
    return sendsAtAll(link.suite, config);
}

// Lands, offers or drops one arrival by the accept preference.
void takeOne(LinkContext& link, SharedState& state, const SharedAddition& arriving,
             const SharedAdditions::Installed& apps, Date now, Arrivals& arrivals) {
    auto landing = SharedAdditions::landing(arriving, state.config, apps,
                                            state.config.link.companionSite, now);
    // Nothing is left to add here, so it is marked seen and does not come up again.
    if (landing.isNothing()) {
        SharedAdditions::markSeen(link.suite, arriving);
        return;
    }
    switch (state.config.link.acceptAdditions.value()) {
        case LinkChoice::always: {
            auto touched = SharedAdditions::land(landing, state.config, now);
            noteLanded(link, landing);
            SharedAdditions::markSeen(link.suite, arriving);
            if (!touched.empty())
                arrivals.notes.push_back(note(landing.addition, touched, state.config));
            return;
        }
        case LinkChoice::ask:
            // Not marked seen, because the offer has no answer yet.
            arrivals.offered.push_back(std::move(landing));
            return;
        case LinkChoice::never:
            SharedAdditions::markSeen(link.suite, arriving);
            return;
    }
}

}  // namespace

// An application is titled by its companion pair's first name, else its system name, else its
// bundle identifier. Any other kind is titled by its own text, say example.com, and gets bundle
// identifiers only from a pair. The sequence stays 0 until send() numbers the record.
SharedAddition addition(const Target& target, Half half, const std::string& device, Date now) {
    const std::string systemName =
        target.systemName && !target.systemName->empty() ? *target.systemName : "";
    SharedAddition result;
    if (target.kind.isMacApp()) {
        const std::string& bundleID = target.kind.text();
        result.bundleIDs = {SharedAdditions::applicationID(bundleID)};
        if (auto pair = Companions::pair(bundleID, systemName)) {
            result.title = pair->names.front();
            auto bundles = result.bundleIDs;
            bundles.insert(bundles.end(), pair->bundleIDs.begin(), pair->bundleIDs.end());
            result.bundleIDs = unique(bundles);
        } else {
            result.title = systemName.empty() ? bundleID : systemName;
        }
    } else {
        result.title = target.kind.text();
        if (auto pair = Companions::pair(target.kind.text()))
            result.bundleIDs = unique(pair->bundleIDs);
    }
    result.id = target.id;
    result.isApp = target.kind.isMacApp();
    result.hosts = unique(target.hosts());
    result.rule = target.rule;
    result.half = half;
    result.origin = device;
    result.platform = AnchorRecord::Platform::mac;
    result.addedAt = now;
    return result;
}

// A declined identifier ends the matter first, even if it was sent earlier. After that a sent
// target goes again without a question: with the preference on `ask`, an identifier in the sent
// set gives send and a new one gives ask.
Outgoing outgoing(LinkContext& link, const Target& target, Half half, const Config& config,
                  Date now) {
    const auto id = target.id.text();
    if (!sendsAtAll(link.suite, config) || readSet(link.suite, Keys::sendDeclined).contains(id))
        return Outgoing::nothing();
    auto built = addition(target, half, AnchorSync::deviceID(link.suite), now);
    if (config.link.sendAdditions == LinkChoice::always ||
        readSet(link.suite, Keys::sent).contains(id))
        return Outgoing::send(std::move(built));
    return Outgoing::ask(std::move(built));
}

bool resendIfSent(LinkContext& link, const Target& target, const Config& config, Date now) {
    if (!readSet(link.suite, Keys::sent).contains(target.id.text()))
        return false;
    auto decision = outgoing(link, target, Half::rules, config, now);
    if (decision.kind != Outgoing::Kind::send)
        return false;
    auto addition = std::move(*decision.addition);
    // Without this, an addition that went out for the Anchor would be sent again as a plain rules
    // addition.
    if (readSet(link.suite, Keys::anchorSent).contains(titleKey(addition.title)))
        addition.half = Half::anchor;
    return send(link, std::move(addition), now);
}

bool send(LinkContext& link, SharedAddition addition, Date now) {
    // The first number is 1, as 0 is never delivered. With 7 stored, this goes out as 8; if
    // publishing fails, 7 stays stored and the next attempt is 8 again.
    const std::int64_t sequence = link.suite.integer(Keys::sequence).value_or(0) + 1;
    addition.sequence = sequence;
    addition.addedAt = now;
    if (!SharedAdditions::publish(link, addition, now))
        return false;
    link.suite.set(Keys::sequence, sequence);
    insertInto(link.suite, Keys::sent, addition.id.text());
    if (addition.half == Half::anchor)
        insertInto(link.suite, Keys::anchorSent, titleKey(addition.title));
    auto awaiting = readAwaiting(link.suite);
    awaiting.erase(addition.id.text());
    writeAwaiting(link.suite, awaiting);
    return true;
}

// Sent identifiers are left out because their changes travel through resendIfSent, and declined
// ones because they were answered. Noting the same identifier twice keeps the later half.
void noteAdded(LinkContext& link, const std::vector<Uuid>& ids, Half half, const Config& config) {
    if (!sendsAtAll(link.suite, config))
        return;
    const auto sent = readSet(link.suite, Keys::sent);
    const auto declined = readSet(link.suite, Keys::sendDeclined);
    auto awaiting = readAwaiting(link.suite);
    for (const auto& id : ids) {
        const auto text = id.text();
        if (!sent.contains(text) && !declined.contains(text))
            awaiting.insert_or_assign(text, half);
    }
    writeAwaiting(link.suite, awaiting);
}

void decline(LinkContext& link, const SharedAddition& addition) {
    // An Anchor question can concern a kind with no target here, so the title key identifies it;
    // anchorAdditions skips by the same key.
    if (addition.half == Half::anchor)
        insertInto(link.suite, Keys::anchorDeclined, titleKey(addition.title));
    else
        insertInto(link.suite, Keys::sendDeclined, addition.id.text());
    auto awaiting = readAwaiting(link.suite);
    awaiting.erase(addition.id.text());
    writeAwaiting(link.suite, awaiting);
}

void noteLanded(LinkContext& link, const SharedAdditions::Landing& landing) {
    // Once on the list here, the title would look like a local Anchor entry at the next settle and
    // go back out; entering it as sent stops that.
    if (landing.addition.half == Half::anchor && landing.joinsAnchor)
        insertInto(link.suite, Keys::anchorSent, titleKey(landing.addition.title));
}

// Works from the Anchor's list itself instead of a queue: a kind is owed for as long as its title
// is neither sent nor declined.
std::vector<SharedAddition> anchorAdditions(LinkContext& link, const Config& config,
                                            const AnchorNames& names, Date now) {
    if (!sendsAtAll(link.suite, config))
        return {};
    auto skip = readSet(link.suite, Keys::anchorSent);
    skip.merge(readSet(link.suite, Keys::anchorDeclined));
    const auto& anchor = config.anchor;
    if (anchor.scope == AnchorProfile::Scope::everythingExcept || anchor.kinds.empty())
        return {};
    const auto device = AnchorSync::deviceID(link.suite);
    // Filled at the first kind without a target and reused after that, so names() runs at most
    // once per call.
    std::optional<std::map<TargetKind, std::string>> named;
    std::vector<SharedAddition> owed;
    for (const auto& kind : anchor.kinds) {
        SharedAddition next;
        if (auto target = ConfigLookup::target(config, kind)) {
            next = addition(*target, Half::anchor, device, now);
        } else {
            if (!named)
                named = names ? names() : std::map<TargetKind, std::string>{};
            next = addition(placeholder(kind, *named), Half::anchor, device, now);
            // There is no target to take an identifier from, so it is derived from the title.
            next.id = SharedAdditions::anchorID(next.title);
        }
        // Inserting into `skip` also catches repeats within the list: two applications that share
        // a companion title yield one addition, built from the first.
        if (skip.insert(titleKey(next.title)).second)
            owed.push_back(std::move(next));
    }
    return owed;
}

// Filed entries go before the Anchor's list, because an entry sent with the Anchor half records
// its title and anchorAdditions then leaves it out.
std::vector<SharedAddition> settleAwaiting(LinkContext& link, const Config& config, Date now,
                                           const AnchorNames& anchorNames) {
    auto awaiting = readAwaiting(link.suite);
    std::vector<SharedAddition> questions;
    // In key order, so that what is sent, and in which sequence, never depends on chance.
    for (auto entry = awaiting.begin(); entry != awaiting.end();) {
        const bool keep = settleEntry(link, config, entry->first, entry->second, now, questions);
        entry = keep ? std::next(entry) : awaiting.erase(entry);
    }
    // send() has been rewriting the stored map during the loop. The local copy dropped the same
    // entries, so this write does not bring them back.
    writeAwaiting(link.suite, awaiting);

    for (auto& owed : anchorAdditions(link, config, anchorNames, now)) {
        // A failed send needs no entry of its own: the title was not recorded, so the next settle
        // finds it again.
        if (config.link.sendAdditions == LinkChoice::always)
            send(link, std::move(owed), now);
        else
            questions.push_back(std::move(owed));
    }
    // Equal titles keep the order they were gathered in, filed entries before Anchor ones.
    std::stable_sort(questions.begin(), questions.end(),
                     [](const auto& a, const auto& b) { return a.title < b.title; });
    return questions;
}

Arrivals takeArrivals(LinkContext& link, SharedState& state, const InstalledApps& installed,
                      const SystemClock& clock) {
    if (!DeviceLink::isEnrolled(link.suite))
        return {};
    const Date now = Clock::read(state, clock.now(), clock.uptime()).now;
    const auto additions = SharedAdditions::pending(link);
    if (additions.empty())
        return {};
    // Without a lookup no application counts as installed, but hosts and rules can still land.
    const auto apps = installed ? installed() : SharedAdditions::Installed{};
    Arrivals arrivals;
    // Taken in turn, since under `always` each arrival changes the configuration the next is
    // measured against: of two that bring the same new host, the second finds it covered.
    for (const auto& arriving : additions)
        takeOne(link, state, arriving, apps, now, arrivals);
    return arrivals;
}

}  // namespace kestrova::LinkFlow
