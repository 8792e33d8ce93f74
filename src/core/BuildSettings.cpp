#include "core/BuildSettings.h"

namespace kestrova::BuildSettings {

std::string_view applicationGroup() { return KESTROVA_APP_GROUP; }
std::string_view bundlePrefix() { return KESTROVA_BUNDLE_PREFIX; }
std::string_view bundleIdentifier() { return KESTROVA_BUNDLE_ID; }
std::string_view teamIdentifier() { return KESTROVA_TEAM_ID; }
std::string_view shortVersion() { return KESTROVA_VERSION; }

}  // namespace kestrova::BuildSettings
