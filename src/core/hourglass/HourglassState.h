#pragma once

#include <optional>

#include "foundation/Date.h"

namespace kestrova {

class Calendar;
class TargetStatus;
struct RuntimeState;
struct Target;
namespace Policy {
struct Summary;
}

// What the hourglass figure shows for one target or for the whole
// configuration. Consumers compare states by value, so every built state uses
// exactly the values below.
struct HourglassState {
    // Colour family of the glass. Nothing here builds `ink`: the tray icon sets
    // it on a copy for a light panel.
    enum class Glass { cream, amber, dim, grey, pending, ink };
    // Colour of sand or pile.
    enum class Tone { sand, amber, ember, grey };
    enum class Pulse { none, slow, fast, breathe };
    // The palette colours a glow can take.
    enum class Glow { ember, amber, moss };

    double sandLevel = 0;   // fill of the upper bulb, 1 = full
    double moundLevel = 0;  // height of the pile, 1 = full pile
    bool isRunning = false;
    bool isFrozen = false;
    Glass glass = Glass::cream;
    Tone sand = Tone::sand;
    Tone mound = Tone::sand;
    std::optional<Glow> glow;  // absent: no glow
    double glowStrength = 1;
    Pulse pulse = Pulse::none;
    bool dropsGrain = false;  // a lone grain drops though the sand does not run
    bool showsAnchor = false;

    friend bool operator==(const HourglassState&, const HourglassState&) = default;

    // The figure of one target from its status at the trusted `now`.
    static HourglassState of(const Target& target, const TargetStatus& status,
                             const RuntimeState& runtime, Date now, const Calendar& calendar);
    // The figure of the whole configuration.
    static HourglassState of(const Policy::Summary& summary, Date now, const Calendar& calendar);

    static const HourglassState& doneForToday();
    static const HourglassState& usedUp();
    static const HourglassState& anchored();

    // The states the derivations build from computed values.
    static HourglassState running(double share, bool warnedToday);
    static HourglassState waiting(bool dropsGrain);
    static HourglassState unset();
    static HourglassState blocked();

    // Share of the span start ... end still to run at `now`, in 0 ... 1 (any
    // consistent unit of time).
    static double runningShare(double start, double end, double now);
};

}  // namespace kestrova
