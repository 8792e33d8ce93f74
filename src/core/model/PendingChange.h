#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>

#include "foundation/Date.h"
#include "foundation/Uuid.h"
#include "core/model/PendingKind.h"

namespace kestrova {

class JsonReader;
using OrderedJson = nlohmann::ordered_json;

// A loosening change waiting out its delay; due once the trusted now reaches effectiveAt.
struct PendingChange {
    Uuid id;
    PendingKind kind;
    Date createdAt;
    Date effectiveAt;

    std::optional<Uuid> targetID() const { return kind.targetID(); }

    static PendingChange fromJson(const JsonReader& reader);
    OrderedJson toJson() const;

    friend bool operator==(const PendingChange&, const PendingChange&) = default;
};

}  // namespace kestrova
