#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/model/Config.h"
#include "core/model/Utility.h"

namespace kestrova {

// What the Anchor would hold that the user may miss: the most needed tier among the
// held targets, their names, and the first built-in detail found among them.
struct AnchorWarning {
    Utility utility = Utility::useful;
    std::vector<std::string> names;
    std::optional<std::string> detail;

    friend bool operator==(const AnchorWarning&, const AnchorWarning&) = default;
};

// Whether or not the Anchor is down now; hazard targets never warn.
std::optional<AnchorWarning> anchorWarning(const Config& config);

namespace UtilityText {

// "Essential", "Useful", "Idle", "Hazard".
std::string name(Utility utility);
// The same in lower case, for use inside a sentence.
std::string lowercaseName(Utility utility);
// "This", "A", "A and B", "A, B and C".
std::string list(const std::vector<std::string>& names);
// Shown where dropping the Anchor would hold the named targets; none for hazard.
std::optional<std::string> anchoring(const std::vector<std::string>& names, Utility utility,
                                     const std::optional<std::string>& detail);
// Shown before a rule blocks one target; none for idle and hazard.
std::optional<std::string> blocking(const std::string& name, Utility utility,
                                    const std::optional<std::string>& detail);

}  // namespace UtilityText

}  // namespace kestrova
