#include "core/kit/DeviceRowCopy.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/link/SharedAdditions.h"

namespace kestrova::DeviceRowCopy {

namespace {

const std::string separator = " \u00b7 ";

// The whole number of `unit`s in `seconds`, fraction dropped.
std::string whole(double seconds, double unit) {
    // Far beyond any real absence, but the cast stays defined.
    const double count = std::min(std::floor(seconds / unit), 1e15);
    return std::to_string(std::int64_t(count));
}

}  // namespace

std::string platformWord(AnchorRecord::Platform platform) {
    // The log's word for the other devices is the user's too; only a computer reads otherwise.
    return platform == AnchorRecord::Platform::mac ? "Computer" : SharedAdditions::deviceName(platform);
}

std::string symbol(AnchorRecord::Platform platform) {
    switch (platform) {
        case AnchorRecord::Platform::phone:
            return "iphone";
        case AnchorRecord::Platform::pad:
            return "ipad";
        case AnchorRecord::Platform::mac:
            return "laptopcomputer";
    }
    return "laptopcomputer";
}

std::string lastHeard(Date lastSeen, Date now) {
    const double elapsed = now.secondsSince(lastSeen);
    if (!(elapsed >= 120)) {
        return "heard from just now";
    }
    if (elapsed < 3600) {
        return "heard " + whole(elapsed, 60) + " min ago";
    }
    if (elapsed < 86400) {
        return "heard " + whole(elapsed, 3600) + " h ago";
    }
    return "heard " + whole(elapsed, 86400) + " d ago";
}

std::string detail(const LinkedDevice& device, Date now) {
    std::string text = platformWord(device.platform);
    if (device.canRelease) {
        text += separator + "holds a key";
    }
    return text + separator + lastHeard(device.lastSeen, now);
}

std::string buttonTitle(bool isThisDevice) {
    return isThisDevice ? "Leave" : "Remove";
}

}  // namespace kestrova::DeviceRowCopy
