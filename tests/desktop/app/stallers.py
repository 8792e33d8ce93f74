#!/usr/bin/python3
"""What the user's other programs and files can put in the way of the real program, inside
the desktop test session, as its user (the adversary): while each staller below runs, a
renamed copy of a blocked program is closed within its grace and a pass, and
`kestrova status` answers before and after it.

- a process mapping one file 65,000 times under a path of about 4,000 bytes, and a loop
  forking it (a new pid, with the same mappings, five times a second);
- an ELF whose loadable segments sum past 2^64, named by a process that hides its own
  program (undumpable);
- a sparse ELF of 2 GiB, named the same way;
- a sparse file of 1 GiB in the sync folder.

    tests/desktop/session.sh /usr/bin/python3 tests/desktop/app/stallers.py \
        --program build/test/src/app/kestrova --test-window build/test/tests/kestrova_test_window \
        --undumpable build/test/tests/libkestrova_test_undumpable.so
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys

import desktop_walk  # puts the journey's modules on the path
from journey import Failure, log_lines, own_copy, wait_for

PID = os.getpid()
BLOCKED_ID = f"org.kestrova.StallBlocked{PID}"
# On a file system that holds a file of 2^62 bytes of nothing.
OVERFLOWING = f"/dev/shm/kestrova-stall-overflow-{PID}"

# Maps one file 65,000 times (a maps file of about 270 MB), says "ready", then sleeps, or
# forks itself over and over.
MANY_MAPPINGS = """
import ctypes, os, sys, time
libc = ctypes.CDLL(None, use_errno=True)
libc.mmap.restype = ctypes.c_void_p
libc.mmap.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_long]
fd = os.open(sys.argv[1], os.O_RDONLY)
for _ in range(65000):
    if libc.mmap(None, 4096, 1, 2, fd, 0) in (None, ctypes.c_void_p(-1).value):
        sys.exit('mmap: ' + os.strerror(ctypes.get_errno()))
print('ready', flush=True)
while sys.argv[2] == 'fork':
    pid = os.fork()
    if pid == 0:
        time.sleep(0.2)
        os._exit(0)
    os.waitpid(pid, 0)
