/*
 * Keeps track of which devices are on the link. Device records and revocation marks live in the
 * cloud store, while each device's own enrolled flag lives in its local suite. A roster joins the
 * records and marks, and a device counts as linked when no mark is as late as its enrolment.
 * Revoking only writes a mark; the device concerned removes its own record and flag when
 * obeyRevocation next runs there. Leaving and revoking are both refused while the anchor holds.
 */
#include "core/link/DeviceLink.h"

#include <algorithm>

#include "core/link/AnchorCloud.h"
#include "core/link/AnchorSync.h"
#include "core/link/CloudForms.h"

namespace kestrova::DeviceLink {
namespace {

using CloudForms::sameDevice;

// For " Desk\n" the first kept index is 1 and the last 4, so substr(1, 4) gives "Desk". Text made
// only of blanks gives an empty string, which enroll replaces with the default name.
std::string trimmed(const std::string& text) {
    constexpr std::string_view blanks = " \t\n\r\v\f";
    auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::string deviceKey(const std::string& id) {
    return std::string(LinkedDevice::keyPrefix) + id;
}
std::string addsKey(const std::string& id) {
    return std::string(LinkKeys::addsPrefix) + id;
}

// Either source is enough to refuse: the caller's word that the anchor holds here, or a shared
// record that still holds, whichever device wrote it.
std::optional<LeaveRefusal> refusal(LinkContext& link, bool anchorHoldsHere, Date now) {
    auto record = AnchorCloud::read<AnchorRecord>(link.cloud, AnchorRecord::key);
    if (anchorHoldsHere || recordHolds(record, now))
        return LeaveRefusal::anchorHolds;
    return std::nullopt;
}

}  // namespace

// A mark outlives its writer's place on the roster: it was valid when written, and only
// the revoked device enrolling again (removing the mark, enrolling later) ends it.
std::optional<Revocation> Roster::revocation(const std::string& id) const {
    for (const auto& [revokedID, mark] : revoked)
        if (sameDevice(revokedID, id))
            return mark;
    return std::nullopt;
}

std::vector<LinkedDevice> Roster::linked() const {
    std::vector<LinkedDevice> kept;
    for (const auto& device : devices) {
        auto mark = revocation(device.id);
        // A mark made at the very moment of enrolment still counts. With a mark at 10:00,
        // enrolling at 10:00 leaves the device off the roster and enrolling at 10:05 puts it back.
        if (!mark || mark->at < device.enrolledAt)
            kept.push_back(device);
    }
    // Earliest enrolment first; devices enrolled at the same moment keep the order in which they
    // were read.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.enrolledAt < b.enrolledAt; });
    return kept;
}

// Searches the linked devices only, so a revoked device is not found even though its record is
// still in devices.
std::optional<LinkedDevice> Roster::device(const std::string& id) const {
    for (auto& device : linked())
        if (sameDevice(device.id, id))
            return device;
    return std::nullopt;
}

std::vector<LinkedDevice> Roster::others(const std::string& than) const {
    std::vector<LinkedDevice> found;
    for (auto& device : linked())
        if (!sameDevice(device.id, than))
            found.push_back(device);
    return found;
}

std::string Roster::othersDescription(const std::string& than) const {
    auto list = others(than);
    if (list.empty())
        return "your other devices";
    if (list.size() == 1)
        return "your " + list[0].name;
    std::string text = "your ";
    // Commas join all names but the last: Pad, Phone and Desk give "your Pad, Phone and Desk",
    // while two names give "your Pad and Phone".
    for (std::size_t i = 0; i + 1 < list.size(); ++i)
        text += (i ? ", " : "") + list[i].name;
    return text + " and " + list.back().name;
}

// Asks whether a linked device other than the given one can release the anchor.
bool Roster::hasKey(const std::string& besides) const {
    auto list = others(besides);
    return std::any_of(list.begin(), list.end(), [](const auto& d) { return d.canRelease; });
}

Roster roster(const CloudKeyValueStore& cloud) {
    Roster result;
    constexpr std::size_t largest = LinkedDevice::largestRecord;
    // Records that are too long or unreadable are skipped, so one bad entry does not hide the
    // other devices.
    for (const auto& key : cloud.keys(LinkedDevice::keyPrefix))
        if (auto device = AnchorCloud::read<LinkedDevice>(cloud, key, largest))
            result.devices.push_back(std::move(*device));
    for (const auto& key : cloud.keys(Revocation::keyPrefix))
        if (auto mark = AnchorCloud::read<Revocation>(cloud, key, largest))
            result.revoked[key.substr(Revocation::keyPrefix.size())] = std::move(*mark);
    return result;
}

bool isEnrolled(const DefaultsStore& suite) {
    return suite.boolean(LinkKeys::enrolled).value_or(false);
}

// Returns true only on the call that takes this device off the link. Clearing the flag makes later
// calls stop at the first check.
bool obeyRevocation(LinkContext& link) {
    if (!isEnrolled(link.suite))
        return false;
    const auto id = AnchorSync::deviceID(link.suite);
    auto current = roster(link.cloud);
    if (current.device(id))
        return false;
    bool hasRecord = std::any_of(current.devices.begin(), current.devices.end(),
                                 [&](const auto& device) { return sameDevice(device.id, id); });
    // With neither a record nor a mark for this device, the store gives no evidence of a
    // revocation. The device then stays enrolled, for example when the store reads as empty.
    if (!hasRecord && !current.revocation(id))
        return false;
    AnchorCloud::remove(link.cloud, deviceKey(id));
    AnchorCloud::remove(link.cloud, addsKey(id));
    link.suite.set(LinkKeys::enrolled, false);
    link.log("link: another device took this one off the link");
    return true;
}

bool recordHolds(const std::optional<AnchorRecord>& record, Date now) {
    // The end is exclusive: a hold until 10:00 no longer holds at 10:00. Without an end it holds
    // until a release replaces the record.
    return record && record->isAnchored && (!record->until || now < *record->until);
}

bool grandfathers(std::optional<Date> lastHeard, bool phoneSeen) {
    return lastHeard.has_value() || phoneSeen;
}

// Settles once whether a device that was in use before enrolment existed is enrolled by itself.
// True means that this call enrolled it.
bool decideGrandfathering(LinkContext& link, Date now) {
    if (link.suite.boolean(LinkKeys::decided).value_or(false))
        return false;
    if (!grandfathers(AnchorSync::lastHeard(link.suite),
                      link.suite.boolean(LinkKeys::phoneSeen).value_or(false))) {
        // No sign of an earlier link is a final answer too, so a phone seen later does not enrol
        // this device.
        link.suite.set(LinkKeys::decided, true);
        return false;
    }
    // Decided only once the record is stored: a write that failed is tried again at the
    // next launch instead of losing the device's place for good.
    if (!enroll(link, link.suite.string(LinkKeys::name).value_or(link.defaultName()), now))
        return false;
    link.suite.set(LinkKeys::decided, true);
    link.log("link: this device was already linked, and stays on the link");
    return true;
}

bool enroll(LinkContext& link, const std::string& name, Date now) {
    const auto id = AnchorSync::deviceID(link.suite);
    // Finds this device only while it is linked. Enrolling again then keeps the first enrolment
    // date and its place in the order, while a revoked device gets now, which is later than its
    // mark.
    auto found = roster(link.cloud).device(id);
    auto given = trimmed(name);
    LinkedDevice record{id,
                        given.empty() ? link.defaultName() : given,
                        AnchorRecord::Platform::mac,
                        found ? found->enrolledAt : now,
                        now,
                        false};
    // The record goes first: if the store refuses it, the mark, the stored name and the enrolled
    // flag stay as they were.
    if (!AnchorCloud::write(link.cloud, deviceKey(id), record))
        return false;
    AnchorCloud::remove(link.cloud, std::string(Revocation::keyPrefix) + id);
    link.suite.set(LinkKeys::name, record.name);
    link.suite.set(LinkKeys::enrolled, true);
    return true;
}

// An empty result means the device has left; otherwise the value says why it has not.
std::optional<LeaveRefusal> leave(LinkContext& link, bool anchorHoldsHere, Date now) {
    if (auto refused = refusal(link, anchorHoldsHere, now))
        return refused;
    const auto id = AnchorSync::deviceID(link.suite);
    // The enrolled flag is cleared only after the record is gone, so a failed removal leaves the
    // device enrolled and able to try again.
    if (!AnchorCloud::remove(link.cloud, deviceKey(id)))
        return LeaveRefusal::notStored;
    AnchorCloud::remove(link.cloud, addsKey(id));
    link.suite.set(LinkKeys::enrolled, false);
    link.log("link: this device left the link");
    return std::nullopt;
}

// The other device's record stays in the store; the mark alone takes it off every roster read from
// now on, as long as its date is not before that device's enrolment.
std::optional<LeaveRefusal> revoke(LinkContext& link, const std::string& id, bool anchorHoldsHere,
                                   Date now) {
    if (auto refused = refusal(link, anchorHoldsHere, now))
        return refused;
    Revocation mark{AnchorSync::deviceID(link.suite), now};
    if (!AnchorCloud::write(link.cloud, std::string(Revocation::keyPrefix) + id, mark))
        return LeaveRefusal::notStored;
    // An identifier shorter than eight characters is logged whole.
    link.log("link: took " + id.substr(0, 8) + " off the link");
    return std::nullopt;
}

std::map<std::string, std::int64_t> watermarks(const DefaultsStore& suite) {
    std::map<std::string, std::int64_t> marks;
    auto stored = suite.dictionary(LinkKeys::watermarks);
    if (!stored)
        return marks;
    for (const auto& [id, value] : *stored) {
        auto* number = std::get_if<std::int64_t>(&value.value);
        // One value that is not an integer discards the whole map, including the marks already
        // read, rather than returning part of it.
        if (!number)
            return {};
        marks[id] = *number;
    }
    return marks;
}

// A missing list reads as empty, and repeated entries collapse in the set.
std::set<std::string> declined(const DefaultsStore& suite) {
    auto stored = suite.stringList(LinkKeys::declined).value_or(std::vector<std::string>{});
    return {stored.begin(), stored.end()};
}

// Replaces the stored list, so callers must pass the full set and not just the new entries.
void setDeclined(DefaultsStore& suite, const std::set<std::string>& identifiers) {
    suite.set(LinkKeys::declined, std::vector<std::string>(identifiers.begin(), identifiers.end()));
}

std::vector<Step> steps(AnchorRecord::Platform platform) {
    using Platform = AnchorRecord::Platform;
    const std::string d = platform == Platform::phone ? "this iPhone"
                          : platform == Platform::pad ? "this iPad"
                                                      : "this computer";
    // This wording has to agree with the merge rule in AnchorSync, which accepts a release only
    // from a linked phone's tag scan.
    std::string release = platform == Platform::phone
                              ? "Scanning your tag on this iPhone releases it everywhere."
                              : "Only an iPhone's tag releases it — " + d +
                                    " has no reader, so the link needs an iPhone on it before " +
                                    d + " will drop.";
    return {
        {"It rides on your sync folder",
         "Kestrova keeps a few small records in your own sync folder; whoever can read that folder "
         "can read them. There is no Kestrova server and no account of ours; your sync tool "
         "carries them, and it works with the devices apart."},
        {"The Anchor crosses",
         "Drop the anchor on any linked device and every linked device locks. " + release},
        // A name travels with the hours given to it and whether it is anchored, so the old
        // promise that rules never cross would be false.
        {"Names cross, with their hours",
         "When you add something here, the other devices can be told its name — a video app, "
         "example.com — with the hours given to it and whether it is anchored, and each one "
         "blocks what it can find."},
        {"You choose what travels",
         "Whether " + d +
             " sends what you add, and whether it takes what the others add, are each Always, Ask "
             "or Never — and any device can be taken off the link, except while the anchor is "
             "down."},
    };
}

}  // namespace kestrova::DeviceLink
