// Preloaded into a program, makes its process undumpable at start: its executable,
// environment and memory are then hidden from other processes of its own user.
#include <sys/prctl.h>

__attribute__((constructor)) static void undumpable() {
    prctl(PR_SET_DUMPABLE, 0);
}
