#include "platform/linux/TerminalDetach.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace kestrova {

namespace {

bool hasControllingTerminal() {
    const int fd = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

void readNothing() {
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::close(null);
    }
}

}  // namespace

void leaveStartingTerminal(bool mayFork) {
    const bool terminal = hasControllingTerminal();
    if (::setsid() >= 0) {
        if (terminal)
            readNothing();
        return;
    }
    // A group leader cannot start a session; its child can.
    if (!terminal || !mayFork)
        return;
    int left[2];
    if (::pipe2(left, O_CLOEXEC) != 0)
        return;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(left[0]);
        ::close(left[1]);
        return;
    }
    if (child == 0) {
        ::close(left[0]);
        ::setsid();
        readNothing();
        ::close(left[1]);  // the parent may go now
        return;
    }
    ::close(left[1]);
    char byte = 0;
    // The parent ends only once the child has left: a session leader's end sends
    // SIGHUP to the terminal's foreground group, which the child was in.
    while (::read(left[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
}

}  // namespace kestrova
