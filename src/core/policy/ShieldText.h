#pragma once

#include <optional>
#include <string>

#include "foundation/Date.h"
#include "core/model/Rule.h"

namespace kestrova {

class Calendar;
class TargetStatus;

// The shield card's words for a blocked application or site.
namespace ShieldText {

struct Text {
    std::string title;
    std::string subtitle;

    friend bool operator==(const Text&, const Text&) = default;
};

// `status`: none when the latest decision holds none for the blocked thing. Budgets are
// read for `now`'s weekday, or the opening day's; days of an opening count from `now`.
Text text(const std::string& name, const std::optional<TargetStatus>& status,
          const std::optional<Rule>& rule, Date now, const Calendar& calendar);

}  // namespace ShieldText

}  // namespace kestrova
