/*
 * Builds Target values for tests in single expressions: app and site create one, while withAlso
 * and withTier take a target by value and return the altered copy, so calls can be nested.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/model/Target.h"

namespace kestrova::fixtures {

inline Target app(const std::string& bundleID, const std::string& nickname = "",
                  std::optional<std::string> systemName = std::nullopt) {
    Target target;
    // Two calls with equal arguments still give different ids, so keep the returned target if its
    // id is needed later.
    target.id = Uuid::random();
    target.kind = TargetKind::macApp(bundleID);
    target.nickname = nickname;
    target.systemName = std::move(systemName);
    return target;
}

inline Target site(const std::string& host, const std::string& nickname = "") {
    Target target;
    target.id = Uuid::random();
    target.kind = TargetKind::host(host);
    target.nickname = nickname;
    return target;
}

inline Target withAlso(Target target, std::vector<TargetKind> also) {
    target.also = std::move(also);
    return target;
}

inline Target withTier(Target target, std::optional<Utility> tier) {
    target.utilityLevel = tier;
    return target;
}

}  // namespace kestrova::fixtures
