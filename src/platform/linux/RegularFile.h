#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace kestrova {

// Files at paths a user can write (desktop entries, the programs they name, the lock):
// opened without waiting, as a FIFO put there would hold the opener until some writer came,
// and used only when regular, as a device or a FIFO never ends.

// A descriptor of the regular file at `path`, opened with `flags` (O_NONBLOCK and
// O_CLOEXEC added); -1 with errno set when it cannot be opened, ENXIO when what is there
// is no regular file.
int openRegularFile(const std::filesystem::path& path, int flags, mode_t mode = 0);

// At most the first `atMost` bytes of the regular file at `path`; none when there is no
// regular file to read, or reading it fails.
std::optional<std::string> readRegularFile(const std::filesystem::path& path, std::size_t atMost);

}  // namespace kestrova
