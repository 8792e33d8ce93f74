/*
 * Finds out which process is at the other end of a Unix socket and whether it may use the daemon.
 * peerIdentity pairs the pid and uid the kernel recorded with the executable path from /proc, and
 * admits holds that identity against the policy, user first and then executable.
 */
#include "filter/PeerCheck.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <system_error>

#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77
#endif

namespace kestrova {

namespace {

// The kernel's word on the peer, taken at connect time.
std::optional<ucred> credentialsOf(int socket) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        credentials.pid <= 0) {
        return std::nullopt;
    }
    return credentials;
}

}  // namespace

std::optional<PeerIdentity> peerIdentity(int socket) {
    const auto credentials = credentialsOf(socket);
    if (!credentials) {
        return std::nullopt;
    }
    // Taken before the /proc read, so that the later exited check covers the whole time in
    // between.
    const int pidfd = peerPidfd(socket);
    PeerIdentity peer{credentials->pid, credentials->uid, {}};
    std::error_code error;
    peer.executable =
        std::filesystem::read_symlink("/proc/" + std::to_string(credentials->pid) + "/exe", error);
    // A pidfd pins the process: when it has not exited after /proc/PID/exe was read, that
    // pid was not reused in between.
    const bool same = pidfd < 0 || !exited(pidfd);
    if (pidfd >= 0) {
        close(pidfd);
    }
    if (error || !same) {
        return std::nullopt;
    }
    return peer;
}

std::optional<pid_t> peerPid(int socket) {
    const auto credentials = credentialsOf(socket);
    return credentials ? std::optional<pid_t>(credentials->pid) : std::nullopt;
}

bool exited(int pidfd) {
    pollfd fd{pidfd, POLLIN, 0};
    // A pidfd turns readable when its process ends. A failed poll (-1) counts as exited too, which
    // makes peerIdentity refuse the peer.
    return poll(&fd, 1, 0) != 0;
}

int peerPidfd(int socket) {
    int pidfd = -1;
    socklen_t length = sizeof pidfd;
    if (getsockopt(socket, SOL_SOCKET, SO_PEERPIDFD, &pidfd, &length) != 0) {
        return -1;
    }
    return pidfd;
}

bool admits(const PeerPolicy& policy, const PeerIdentity& peer, std::string& reason) {
    if (!policy.uid || peer.uid != *policy.uid) {
        reason = "uid " + std::to_string(peer.uid) + " is not the configured user";
        return false;
    }
    std::error_code error;
    // The /proc link names the resolved file, so symlinks in the configured path are resolved
    // before the two are compared.
    const auto expected = std::filesystem::weakly_canonical(policy.application, error);
    if (error || policy.application.empty() || peer.executable != expected.native()) {
        reason = "executable " + peer.executable + " is not the application";
        return false;
    }
    return true;
}

}  // namespace kestrova
