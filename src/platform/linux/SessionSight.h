#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace kestrova {

// Whether this process sees the processes of the user's session, which Kestrova must
// identify to judge: it must share the user and PID namespaces of the session. A copy
// started inside a user namespace of its own (unshare --user) reads no other process's
// program or environment, and would block nothing while looking healthy.
//
// The reference is the session bus's daemon, which the session started for the user:
// its peer credentials say whether it is in our PID namespace at all (pid 0 when not),
// and its namespace links whether we may read it and share its namespaces. Without a
// reachable bus, a process of ours that sees none of the user's other processes, while
// they are there, is blind too.
//
// A verdict stands until its reference changes: the bus's socket file replaced, or the
// daemon it rests on ended. Nothing else can change what this process sees, as its own
// namespaces are its for life; so a daemon known to be gone is never asked about again.
class SessionSight {
public:
    struct Verdict {
        bool sees = true;
        // Why not, for the user and the log; empty when it sees.
        std::string why;
    };

    // `busAddress`: a D-Bus address (DBUS_SESSION_BUS_ADDRESS); empty for the one in the
    // environment, else $XDG_RUNTIME_DIR/bus or /run/user/UID/bus.
    explicit SessionSight(std::string busAddress = {});
    ~SessionSight();
    SessionSight(const SessionSight&) = delete;
    SessionSight& operator=(const SessionSight&) = delete;

    // The verdict; looked at again only when its reference changed.
    Verdict look();

    // The socket path of the first unix: entry of a D-Bus address; "\0name" for an
    // abstract one; none when it names none.
    static std::optional<std::string> socketOf(const std::string& address);

private:
    struct SocketFile {
        dev_t device = 0;
        ino_t inode = 0;  // which a new socket may take over from an old one
        long changed = 0;  // when it was made, to tell it from one of the same inode
        long changedNanoseconds = 0;
        friend bool operator==(const SocketFile&, const SocketFile&) = default;
    };
    std::optional<SocketFile> socketFile() const;
    bool referenceChanged() const;
    bool daemonEnded() const;
    Verdict judge();
    std::optional<pid_t> busDaemon() const;
    Verdict compare(pid_t reference) const;
    void forgetDaemon();

    std::string socket_;
    std::optional<Verdict> verdict_;
    std::optional<SocketFile> judgedSocket_;
    pid_t daemon_ = 0;         // the live daemon the verdict rests on; 0 for none
    int daemonHandle_ = -1;    // its pidfd, which tells its end without asking by pid
};

}  // namespace kestrova
