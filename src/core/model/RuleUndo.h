#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>

#include "foundation/Date.h"
#include "core/model/Rule.h"

namespace kestrova {

class JsonReader;
using OrderedJson = nlohmann::ordered_json;

// The rule a target had before a change, carried for a short while and then dropped.
struct RuleUndo {
    std::optional<Rule> rule;  // none: the target had no rule
    Date savedAt;

    static RuleUndo fromJson(const JsonReader& reader);
    OrderedJson toJson() const;

    friend bool operator==(const RuleUndo&, const RuleUndo&) = default;
};

}  // namespace kestrova
