// The 200 targets of 4 windows each the pass benchmarks measure: half applications and
// half websites, every fifth with a second website, one on the Anchor.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/model/SharedState.h"

namespace kestrova::bench {

inline Uuid idOf(int n) {
    Uuid::Bytes bytes{};
    bytes[14] = std::uint8_t(n >> 8);
    bytes[15] = std::uint8_t(n);
    return Uuid(bytes);
}

inline std::string appId(int n) {
    return "org.example.app" + std::to_string(n);
}

// Target n's four windows: mornings and evenings on workdays, a lunch hour every day
// and a late one on one weekday, shifted by up to two hours from target to target.
inline std::vector<TimeWindow> fourWindows(int n) {
    const std::int64_t shift = (n * 7) % 120;
    return {
        {6 * 60 + shift, 8 * 60 + shift, Weekdays::workdays},
        {12 * 60 + shift, 13 * 60 + shift, Weekdays::everyDay},
        {18 * 60 + shift, 20 * 60 + shift, Weekdays::workdays},
        {22 * 60, 24 * 60, Weekdays(std::uint8_t(1U << (n % 7)))},
    };
}

inline SharedState twoHundredTargets() {
    SharedState state;
    for (int n = 0; n < 200; ++n) {
        Target target;
        target.id = idOf(n);
        target.kind = n % 2 ? TargetKind::host("site" + std::to_string(n) + ".example")
                            : TargetKind::macApp(appId(n));
        if (n % 5 == 0)
            target.also = std::vector{TargetKind::host("also" + std::to_string(n) + ".example")};
        target.nickname = "Target " + std::to_string(n);
        target.systemName = "Example " + std::to_string(n);
        Rule rule;
        rule.windows = fourWindows(n);
        rule.dailyBudgetMinutes = 600 + n;
        target.rule = rule;
        state.config.targets.push_back(std::move(target));
    }
    state.config.anchor.kinds = {TargetKind::macApp(appId(0))};
    return state;
}

}  // namespace kestrova::bench
