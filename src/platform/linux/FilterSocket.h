#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "ports/FilterManager.h"
#include "platform/linux/InstalledPaths.h"

// The application's side of the filter service's socket: who may answer on it, and one
// request with its answer. Blocking: for worker threads (the link connects on one).
namespace kestrova::FilterSocket {

// Who must be listening: the service runs as `uid` (root) from `executable`.
struct DaemonPeer {
    uid_t uid = 0;
    std::filesystem::path executable;
};

// Where the installed service listens: /run/<the link's service name>.sock.
std::filesystem::path defaultPath();
// The installed service's executable, as its unit runs it.
inline const std::filesystem::path installedDaemon = InstalledPaths::daemon;

// Whether the process at the other end of a connected socket is the service; `why` says
// why not. Its executable is compared when it can be read: a process of another user hides
// it, and only root listens at a path under /run.
bool admits(int socket, const DaemonPeer& expected, std::string& why);

// A connected, checked socket (close-on-exec; non-blocking when asked), or -1 with `error`
// set; `gone` when nobody listens at the path. A full backlog is waited on up to `wait`.
int open(const std::filesystem::path& path, const DaemonPeer& expected, bool nonBlocking,
         std::string& error, bool& gone,
         std::chrono::milliseconds wait = std::chrono::milliseconds(2000));

// Sends one payload and gives the first payload that answers, all within `timeout`. An
// absent or silent service is `gone`.
FilterResult<std::string> exchange(const std::filesystem::path& path, const DaemonPeer& expected,
                                   const std::string& payload, std::chrono::milliseconds timeout);

}  // namespace kestrova::FilterSocket
