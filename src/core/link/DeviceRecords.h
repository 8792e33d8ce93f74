#pragma once

#include <nlohmann/json_fwd.hpp>
#include <cstddef>
#include <string>
#include <string_view>

#include "foundation/Date.h"
#include "core/link/AnchorRecord.h"

namespace kestrova {

class JsonReader;
using OrderedJson = nlohmann::ordered_json;

// One device on the link, under "kestrova.device." + its identifier.
struct LinkedDevice {
    static constexpr std::string_view keyPrefix = "kestrova.device.";
    // A roster record is a few hundred bytes; a larger value in the synced folder is
    // someone else's file, and reads as unreadable rather than being decoded.
    static constexpr std::size_t largestRecord = 64 * 1024;

    std::string id;
    std::string name;
    AnchorRecord::Platform platform = AnchorRecord::Platform::mac;
    Date enrolledAt;
    Date lastSeen;
    bool canRelease = false;

    // All six members are required.
    static LinkedDevice fromJson(const JsonReader& reader);
    OrderedJson toJson() const;
    friend bool operator==(const LinkedDevice&, const LinkedDevice&) = default;
};

// The mark that takes a device off the link, under "kestrova.revoke." + the
// revoked device's identifier.
struct Revocation {
    static constexpr std::string_view keyPrefix = "kestrova.revoke.";

    std::string by;
    Date at;

    static Revocation fromJson(const JsonReader& reader);
    OrderedJson toJson() const;
    friend bool operator==(const Revocation&, const Revocation&) = default;
};

}  // namespace kestrova
