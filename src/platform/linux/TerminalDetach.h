#pragma once

namespace kestrova {

// Leaves the session of whatever started this process, so that closing a terminal
// that started Kestrova (SIGHUP to its session and jobs) no longer ends it. The
// pid stays the same whenever it can; only a process that leads its group while a
// terminal controls it (an interactive shell's job) forks, its parent returning as
// soon as the child has left. Call before any thread starts; `mayFork` false for a
// command whose exit status its caller reads.
void leaveStartingTerminal(bool mayFork);

}  // namespace kestrova
