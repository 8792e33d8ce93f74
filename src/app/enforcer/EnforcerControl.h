#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "foundation/Date.h"
#include "foundation/Uuid.h"
#include "core/model/SharedState.h"
#include "core/policy/Decision.h"
#include "core/policy/UsageHistory.h"

namespace kestrova::app {

// What the application model asks of the enforcement engine, so the model can be
// driven against a recording one.
class EnforcerControl {
public:
    using ChangeHandler = std::function<void()>;
    using DayRolloverHandler = std::function<void(const SharedState&)>;

    virtual ~EnforcerControl() = default;

    // Starts the passes; a second call does nothing.
    virtual void start() = 0;
    // The immediate pass after a change, at `now` or, without one, the trusted now.
    virtual Decision reconcile(std::optional<Date> now, const std::string& reason) = 0;
    // Called after a pass that saved a change, and after every reconcile.
    virtual void setOnChange(ChangeHandler handler) = 0;
    // Called with the state when a pass finds a new day.
    virtual void setOnDayRollover(DayRolloverHandler handler) = 0;

    // What the screens show of the counted usage; an engine that counts nothing has none.
    // Whole seconds the target has been used today.
    virtual std::int64_t usedSeconds(const Uuid& /*target*/) const { return 0; }
    // The kept days with today's count folded in.
    virtual UsageHistory measured() const { return {}; }
};

}  // namespace kestrova::app
