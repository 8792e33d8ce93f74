#pragma once

namespace kestrova::app {

// The exit status of a quit the quit guard allowed, and of nothing else: the
// watchdog's systemd unit names it in RestartPreventExitStatus=, so this one ending
// is not undone while every other (a kill, a crash, an error) is restarted.
inline constexpr int permittedQuitExitStatus = 42;

}  // namespace kestrova::app
