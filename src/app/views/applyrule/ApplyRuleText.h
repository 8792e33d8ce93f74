#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Uuid.h"
#include "core/model/Config.h"
#include "core/model/Rule.h"
#include "core/model/Target.h"

namespace kestrova::app {

// The apply-rule sheet's words and preview. The preview sorts each chosen target the
// way the model will when the rule is applied.
namespace ApplyRuleText {

inline constexpr std::string_view title = "Apply windows to";
inline constexpr int width = 520;
inline constexpr int height = 520;
inline constexpr std::string_view explanation =
    "Gives each one these windows, days and daily budget, and saves them here too.";

enum class Change { unchanged, tighter, looser };

// Unchanged when the target's rule is equivalent; tighter when the model would apply the
// rule at once (a target without a rule always); looser otherwise.
Change classify(const Rule& rule, const Target& target);

struct Preview {
    std::int64_t tighter = 0;
    std::int64_t looser = 0;
    std::int64_t unchanged = 0;
    // The longest wait among the looser targets, each by its own tier; none when none.
    std::optional<std::int64_t> looserDelayHours;

    friend bool operator==(const Preview&, const Preview&) = default;
};

Preview preview(const Rule& rule, const std::vector<Target>& chosen, const Config& config);

// "Tighter for 2, applied now · Looser for 1, after 2 days · 1 unchanged", or the
// explanation while nothing is chosen.
std::string summary(const Rule& rule, const std::vector<Target>& chosen, const Config& config);
// "Apply", "Apply to 1 app", "Apply to 3 sites", "Apply to 2 apps and sites".
std::string buttonTitle(const std::vector<Target>& chosen);
// "Select none" when every candidate is ticked (none of none too), else "Select all".
std::string toggleTitle(std::size_t ticked, std::size_t candidates);
// The candidates ticked, in the candidates' order.
std::vector<Target> chosen(const std::vector<Target>& candidates, const std::set<Uuid>& ticked);
std::vector<Uuid> ids(const std::vector<Target>& targets);

}  // namespace ApplyRuleText

}  // namespace kestrova::app
