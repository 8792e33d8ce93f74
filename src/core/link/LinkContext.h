#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "foundation/Unicode.h"
#include "ports/CloudKeyValueStore.h"
#include "ports/DefaultsStore.h"

namespace kestrova {

// What the link's operations work against: the shared suite, the cloud store,
// the diagnostic log's writer and the machine's host name (read by the program,
// empty when it has none).
struct LinkContext {
    static constexpr std::string_view fallbackName = "Computer";

    DefaultsStore& suite;
    CloudKeyValueStore& cloud;
    std::function<void(std::string_view)> log;
    std::string hostName = {};

    // What this device is called on the link when no name is given or stored.
    std::string defaultName() const {
        auto name = Unicode::trimmed(hostName);
        return name.empty() ? std::string(fallbackName) : name;
    }
};

namespace LinkKeys {
inline constexpr std::string_view deviceID = "kestrova.device.v1";
inline constexpr std::string_view lastHeard = "kestrova.sync.lastHeard";
inline constexpr std::string_view phoneSeen = "kestrova.sync.phoneSeen";
inline constexpr std::string_view enrolled = "kestrova.link.enrolled";
inline constexpr std::string_view name = "kestrova.link.name";
inline constexpr std::string_view decided = "kestrova.link.decided";
inline constexpr std::string_view watermarks = "kestrova.link.watermarks";
inline constexpr std::string_view declined = "kestrova.link.declined";
inline constexpr std::string_view addsPrefix = "kestrova.adds.";
}  // namespace LinkKeys

}  // namespace kestrova
