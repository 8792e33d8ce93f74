/*
 * Passes additions between linked devices through one ring per device in the cloud store. To send,
 * publish reads this device's ring, merges the record in with appended and writes the ring back.
 * To receive, pending gathers the other rings and unseen filters them against the roster, the
 * watermarks and the declined identifiers. A later markSeen raises the stored watermark, so the
 * next pending leaves that record out. The remaining helpers bring identifiers and titles into one
 * form, so that separate devices arrive at equal values.
 */
#include "core/link/SharedAdditions.h"

#include <algorithm>
#include <unordered_set>

#include "foundation/Unicode.h"
#include "core/link/AnchorCloud.h"
#include "core/link/AnchorSync.h"
#include "core/link/CloudForms.h"
#include "core/store/DiagnosticLog.h"

namespace kestrova::SharedAdditions {
namespace {

using CloudForms::sameDevice;

// The starting value is a parameter so that anchorID can draw two hashes from one key. Bytes are
// read as unsigned, since a signed char would be sign-extended before the XOR and change the
// result for non-ASCII text. The multiplication is meant to wrap modulo 2^64.
std::uint64_t fnv1a(std::string_view bytes, std::uint64_t hash) {
    for (unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

bool isLinked(const std::vector<LinkedDevice>& linked, const std::string& device) {
    return std::any_of(linked.begin(), linked.end(),
                       [&](const auto& d) { return sameDevice(d.id, device); });
}

std::string publishedLine(const SharedAddition& addition) {
    return DiagnosticLog::cleaned(addition.title) + " (" + addition.half.rawValue() +
           ", sequence " + std::to_string(addition.sequence) + ")";
}

}  // namespace

std::string ringKey(std::string_view device) {
    return std::string(LinkKeys::addsPrefix) + std::string(device);
}

bool publish(LinkContext& link, const SharedAddition& addition, Date now) {
    const auto key = ringKey(AnchorSync::deviceID(link.suite));
    // When the read yields nothing the ring starts out empty, and the write below replaces
    // whatever the key held.
    auto ring =
        AnchorCloud::read<SharedAdditionRing>(link.cloud, key).value_or(SharedAdditionRing{});
    ring.records = appended(std::move(ring.records), addition);
    if (!AnchorCloud::write(link.cloud, key, ring)) {
        link.log("link: could not publish " + publishedLine(addition));
        return false;
    }
    // Comes after the ring is stored, so a failed write leaves the link record untouched.
    if (DeviceLink::isEnrolled(link.suite))
        DeviceLink::enroll(link, link.suite.string(LinkKeys::name).value_or(link.defaultName()),
                           now);
    link.log("link: published " + publishedLine(addition));
    return true;
}

std::vector<SharedAddition> appended(std::vector<SharedAddition> ring,
                                     const SharedAddition& addition) {
    // Removing the same id first turns a repeated publish into a replacement instead of a
    // duplicate.
    std::erase_if(ring, [&](const auto& record) { return record.id == addition.id; });
    ring.push_back(addition);
    // The sort must precede the trim, which cuts from the front: with sequences 1 to 20 held,
    // adding 21 drops 1. A record older than everything in a full ring is itself the one dropped.
    std::stable_sort(ring.begin(), ring.end(),
                     [](const auto& a, const auto& b) { return a.sequence < b.sequence; });
    if (ring.size() > ringCapacity)
        ring.erase(ring.begin(), ring.end() - std::ptrdiff_t(ringCapacity));
    return ring;
}

Rings rings(LinkContext& link) {
    const auto own = AnchorSync::deviceID(link.suite);
    Rings found;
    for (const auto& key : link.cloud.keys(LinkKeys::addsPrefix)) {
        auto device = key.substr(LinkKeys::addsPrefix.size());
        if (sameDevice(device, own))
            continue;
        if (auto ring = AnchorCloud::read<SharedAdditionRing>(link.cloud, key))
            found[device] = std::move(ring->records);
    }
    return found;
}

std::vector<SharedAddition> unseen(const Rings& rings,
                                   const std::map<std::string, std::int64_t>& watermarks,
                                   const std::set<std::string>& declined,
                                   const std::string& thisDevice,
                                   const DeviceLink::Roster& roster) {
    const auto linked = roster.linked();
    std::vector<SharedAddition> gathered;
    for (const auto& [device, ring] : rings) {
        if (sameDevice(device, thisDevice) || !isLinked(linked, device))
            continue;
        // The lookup is by exact key. A device without a mark counts as seen up to 0, so its first
        // record needs a sequence of at least 1.
        auto mark = watermarks.find(device);
        const std::int64_t seen = mark == watermarks.end() ? 0 : mark->second;
        for (const auto& record : ring) {
            // A ring speaks only for its own device: a record naming another one could
            // raise that device's watermark and hide what it sends.
            if (!sameDevice(record.origin, device) || record.sequence <= seen ||
                declined.contains(record.id.text()))
                continue;
            gathered.push_back(record);
            // markSeen files its mark under origin, while the lookup above uses the ring's
            // identifier. Copying that identifier in keeps the two equal even where sameDevice
            // accepted another spelling.
            gathered.back().origin = device;
        }
    }
    // Equal times keep the order of gathering: by device identifier, then by place in the ring.
    std::stable_sort(gathered.begin(), gathered.end(),
                     [](const auto& a, const auto& b) { return a.addedAt < b.addedAt; });
    return gathered;
}

std::vector<SharedAddition> pending(LinkContext& link) {
    if (!DeviceLink::isEnrolled(link.suite))
        return {};
    return unseen(rings(link), DeviceLink::watermarks(link.suite), DeviceLink::declined(link.suite),
                  AnchorSync::deviceID(link.suite), DeviceLink::roster(link.cloud));
}

// Expects a record as unseen returned it, because origin is the key. From a mark of 7, sequence 5
// leaves 7 and sequence 9 gives 9, which also hides any lower sequence from that device.
void markSeen(DefaultsStore& suite, const SharedAddition& addition) {
    auto marks = DeviceLink::watermarks(suite);
    auto& mark = marks[addition.origin];
    mark = std::max(mark, addition.sequence);
    DefaultsDictionary stored;
    for (const auto& [device, sequence] : marks)
        stored[device] = sequence;
    suite.set(LinkKeys::watermarks, stored);
}

std::vector<std::string> unique(const std::vector<std::string>& strings) {
    std::unordered_set<std::string> met;
    std::vector<std::string> kept;
    for (const auto& text : strings)
        if (met.insert(text).second)
            kept.push_back(text);
    return kept;
}

std::string applicationID(std::string_view bundleID) {
    // Lower-casing first lets the prefix match in any case: "MacCatalyst.com.Example.App" becomes
    // "com.example.app".
    std::string id = Unicode::lowercased(bundleID);
    constexpr std::string_view catalyst = "maccatalyst.";
    if (id.starts_with(catalyst))
        id.erase(0, catalyst.size());
    return id;
}

std::string titleKey(std::string_view title) {
    return Unicode::lowercased(Unicode::trimmed(title));
}

std::string deviceName(AnchorRecord::Platform platform) {
    switch (platform) {
        case AnchorRecord::Platform::phone:
            return "iPhone";
        case AnchorRecord::Platform::pad:
            return "iPad";
        case AnchorRecord::Platform::mac:
            return "Mac";
    }
    return "Mac";
}

std::string deviceKind(AnchorRecord::Platform platform) {
    return platform == AnchorRecord::Platform::mac ? "computer" : deviceName(platform);
}

// Two hashes of the same title key, from different starting values, fill the 16 bytes. Changing
// either value, the hash or titleKey would give existing titles new identifiers and make devices
// disagree.
Uuid anchorID(std::string_view title) {
    const auto key = titleKey(title);
    const auto first = octets(fnv1a(key, 0xcbf29ce484222325ULL));
    const auto second = octets(fnv1a(key, 0x9e3779b97f4a7c15ULL));
    Uuid::Bytes bytes{};
    std::copy(first.begin(), first.end(), bytes.begin());
    std::copy(second.begin(), second.end(), bytes.begin() + 8);
    // Sets the UUID version to 4 and the standard variant: 0xAB in byte 6 becomes 0x4B, and 0xFF
    // in byte 8 becomes 0xBF.
    bytes[6] = std::uint8_t(0x40 | (bytes[6] & 0x0f));
    bytes[8] = std::uint8_t(0x80 | (bytes[8] & 0x3f));
    return Uuid(bytes);
}

std::array<std::uint8_t, 8> octets(std::uint64_t value) {
    std::array<std::uint8_t, 8> bytes{};
    // The shifts run from 56 down to 0, so the result does not depend on the machine's byte order.
    for (std::size_t i = 0; i < 8; ++i)
        bytes[i] = std::uint8_t(value >> (8 * (7 - i)));
    return bytes;
}

}  // namespace kestrova::SharedAdditions