time.sleep(900)
"""


def sparse_program(path, count, segment, size):
    """An x86-64 executable's header and `count` loadable segments of `segment` bytes
    each, the file `size` bytes of nothing after them."""
    header = struct.pack("<4sBBBBB7xHHIQQQIHHHHHH", b"\x7fELF", 2, 1, 1, 0, 0,
                         2, 62, 1, 0, 64, 0, 0, 64, 56, count, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(header)
        for _ in range(count):
            out.write(struct.pack("<IIQQQQQQ", 1, 5, 0, 0, 0, segment, segment, 4096))
        out.truncate(size)


class Run(desktop_walk.Run):
    def __init__(self, args):
        super().__init__(args, "stallers", desktop_walk.blocked_now_state(
            "00000000-0000-4000-8000-0000000000e1", BLOCKED_ID, "Stall Blocked"))
        # Read by no accessibility bus: the program as a session starts it.
        del self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"]
        program = own_copy(args.test_window, os.path.join(self.home, f"stall-blocked-{PID}"))
        # The same program under another name: known by its content.
        self.renamed = os.path.join(self.home, f"renamed-{PID}")
        shutil.copy(program, self.renamed)
        with open(os.path.join(self.data, "applications", BLOCKED_ID + ".desktop"), "w") as entry:
            entry.write(f"[Desktop Entry]\nType=Application\nName=Stall Blocked\nExec={program}\n")
        self.stderr = open(os.path.join(self.home, "kestrova.stderr"), "w+")
        self.kestrova = self.start([args.program, "--background"], stderr=self.stderr)

    def stop(self, process):
        if process.poll() is None:
            process.kill()
            process.wait()

    def answers(self, where):
        result, seconds = self.status(where)
        if result.returncode not in (0, 1) or not result.stdout.strip():
            raise Failure(f"kestrova status ended with {result.returncode}, {where}:\n"
                          f"{result.stdout}{result.stderr}")
        print(f"  kestrova status answered in {seconds:.1f} s ({where})", flush=True)
        self.alive()

    def log(self):
        return log_lines(self.home)

    def logged(self, text):
        return any(text in line for line in self.log())

    def beside(self, where, staller, said=None):
        """The renamed copy closed and the program answering while `staller` runs, and
        what it refused said in the log."""
        print(f"--- {where}", flush=True)
        process = staller()
        try:
            self.answers(where)
            self.renamed_copy_is_closed(where)
            self.answers(where + ", after the copy")
            if said:
                wait_for(f"the log to say {said!r}", lambda: self.logged(said), timeout=60)
                print(f"  logged: {said}", flush=True)
        finally:
            if process is not None:
                self.stop(process)

    # --- the stallers

    def many_mappings(self, how):
        deep = self.home
        while len(deep) < 3800:
            deep = os.path.join(deep, "m" * 200)
        os.makedirs(deep, exist_ok=True)
        mapped = os.path.join(deep, "mapped")
        with open(mapped, "w") as file:
            file.write("x" * 4096)
        process = self.start([sys.executable, "-c", MANY_MAPPINGS, mapped, how],
                             stdout=subprocess.PIPE, text=True)
        if process.stdout.readline().strip() != "ready":
            raise Failure("the mappings were never made")
        return process

    def named_by_a_hidden_process(self, named):
        env = dict(self.env, LD_PRELOAD=self.args.undumpable)
        process = self.start(["/bin/bash", "-c", 'exec -a "$0" /bin/sleep 900', named], env=env)
        # Hidden once the sleep runs under the file's name.
        wait_for("the hidden process", lambda: _cmdline(process.pid).startswith(named))
        return process

    def overflowing_elf(self):
        sparse_program(OVERFLOWING, 4, 1 << 62, (1 << 62) + 4096)
        self.removed_at_end.append(OVERFLOWING)
        return self.named_by_a_hidden_process(OVERFLOWING)

    def two_gigabyte_elf(self):
        path = os.path.join(self.home, f"sparse-{PID}")
        sparse_program(path, 1, (2 << 30) - 4096, (2 << 30) - 4096)
        return self.named_by_a_hidden_process(path)

    def sync_value(self):
        return os.path.join(self.home, "cloud", "kestrova.device.staller.value")

    def a_gigabyte_in_the_sync_folder(self):
        wait_for("the sync folder", lambda: os.path.isdir(os.path.dirname(self.sync_value())))
        with open(self.sync_value(), "wb") as value:
            value.write(b"data\n")
            value.truncate(1 << 30)
        return None

    def run(self):
        self.removed_at_end = []
        try:
            wait_for("kestrova's first answer", lambda: subprocess.run(
                [self.args.program, "status"], env=self.env, capture_output=True,
                timeout=60).returncode in (0, 1), timeout=120)
            self.beside("alone", lambda: None)
            self.beside("beside a process of 65,000 mappings under a long path",
                        lambda: self.many_mappings("sleep"))
            self.beside("beside a loop forking a process of 65,000 mappings",
                        lambda: self.many_mappings("fork"))
            # Root reads an undumpable process's program all the same, so only an ordinary
            # user's Kestrova turns to the file the process names.
            hidden = os.geteuid() != 0
            if not hidden:
                print("note: run as root, whom an undumpable process hides nothing from; the "
                      "workspace's own table runs these as an ordinary user", flush=True)
            self.beside("while a hidden process names an ELF whose segments sum past 2^64",
                        self.overflowing_elf,
                        f"will not read {OVERFLOWING} as a program: its loadable segments are "
                        "larger than any program's" if hidden else None)
            self.beside("while a hidden process names a sparse ELF of 2 GiB",
                        self.two_gigabyte_elf)
            self.beside("with a file of 1 GiB in the sync folder",
                        self.a_gigabyte_in_the_sync_folder,
                        f"will not read {self.sync_value()} from the sync folder: it is larger "
                        "than any value")
        finally:
            for path in self.removed_at_end:
                try:
                    os.remove(path)
                except OSError:
                    pass


def _cmdline(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as file:
            return file.read().split(b"\0")[0].decode(errors="replace")
    except OSError:
        return ""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--test-window", required=True)
    parser.add_argument("--undumpable", required=True)
    args = parser.parse_args()
    run = Run(args)
    try:
        run.run()
    except Failure as failure:
        print(f"FAILED: {failure}\n--- kestrova's standard error:\n{run.said()}")
        print("--- its log, last lines:\n" + "\n".join(run.log()[-30:]))
        return 1
    finally:
        run.finish()
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
