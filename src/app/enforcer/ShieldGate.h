#pragma once

#include <map>
#include <optional>

#include "foundation/Date.h"
#include "foundation/Uuid.h"

namespace kestrova::app {

// When the shield card was last shown for each target. Quitting and refused
// connections share it, so one target shows at most one card every 8 s.
class ShieldGate {
public:
    static constexpr double interval = 8;

    // True, and the moment recorded, when more than 8 s passed since the last card.
    bool admit(const Uuid& target, Date now);
    std::optional<Date> last(const Uuid& target) const;

private:
    std::map<Uuid, Date> lastShield_;  // entries are never removed
};

}  // namespace kestrova::app
