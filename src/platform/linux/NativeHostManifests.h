#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/ChromiumAddOn.h"

// The browsers start the add-on's native-messaging host only from a manifest in their own
// per-user folder. Kestrova writes one into every installed browser's folder at launch,
// naming the host program it was installed with. Chromium-family browsers also install the
// packed add-on themselves from an External Extensions entry in the same user folder.
namespace kestrova::NativeHostManifests {

inline constexpr const char* hostName = "org.kestrova.browser";
inline constexpr const char* chromiumExtensionID = ChromiumAddOn::extensionID;
inline constexpr const char* firefoxExtensionID = "browser@kestrova.org";

enum class Family { chromium, firefox };

// Where a browser keeps its user data (present once it has run) and where its host
// manifests go.
struct Placement {
    std::filesystem::path browserFolder;
    std::filesystem::path manifestFolder;
    Family family;
};

// The known browsers' places under this home and configuration folder.
std::vector<Placement> placements(const std::filesystem::path& home,
                                  const std::filesystem::path& configHome);

// The manifest a family reads, naming `host`, which must be an absolute path.
std::string manifest(Family family, const std::filesystem::path& host);

struct Outcome {
    std::vector<std::filesystem::path> written;
    std::vector<std::string> failures;
};

// Writes the manifest into each placement whose browser folder exists, where it is
// missing or different; a manifest already right is left alone.
Outcome install(const std::vector<Placement>& placements, const std::filesystem::path& host);

// The External Extensions entry that has a Chromium-family browser install the packed
// add-on `package` (an absolute path) at its next start.
std::string externalExtension(const std::filesystem::path& package);

// Writes the External Extensions entry into each Chromium-family placement whose browser
// folder exists, where it is missing or different. A user who removes the add-on in the
// browser keeps it removed: the browser remembers that, not this entry.
Outcome installAddOn(const std::vector<Placement>& placements, const std::filesystem::path& package);

// The host program: beside this program when installed, else `fallback` (the build
// tree's) when it exists; none without either.
std::optional<std::filesystem::path> hostProgram(const std::filesystem::path& programFolder,
                                                 const std::filesystem::path& fallback);

// The packed Chromium add-on: in the data folder of the installation this program is in
// (share/kestrova beside its bin), else `fallback`, the build tree's.
std::optional<std::filesystem::path> addOnPackage(const std::filesystem::path& programFolder,
                                                  const std::filesystem::path& fallback);

// $HOME and $XDG_CONFIG_HOME (~/.config when unset or relative).
std::filesystem::path homeFolder();
std::filesystem::path configFolder();

}  // namespace kestrova::NativeHostManifests
