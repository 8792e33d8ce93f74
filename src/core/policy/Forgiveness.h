#pragma once

#include <optional>

#include "foundation/Date.h"
#include "core/model/Config.h"

namespace kestrova::Forgiveness {

// How long a target keeps the rule it had before a change, in seconds.
inline constexpr double undoLifetime = 900;

// Ends the starting period once its end has come and drops undo records at least
// `undoLifetime` old; true when it changed anything.
bool expire(Config& config, Date now);
// Whether expire would change anything at `now`.
bool expires(const Config& config, Date now);
// The first moment expires turns true; none while nothing is set to expire.
std::optional<Date> nextExpiry(const Config& config);

}  // namespace kestrova::Forgiveness
