#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/model/AppUtility.h"
#include "core/model/Target.h"
#include "core/model/TimeWindow.h"
#include "core/model/Utility.h"

namespace kestrova {
class Calendar;
}

namespace kestrova::RuleSuggestion {

// A proposed first rule: a daily budget, and a window or none.
struct Draft {
    std::int64_t budgetMinutes = 0;
    std::optional<TimeWindow> window;

    friend bool operator==(const Draft&, const Draft&) = default;
};

// A proposal that replaces the tier's default for one service, at one tier only.
struct Exception {
    Utility utility = Utility::useful;
    Draft draft;

    friend bool operator==(const Exception&, const Exception&) = default;
};

const AppUtility::KeyedTable<Exception>& names();
const AppUtility::KeyedTable<Exception>& bundleIDs();
const AppUtility::OrderedTable<Exception>& hosts();

// The built-in exception's proposal for the target, when it is for `tier`.
std::optional<Draft> exception(const Target& target, Utility tier);

// The proposed first rule; `chosen` is the tier picked in the editor, or none to use
// the built-in advice.
std::optional<Draft> suggestion(const Target& target, std::optional<Utility> chosen);

// "Kestrova would start it at 1 hour a day, 9 AM to 10 PM". `counted`: the target's
// usage counts against a budget.
std::string offer(const Draft& draft, bool counted, const Calendar& calendar);

}  // namespace kestrova::RuleSuggestion
