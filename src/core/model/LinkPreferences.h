#pragma once

#include <nlohmann/json_fwd.hpp>

#include "core/model/LinkChoice.h"

namespace kestrova {

class JsonReader;
using OrderedJson = nlohmann::ordered_json;

// Whether companion websites are offered, and whether additions travel to and from
// the user's other devices.
struct LinkPreferences {
    LinkChoice companionSite = LinkChoice::always;
    LinkChoice sendAdditions = LinkChoice::ask;
    LinkChoice acceptAdditions = LinkChoice::ask;

    // All three members are required.
    static LinkPreferences fromJson(const JsonReader& reader);
    OrderedJson toJson() const;

    friend bool operator==(const LinkPreferences&, const LinkPreferences&) = default;
};

}  // namespace kestrova
