#pragma once

#include <string_view>

namespace kestrova::BuildSettings {

// Identifiers the build decides (CMake cache variables of the same names).
std::string_view applicationGroup();   // names the shared store
std::string_view bundlePrefix();       // prefix of identifiers formed from the bundle id
std::string_view bundleIdentifier();   // the application's own identifier
std::string_view teamIdentifier();
std::string_view shortVersion();       // the project's version, "0.1.0"
std::string_view buildNumber();        // the build of that version, "1"
std::string_view releaseNotesAddress();  // the web page with every release's notes

}  // namespace kestrova::BuildSettings
