#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "foundation/Base64.h"

namespace kestrova {

class JsonReader;
using OrderedJson = nlohmann::ordered_json;

// A physical tag paired on the phone for releasing the Anchor; its identity is `id`.
struct PairedTag {
    Bytes id;
    std::string name;

    static PairedTag fromJson(const JsonReader& reader);
    OrderedJson toJson() const;

    friend bool operator==(const PairedTag&, const PairedTag&) = default;
};

}  // namespace kestrova
