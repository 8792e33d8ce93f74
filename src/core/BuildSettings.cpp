#include "core/BuildSettings.h"

namespace kestrova::BuildSettings {

std::string_view applicationGroup() { return KESTROVA_APP_GROUP; }
std::string_view bundlePrefix() { return KESTROVA_BUNDLE_PREFIX; }
std::string_view bundleIdentifier() { return KESTROVA_BUNDLE_ID; }
std::string_view teamIdentifier() { return KESTROVA_TEAM_ID; }
std::string_view shortVersion() { return KESTROVA_VERSION; }
std::string_view buildNumber() { return KESTROVA_BUILD_NUMBER; }
std::string_view releaseNotesAddress() { return KESTROVA_RELEASE_NOTES_URL; }

}  // namespace kestrova::BuildSettings
