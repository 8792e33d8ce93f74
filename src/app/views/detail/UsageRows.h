#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Date.h"
#include "foundation/Uuid.h"
#include "core/model/Config.h"
#include "core/model/TargetKind.h"
#include "core/policy/UsageHistory.h"

namespace kestrova {
class Calendar;
}

namespace kestrova::app {

// The usage card at the foot of the Rules list, laid out from the enforcer's measured
// history: the counting and the totals are the history's own.
namespace UsageRows {

inline constexpr double stripHeight = 26;
inline constexpr double shareBarMinimum = 2;
inline constexpr double dayFillMinimum = 2;

struct Row {
    Uuid id;
    std::string name;
    std::optional<TargetKind> kind;  // none: no tile
    std::string minutes;
    double fraction = 0;

    friend bool operator==(const Row&, const Row&) = default;
};

struct Content {
    std::string title;
    std::vector<UsageHistory::DayBar> bars;  // fourteen, oldest first, today last
    std::vector<Row> rows;
    std::string total;  // "In all"
    std::string footnote;

    friend bool operator==(const Content&, const Content&) = default;
};

// None when no target of `order` has a whole minute. Names and kinds come from the
// configuration; an identifier it no longer holds reads "Something removed".
std::optional<Content> content(const UsageHistory& history, const std::vector<Uuid>& order,
                               const Config& config, Date now, const Calendar& calendar);
// The configuration's targets in list order.
std::vector<Uuid> order(const Config& config);

// Width of a row's share bar in a track, never under the minimum.
double shareWidth(double track, double fraction);
// Height of a day's fill: a day with a minute or more shows at least the minimum.
double dayFill(double height, const UsageHistory::DayBar& bar);

}  // namespace UsageRows

}  // namespace kestrova::app
