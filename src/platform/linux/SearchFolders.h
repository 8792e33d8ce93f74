#pragma once

#include <filesystem>
#include <vector>

namespace kestrova {

// Where programs and data are looked for. What the environment names comes first, but it
// only adds: the system's own folders always count too, so that a Kestrova started with
// PATH or XDG_DATA_DIRS pointing nowhere still finds every installed application.

// $PATH's folders, then those of the system's own path it lacks.
std::vector<std::filesystem::path> programFolders();
// $XDG_DATA_DIRS's folders (/usr/local/share:/usr/share when unset), then those two where
// it lacks them.
std::vector<std::filesystem::path> dataFolders();

}  // namespace kestrova
