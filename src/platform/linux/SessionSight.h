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

    // Looks again; the bus daemon's pid is kept between looks, found again when it ends.
    Verdict look();

    // The socket path of the first unix: entry of a D-Bus address; "\0name" for an
    // abstract one; none when it names none.
    static std::optional<std::string> socketOf(const std::string& address);

private:
    std::optional<pid_t> busDaemon();
    Verdict compare(pid_t reference) const;

    std::string socket_;
    std::optional<pid_t> daemon_;
};

}  // namespace kestrova
