#pragma once

#include <string>

namespace kestrova::app {

// A copy of Kestrova that cannot see the session's processes blocks nothing, so it must
// not run looking healthy. It says why in a window, the tray, a notification and the
// activity log, asks the watchdog for the session's own copy, and ends (status 3) once
// that copy answers or the window is closed. It never takes the single-instance lock.
// Needs the QApplication; returns the exit status.
int refuseBlindStart(const std::string& why);

// The one-line title said wherever this copy or a running one goes blind.
inline constexpr const char* blindTitle = "Kestrova cannot see your applications from here";

}  // namespace kestrova::app
