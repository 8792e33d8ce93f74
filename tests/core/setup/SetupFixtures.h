#pragma once

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/Calendar.h"
#include "foundation/Date.h"
#include "foundation/Uuid.h"
#include "core/model/Rule.h"
#include "core/model/SharedState.h"
#include "core/model/Target.h"
#include "core/model/TimeWindow.h"
#include "core/setup/ConfigImport.h"

namespace kestrova::setuptest {

inline std::string fixture(const std::string& name) {
    std::ifstream file(std::string(KESTROVA_TEST_DATA_DIR) + "/setup/fixtures/" + name,
                       std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline Uuid uuid(int n) {
    Uuid::Bytes bytes{};
    bytes[15] = std::uint8_t(n);
    return Uuid(bytes);
}

// A window every day from `start` to `end` minutes, with a daily budget.
inline Rule rule(std::int64_t start, std::int64_t end, std::int64_t budget = 1440) {
    Rule made;
    made.windows = {TimeWindow{start, end, Weekdays::everyDay}};
    made.dailyBudgetMinutes = budget;
    return made;
}

inline Target app(int n, std::string bundleID, std::optional<Rule> rule = std::nullopt,
                  std::optional<Utility> tier = std::nullopt) {
    Target target;
    target.id = uuid(n);
    target.kind = TargetKind::macApp(std::move(bundleID));
    target.rule = std::move(rule);
    target.utilityLevel = tier;
    return target;
}

inline Target site(int n, std::string host, std::optional<Rule> rule = std::nullopt,
                   std::optional<Utility> tier = std::nullopt) {
    Target target = app(n, "", std::move(rule), tier);
    target.kind = TargetKind::host(std::move(host));
    return target;
}

inline ExportedTarget entry(ExportedTarget::Kind kind, std::string identifier) {
    ExportedTarget made;
    made.kind = kind;
    made.identifier = std::move(identifier);
    return made;
}

inline ConfigExport file(std::vector<ExportedTarget> targets, std::int64_t delay = 24) {
    ConfigExport made;
    made.exportedAt = Date::fromSeconds(1'797'000'000);
    made.loosenDelayHours = delay;
    made.targets = std::move(targets);
    return made;
}

inline Calendar newYork() {
    return Calendar("America/New_York", "en_US");
}

// 2026-12-14 10:00 in New York.
inline const Date morning = Date::fromSeconds(1'797'260'400);

constexpr double hour = 3600;

}  // namespace kestrova::setuptest
