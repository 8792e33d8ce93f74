#pragma once

#include <string>

#include "foundation/Date.h"
#include "core/link/DeviceRecords.h"

namespace kestrova {

// The texts of one device's line in the roster of linked devices.
namespace DeviceRowCopy {

inline constexpr const char* thisDeviceMark = "this device";

// "iPhone", "iPad" or "Computer".
std::string platformWord(AnchorRecord::Platform platform);
// The symbol of the device's tile.
std::string symbol(AnchorRecord::Platform platform);
// How long ago the device was last heard from; a moment in the future, or one that
// cannot be measured, reads as just now.
std::string lastHeard(Date lastSeen, Date now);
// The platform, whether the device holds a key, and when it was last heard from.
std::string detail(const LinkedDevice& device, Date now);
// This device leaves the link; another is taken off it.
std::string buttonTitle(bool isThisDevice);

}  // namespace DeviceRowCopy

}  // namespace kestrova
