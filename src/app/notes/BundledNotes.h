#pragma once

#include <vector>

#include "core/notes/ReleaseNotes.h"

namespace kestrova::app::BundledNotes {

// Where the release notes sit among the program's built-in resources.
inline constexpr const char* path = ":/kestrova/release-notes.json";

// The notes built into the program, read at the first call and kept for the process;
// a missing or unreadable file gives none and one line to `log`.
const std::vector<ReleaseNotes::Release>& releases(const ReleaseNotes::Log& log);

}  // namespace kestrova::app::BundledNotes
