#pragma once

#include <sys/types.h>

#include <string>
#include <utility>

namespace kestrova {

// A listening Unix socket put at its path, or why none could be.
struct PlacedSocket {
    int fd = -1;  // non-blocking, closed on exec; the caller's to close
    std::pair<dev_t, ino_t> node{};  // the socket file at its path
    std::string error;

    // Bound under a name of this process's own, then renamed into place: the rename
    // replaces what a copy before this one left, and a copy that ends removes the path
    // only while it still names the socket it bound. Only this user may connect.
    static PlacedSocket at(const std::string& path);
};

}  // namespace kestrova
