#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Date.h"
#include "foundation/Uuid.h"
#include "core/link/AnchorRecord.h"
#include "core/model/Half.h"
#include "core/model/Rule.h"

namespace kestrova {

class JsonReader;
using OrderedJson = nlohmann::ordered_json;

// An application or website added on one device, as it travels to the others. The
// phone reads and writes the same form.
struct SharedAddition {
    Uuid id;
    std::int64_t sequence = 0;  // the sender's send counter; 0 is never delivered
    std::string title;
    bool isApp = false;
    std::vector<std::string> bundleIDs;
    std::vector<std::string> hosts;
    std::optional<Rule> rule;
    Half half = Half::rules;
    std::string origin;  // the writing device's identifier
    AnchorRecord::Platform platform = AnchorRecord::Platform::mac;
    Date addedAt;

    // Strict: every member but `rule` is required.
    static SharedAddition fromJson(const JsonReader& reader);
    OrderedJson toJson() const;
    friend bool operator==(const SharedAddition&, const SharedAddition&) = default;
};

// One device's recent additions as stored: one unreadable record spoils the lot.
struct SharedAdditionRing {
    std::vector<SharedAddition> records;

    static SharedAdditionRing fromJson(const JsonReader& reader);
    OrderedJson toJson() const;
};

}  // namespace kestrova
