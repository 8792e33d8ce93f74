/*
 * Carries the anchor's state between devices through one shared record in the cloud store.
 * Publishing writes the local profile there; pulling reads the record, checks that its writer is
 * on the roster, notes the moment heard and merges it into the configuration. The sequence number
 * decides whether a record is news, and merge applies the rules for releases, ended drops and
 * overlapping holds. The device identifier and the last-heard date live in the local suite, and
 * LinkStatus turns such facts into text for the screens.
 */
#include "core/link/AnchorSync.h"

#include "foundation/Uuid.h"
#include "core/link/AnchorCloud.h"
#include "core/link/CloudForms.h"
#include "core/link/DeviceLink.h"
#include "core/policy/AnchorPolicy.h"
#include "core/policy/TimeFormat.h"

namespace kestrova::AnchorSync {
namespace {

using Platform = AnchorRecord::Platform;

// Both the record's own claim and the roster's entry must say phone, and the entry must allow
// releasing. The writer is tested before it is dereferenced, so a writer missing from the roster
// gives false.
bool mayRelease(const AnchorRecord& remote, const std::optional<LinkedDevice>& writer) {
    return remote.origin == AnchorRecord::Origin::tagScan && remote.platform == Platform::phone &&
           writer && writer->platform == Platform::phone && writer->canRelease;
}

}  // namespace

std::string deviceID(DefaultsStore& suite) {
    if (auto stored = suite.string(LinkKeys::deviceID))
        return *stored;
    // Stored at once so that later calls return the same identifier; incoming relies on it to
    // recognise this device's own records.
    auto id = Uuid::random().text();
    suite.set(LinkKeys::deviceID, id);
    return id;
}

std::optional<Date> lastHeard(const DefaultsStore& suite) {
    return suite.date(LinkKeys::lastHeard);
}

bool LinkStatus::isLinked() const {
    // A record from another device is proof enough of the link. This device's own record proves
    // nothing about the others, so it also needs a last-heard date.
    return cloudAvailable && enrolled && record &&
           (!CloudForms::sameDevice(record->writer, thisDevice) || lastHeard.has_value());
}

// The checks run in the same order as in isLinked, so the two texts that begin with "Linked"
// appear exactly when isLinked is true.
std::string LinkStatus::headline(const Calendar& calendar) const {
    if (!cloudAvailable)
        return "Not linked";
    if (!enrolled)
        return "Off the link";
    if (!record)
        return "Nothing shared yet";
    if (!CloudForms::sameDevice(record->writer, thisDevice))
        return "Linked";
    if (!lastHeard)
        return "Waiting to hear back";
    return "Linked · last heard " + TimeFormat::clock(*lastHeard, calendar);
}

std::string LinkStatus::detail(Date, const Calendar& calendar) const {
    const std::string other = platform == Platform::phone ? "computer" : "iPhone";
    if (!cloudAvailable)
        return "Kestrova cannot reach the sync folder, so nothing can cross between this device "
               "and your " +
               other + ".";
    if (!enrolled)
        return "This device is not on the link, so the Anchor stops here. Link it under Settings > "
               "Devices.";
    if (!record)
        return "The sync folder is reachable, but neither device has written the Anchor yet. "
               "Drop the anchor on either one and it will appear here.";
    const std::string kind = record->isAnchored ? "a drop" : "a release";
    const std::string written = TimeFormat::clock(record->writtenAt, calendar);
    if (CloudForms::sameDevice(record->writer, thisDevice)) {
        std::string start = "The last thing in the sync folder is " + kind +
                            " this device wrote at " + written + ". ";
        if (!lastHeard)
            return start + "Your " + other +
                   " has not written since, so there is nothing yet to prove it is hearing you.";
        return start + "Your " + other + " was last read here at " +
               TimeFormat::clock(*lastHeard, calendar) + ".";
    }
    std::string text =
        "Your " + other + " wrote " + kind + " at " + written + ", and this device has it.";
    if (lastHeard)
        text += " Last read here at " + TimeFormat::clock(*lastHeard, calendar) + ".";
    return text;
}

bool publish(LinkContext& link, const AnchorProfile& profile, AnchorRecord::Origin origin,
             Date now) {
    // Filled by position, so the values must keep the order of AnchorRecord's fields.
    AnchorRecord record{profile.sequence,
                        profile.isAnchored,
                        profile.anchoredAt,
                        profile.until,
                        deviceID(link.suite),
                        Platform::mac,
                        origin,
                        now};
    if (!AnchorCloud::write(link.cloud, AnchorRecord::key, record)) {
        link.log("could not publish the anchor to the sync folder (" + AnchorRecord::rawValue(origin) +
                 ", sequence " + std::to_string(profile.sequence) + ")");
        return false;
    }
    link.log("published the anchor to the sync folder (" + AnchorRecord::rawValue(origin) + ", sequence " +
             std::to_string(profile.sequence) + ")");
    return true;
}

std::optional<std::string> pull(LinkContext& link, Config& config, Date now) {
    const auto record = incoming(link);
    if (!record)
        return std::nullopt;
    // Noted before the merge, so even a stale record from a linked device counts as having heard
    // from it.
    heard(link, now);
    return take(*record, config, now);
}

std::optional<Incoming> incoming(LinkContext& link) {
    // Must come first: it may clear the enrolled flag that the next check reads.
    DeviceLink::obeyRevocation(link);
    if (!DeviceLink::isEnrolled(link.suite))
        return std::nullopt;
    auto record = AnchorCloud::read<AnchorRecord>(link.cloud, AnchorRecord::key);
    if (!record)
        return std::nullopt;
    const auto id = deviceID(link.suite);
    const bool own = CloudForms::sameDevice(record->writer, id);
    auto writer = DeviceLink::roster(link.cloud).device(record->writer);
    // A record from a device that is not on the roster is dropped here, before it can set
    // phoneSeen.
    if (!own && !writer)
        return std::nullopt;
    if (record->platform == Platform::phone &&
        !link.suite.boolean(LinkKeys::phoneSeen).value_or(false))
        link.suite.set(LinkKeys::phoneSeen, true);
    // Our own record carries no news, so there is nothing to take and lastHeard does not move.
    if (own)
        return std::nullopt;
    return Incoming{std::move(*record), std::move(writer)};
}

void heard(LinkContext& link, Date now) {
    link.suite.set(LinkKeys::lastHeard, now);
}

// Replaces config.anchor even when it returns nothing. A refused release, for instance, may move
// the sequence from 4 to 5 without a note, and the caller still has to keep that change.
std::optional<std::string> take(const Incoming& incoming, Config& config, Date now) {
    const AnchorProfile before = config.anchor;
    auto merged = merge(before, incoming.record, now, incoming.writer);
    config.anchor = merged.profile;
    if (before.holds(now) != config.anchor.holds(now) || before.until != config.anchor.until)
        return merged.note;
    return std::nullopt;
}

MergeResult merge(const AnchorProfile& local, const AnchorRecord& remote, Date now,
                  const std::optional<LinkedDevice>& writer) {
    // An equal sequence is stale too: with 5 here, a record numbered 5 is ignored and 6 is taken.
    if (remote.sequence <= local.sequence)
        return {local, "stale record (" + std::to_string(remote.sequence) + " is not past " +
                           std::to_string(local.sequence) + ")"};
    AnchorProfile merged = local;
    // The sequence advances whatever happens below, so a refused or ended record is judged once
    // and reads as stale on the next pull.
    merged.sequence = remote.sequence;
    if (!remote.isAnchored) {
        if (!mayRelease(remote, writer))
            return {merged, "refused a release that was not a phone's tag scan"};
        // Nothing is held here, so only the sequence moves.
        if (!local.holds(now))
            return {merged, "released by the phone; already up here"};
        merged.isAnchored = false;
        merged.anchoredAt.reset();
        merged.until.reset();
        return {merged, "released by the phone's tag"};
    }
    // An end equal to now is already over; a drop without an end never stops here.
    if (remote.until && *remote.until <= now)
        return {merged, "a drop already over by this clock"};
    // While a hold is running only its end can change; anchoredAt keeps the time of the local
    // drop.
    if (local.holds(now)) {
        auto tighter = Policy::tighterUntil(local.until, remote.until);
        if (tighter == local.until)
            return {merged, "already anchored here"};
        merged.until = tighter;
        return {merged, "hold lengthened by the other device"};
    }
    merged.isAnchored = true;
    // A record may lack its drop time; the moment of taking it then stands in.
    merged.anchoredAt = remote.anchoredAt.value_or(now);
    merged.until = remote.until;
    return {merged, "anchored by the other device"};
}

}  // namespace kestrova::AnchorSync
