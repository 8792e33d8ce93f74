#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Date.h"
#include "foundation/Uuid.h"
#include "core/model/Rule.h"
#include "core/model/RuleUndo.h"
#include "core/model/TargetKind.h"
#include "core/model/Utility.h"

namespace kestrova {

class JsonReader;
using OrderedJson = nlohmann::ordered_json;

// One managed application or website. Its kinds are `kind` followed by `also`.
struct Target {
    Uuid id;
    TargetKind kind;
    std::optional<std::vector<TargetKind>> also;
    std::string nickname;      // empty when there is none
    std::optional<Rule> rule;  // none: unconfigured
    Date addedAt;
    std::optional<std::string> systemName;
    std::optional<RuleUndo> undo;
    std::optional<Utility> utilityLevel;  // none counts as useful

    std::vector<TargetKind> kinds() const;
    // The nickname, else the system's name, else the application identifier or host.
    std::string displayName() const;
    // The host texts among the kinds, in order.
    std::vector<std::string> hosts() const;
    bool coversApp() const;
    bool isCounted() const { return coversApp(); }

    static Target fromJson(const JsonReader& reader);
    OrderedJson toJson() const;

    friend bool operator==(const Target&, const Target&) = default;
};

}  // namespace kestrova
