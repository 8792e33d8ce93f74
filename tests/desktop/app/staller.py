#!/usr/bin/python3
"""One staller, made and kept until SIGTERM: something a user's other programs and files
put in the way of Kestrova's pass. The stallers walk (stallers.py) and the benchmark of
`kestrova status` beside them (bench/status_beside_stallers.cpp) both start it:

    staller.py KIND FOLDER [UNDUMPABLE]

- mappings: a process mapping one file 65,000 times (a maps file of about 270 MB) under a
  path of about 4,000 bytes in FOLDER;
- forking-mappings: the same process forking itself over and over (a new pid, with the
  same mappings, five times a second);
- overflowing-elf: an ELF whose loadable segments sum past 2^64, named by a process that
  hides its own program (the library UNDUMPABLE preloaded);
- two-gigabyte-elf: a sparse ELF of 2 GiB in FOLDER, named the same way;
- sync-value: a sparse value of 1 GiB in the sync folder FOLDER, once Kestrova made it.

It says "ready PATH" once the staller is in place, PATH the file mapped, named or written.
On SIGTERM, or when whoever started it ends, it ends what it started and removes the
files it made outside FOLDER and the sync value.
"""

import ctypes
import os
import signal
import struct
import subprocess
import sys
import time

PR_SET_PDEATHSIG = 1
LIBC = ctypes.CDLL(None, use_errno=True)
LIBC.mmap.restype = ctypes.c_void_p
LIBC.mmap.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int, ctypes.c_int,
                      ctypes.c_int, ctypes.c_long]
MAPPINGS = 65000
# Anything longer than the sanitized build's start and pass; only a hang runs into it.
SETTLED_WITHIN = 60


def ended_with_parent():
    LIBC.prctl(PR_SET_PDEATHSIG, int(signal.SIGTERM), 0, 0, 0)


def ready(path):
    print(f"ready {path}", flush=True)


def wait_for(what, check):
    deadline = time.monotonic() + SETTLED_WITHIN
    while not check():
        if time.monotonic() > deadline:
            sys.exit(f"staller: {what} never came")
        time.sleep(0.05)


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


def many_mappings(folder, forking):
    deep = folder
    while len(deep) < 3800:
        deep = os.path.join(deep, "m" * 200)
    os.makedirs(deep, exist_ok=True)
    mapped = os.path.join(deep, "mapped")
    with open(mapped, "w") as file:
        file.write("x" * 4096)
    fd = os.open(mapped, os.O_RDONLY)
    for _ in range(MAPPINGS):
        if LIBC.mmap(None, 4096, 1, 2, fd, 0) in (None, ctypes.c_void_p(-1).value):
            sys.exit("staller: mmap: " + os.strerror(ctypes.get_errno()))
    ready(mapped)
    while forking:
        pid = os.fork()
        if pid == 0:
            signal.signal(signal.SIGTERM, signal.SIG_DFL)
            time.sleep(0.2)
            os._exit(0)
        os.waitpid(pid, 0)
    signal.pause()


def _first_argument(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as file:
            return file.read().split(b"\0")[0].decode(errors="replace")
    except OSError:
        return ""


def named_by_a_hidden_process(named, undumpable):
    env = dict(os.environ, LD_PRELOAD=undumpable)
    process = subprocess.Popen(["/bin/bash", "-c", 'exec -a "$0" /bin/sleep infinity', named],
                               env=env, preexec_fn=ended_with_parent)
    try:
        # Hidden once the sleep runs under the file's name.
        wait_for("the hidden process", lambda: _first_argument(process.pid) == named)
        ready(named)
        signal.pause()
    finally:
        process.kill()
        process.wait()


def removed_after(path, stall):
    try:
        stall()
    finally:
        try:
            os.remove(path)
        except OSError:
            pass


def overflowing_elf(folder, undumpable):
    # On a file system that holds a file of 2^62 bytes of nothing.
    path = f"/dev/shm/kestrova-stall-overflow-{os.getpid()}"

    def stall():
        sparse_program(path, 4, 1 << 62, (1 << 62) + 4096)
        named_by_a_hidden_process(path, undumpable)
    removed_after(path, stall)


def two_gigabyte_elf(folder, undumpable):
    path = os.path.join(folder, f"sparse-{os.getpid()}")

    def stall():
        sparse_program(path, 1, (2 << 30) - 4096, (2 << 30) - 4096)
        named_by_a_hidden_process(path, undumpable)
    removed_after(path, stall)


def a_gigabyte_in_the_sync_folder(folder):
    path = os.path.join(folder, "kestrova.device.staller.value")

    def stall():
        wait_for("the sync folder", lambda: os.path.isdir(folder))
        with open(path, "wb") as value:
            value.write(b"data\n")
            value.truncate(1 << 30)
        ready(path)
        signal.pause()
    removed_after(path, stall)


KINDS = {
    "mappings": lambda folder, _: many_mappings(folder, forking=False),
    "forking-mappings": lambda folder, _: many_mappings(folder, forking=True),
    "overflowing-elf": overflowing_elf,
    "two-gigabyte-elf": two_gigabyte_elf,
    "sync-value": lambda folder, _: a_gigabyte_in_the_sync_folder(folder),
}


def main():
    if len(sys.argv) not in (3, 4) or sys.argv[1] not in KINDS:
        sys.exit(f"usage: staller.py {{{'|'.join(KINDS)}}} FOLDER [UNDUMPABLE]")
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    ended_with_parent()
    KINDS[sys.argv[1]](sys.argv[2], sys.argv[3] if len(sys.argv) == 4 else None)


if __name__ == "__main__":
    main()
