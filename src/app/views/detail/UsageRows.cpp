/*
 * Lays a usage history out as display strings and bar sizes: totals per target, a strip of days,
 * an overall total and a footnote, with nothing returned when there are no totals.
 */
#include "app/views/detail/UsageRows.h"

#include <algorithm>

#include "core/policy/TimeFormat.h"

namespace kestrova::app::UsageRows {

std::optional<Content> content(const UsageHistory& history, const std::vector<Uuid>& order,
                               const Config& config, Date now, const Calendar& calendar) {
    const std::vector<UsageHistory::Total> totals = history.totals(order);
    if (totals.empty()) {
        return std::nullopt;
    }
    Content shown;
    shown.title = "What this computer counted";
    shown.bars = history.bars(now, calendar);
    for (const UsageHistory::Total& total : totals) {
        // Null for an identifier missing from the configuration; its minutes and fraction are
        // still shown.
        const Target* target = config.target(total.targetID);
        shown.rows.push_back({total.targetID,
                              target ? target->displayName() : std::string("Something removed"),
                              target ? std::optional<TargetKind>(target->kind) : std::nullopt,
                              TimeFormat::budget(total.minutes), total.fraction});
    }
    shown.total = TimeFormat::budget(history.totalMinutes());
    shown.footnote = history.rangeLine(now, calendar) +
                     " Time in front of an app or a site, with the computer awake \u2014 not time "
                     "held shut, which is the record above.";
    return shown;
}

std::vector<Uuid> order(const Config& config) {
    std::vector<Uuid> ids;
    ids.reserve(config.targets.size());
    for (const Target& target : config.targets) {
        ids.push_back(target.id);
    }
    return ids;
}

double shareWidth(double track, double fraction) {
    // With a track of 100 and a fraction of 0.005 the product is 0.5, so the bar is 2 wide. A zero
    // fraction gives 2 as well.
    return std::max(shareBarMinimum, track * fraction);
}

double dayFill(double height, const UsageHistory::DayBar& bar) {
    const double fill = height * bar.fraction;
    // At height 26 and fraction 0.05 a day with a minute would fill 1.3 and is raised to 2, while
    // a day under one minute keeps its product.
    return bar.minutes >= 1 ? std::max(dayFillMinimum, fill) : fill;
}

}  // namespace kestrova::app::UsageRows
