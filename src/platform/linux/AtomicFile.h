#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kestrova {

// Writes `contents` to `path` through a temporary file in the same folder and a
// rename, so a reader sees the old file or the new one, never a torn one. Creates the
// folder. None on success, else what went wrong, naming the path.
std::optional<std::string> writeFileAtomically(const std::filesystem::path& path,
                                               const std::string& contents);

// Writes all of `contents` at the descriptor, again after a write a signal cut short;
// false when the descriptor takes no more.
bool writeAll(int fd, const std::string& contents);

// The whole file; none when it cannot be read or is no regular file.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

}  // namespace kestrova
