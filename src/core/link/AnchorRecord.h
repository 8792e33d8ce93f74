/*
 * Defines the record through which devices share the anchor's state: a sequence for ordering, the
 * hold with its end, and who wrote it. It is an aggregate that publish fills by position, so
 * reordering the fields would change what that code stores.
 */
#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Date.h"

namespace kestrova {

class JsonReader;
using OrderedJson = nlohmann::ordered_json;

// The Anchor's record in the cloud store, read and written by the phone too.
struct AnchorRecord {
    // The numbers index the name tables used for JSON, so the order must match them.
    enum class Platform : std::uint8_t { phone, pad, mac };
    enum class Origin : std::uint8_t { drop, tagScan, lift };
    static constexpr std::array<Platform, 3> allPlatforms{Platform::phone, Platform::pad,
                                                          Platform::mac};
    static constexpr std::array<Origin, 3> allOrigins{Origin::drop, Origin::tagScan, Origin::lift};
    static constexpr std::string_view key = "kestrova.anchor.v1";

    // A merge takes in a record only when this is greater than the local sequence.
    std::int64_t sequence = 0;
    bool isAnchored = false;
    std::optional<Date> anchoredAt;
    // Unset means the hold has no end time.
    std::optional<Date> until;
    // The writer's device identifier; compare it with CloudForms::sameDevice.
    std::string writer;
    Platform platform = Platform::mac;
    Origin origin = Origin::drop;
    Date writtenAt;

    static std::string rawValue(Platform platform);
    static std::string rawValue(Origin origin);
    static std::optional<Platform> platformFromRawValue(std::string_view raw);
    static std::optional<Origin> originFromRawValue(std::string_view raw);
    static Platform readPlatform(const JsonReader& reader);

    // Strict: every required member, the three platforms and origins only.
    static AnchorRecord fromJson(const JsonReader& reader);
    OrderedJson toJson() const;
    friend bool operator==(const AnchorRecord&, const AnchorRecord&) = default;
};

}  // namespace kestrova
