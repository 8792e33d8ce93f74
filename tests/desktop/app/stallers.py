#!/usr/bin/python3
"""What the user's other programs and files can put in the way of the real program, inside
the desktop test session, as its user (the adversary): while each staller below runs, a
renamed copy of a blocked program is closed within its grace and a pass, and
`kestrova status`, asked over and over from before the staller starts until it is
stopped, gives the right answer every time. The stallers (staller.py):

- a process mapping one file 65,000 times under a path of about 4,000 bytes, and a loop
  forking it (a new pid, with the same mappings, five times a second);
- an ELF whose loadable segments sum past 2^64, named by a process that hides its own
  program (undumpable);
- a sparse ELF of 2 GiB, named the same way;
- a sparse file of 1 GiB in the sync folder.

How fast `kestrova status` answers beside them is measured in
bench/status_beside_stallers.cpp; here each row only notes its median and slowest answer.

    tests/desktop/session.sh /usr/bin/python3 tests/desktop/app/stallers.py \
        --program build/test/src/app/kestrova --test-window build/test/tests/kestrova_test_window \
        --undumpable build/test/tests/libkestrova_test_undumpable.so
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import threading
import time

import desktop_walk  # puts the journey's modules on the path
from journey import Failure, log_lines, own_copy, wait_for

PID = os.getpid()
BLOCKED_ID = f"org.kestrova.StallBlocked{PID}"
STALLER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "staller.py")
# What `kestrova status` says of the one target, blocked for the next twelve hours.
RIGHT_ANSWER = "Nothing is open. Stall Blocked opens "


class Answers(threading.Thread):
    """`kestrova status` asked over and over, each answer timed, until `end`; the first
    answer that does not come in time, or is not the right one, stops it."""

    def __init__(self, walk, where):
        super().__init__(daemon=True)
        self.walk = walk
        self.where = where
        self.seconds = []
        self.last_asked = None
        self.wrong = None
        self.ending = threading.Event()

    def run(self):
        while not self.ending.is_set():
            asked = time.monotonic()
            try:
                result, seconds = self.walk.status(self.where)
            except Failure as failure:
                self.wrong = str(failure)
                return
            if result.returncode != 0 or not result.stdout.startswith(RIGHT_ANSWER):
                self.wrong = (f"kestrova status ended with {result.returncode}, {self.where}, "
                              f"where {RIGHT_ANSWER!r}... was awaited:\n{result.stdout}{result.stderr}")
                return
            self.seconds.append(seconds)
            self.last_asked = asked

    def answered_since(self, moment):
        """An answer asked at or after `moment`, or a wrong one."""
        return self.wrong is not None or (self.last_asked is not None and self.last_asked >= moment)

    def end(self):
        """Waits for the answer under way; a failure if any was wrong or late, else the
        answers' median and slowest said."""
        self.ending.set()
        self.join()
        if self.wrong is not None:
            raise Failure(self.wrong)
        print(f"  note: kestrova status answered {len(self.seconds)} times throughout: median "
              f"{statistics.median(self.seconds):.2f} s, slowest {max(self.seconds):.2f} s",
              flush=True)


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
        """Ends a staller, which removes what it made outside the home."""
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

    def log(self):
        return log_lines(self.home)

    def logged(self, text):
        return any(text in line for line in self.log())

    def staller(self, kind, *arguments):
        """The staller `kind` of staller.py, once in place, and the file it maps, names or
        wrote."""
        process = self.start([sys.executable, STALLER, kind, *arguments],
                             stdout=subprocess.PIPE, text=True)
        said = process.stdout.readline().split(" ", 1)
        if said[0] != "ready":
            raise Failure(f"the staller {kind} was never in place")
        return process, said[1].strip()

    def beside(self, where, kind=None, arguments=(), said=None):
        """The renamed copy closed while the staller `kind` runs, the program answering
        `kestrova status` rightly from before the staller starts until it is stopped, and
        what it refused said in the log: `said(path)`, of the file the staller made."""
        print(f"--- {where}", flush=True)
        answers = Answers(self, where)
        answers.start()
        process = None
        try:
            if kind is not None:
                process, made = self.staller(kind, *arguments)
            self.alive()
            self.renamed_copy_is_closed(where)
            closed = time.monotonic()
            wait_for("an answer asked after the copy was closed",
                     lambda: answers.answered_since(closed),
                     timeout=3 * desktop_walk.STATUS_WITHIN)
            if said:
                text = said(made)
                wait_for(f"the log to say {text!r}", lambda: self.logged(text), timeout=60)
                print(f"  logged: {text}", flush=True)
        finally:
            if process is not None:
                self.stop(process)
            answers.ending.set()
            answers.join()
        answers.end()
        self.alive()

    def run(self):
        wait_for("kestrova's first answer", lambda: subprocess.run(
            [self.args.program, "status"], env=self.env, capture_output=True,
            timeout=60).returncode in (0, 1), timeout=120)
        self.beside("alone")
        self.beside("beside a process of 65,000 mappings under a long path",
                    "mappings", [self.home])
        self.beside("beside a loop forking a process of 65,000 mappings",
                    "forking-mappings", [self.home])
        # Root reads an undumpable process's program all the same, so only an ordinary
        # user's Kestrova turns to the file the process names.
        hidden = os.geteuid() != 0
        if not hidden:
            print("note: run as root, whom an undumpable process hides nothing from; the "
                  "workspace's own table runs these as an ordinary user", flush=True)
        self.beside("while a hidden process names an ELF whose segments sum past 2^64",
                    "overflowing-elf", [self.home, self.args.undumpable],
                    (lambda path: f"will not read {path} as a program: its loadable segments "
                     "are larger than any program's") if hidden else None)
        self.beside("while a hidden process names a sparse ELF of 2 GiB",
                    "two-gigabyte-elf", [self.home, self.args.undumpable])
        self.beside("with a file of 1 GiB in the sync folder",
                    "sync-value", [os.path.join(self.home, "cloud")],
                    lambda path: f"will not read {path} from the sync folder: it is larger "
                    "than any value")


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
