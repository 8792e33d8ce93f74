#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace kestrova {

// Who may use the daemon's socket: the configured user running the installed application.
struct PeerPolicy {
    std::optional<uid_t> uid;  // none: nobody is accepted
    std::filesystem::path application;
};

struct PeerIdentity {
    pid_t pid = 0;
    uid_t uid = 0;
    std::string executable;  // the target of /proc/PID/exe
};

// The kernel's word on the process at the other end of a connected Unix socket, taken at
// connect time, with its executable read while the process is known to be the same one.
std::optional<PeerIdentity> peerIdentity(int socket);

// The pid of the process at the other end, as the kernel took it at connect time.
std::optional<pid_t> peerPid(int socket);
// A pidfd of that process (the caller closes it), or -1 where the kernel gives none.
int peerPidfd(int socket);
// Whether the process a pidfd holds has exited.
bool exited(int pidfd);

// Whether the policy admits this peer; `reason` says why not.
bool admits(const PeerPolicy& policy, const PeerIdentity& peer, std::string& reason);

}  // namespace kestrova
