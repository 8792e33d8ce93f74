"""What the desktop walks (icons.py, look.py, sheets.py) share: a home of their own holding
Kestrova's store, the real program started in it and read through the accessibility bus,
the screen grabbed once a window is drawn in the kit's dark look, and the walk itself: the
accessibility bus started, each case run in turn, the windows as the bus reads them said
on a failure, everything started ended.

Importing it puts the journey's modules (accessible, fit, journey) on the path; it raises
ImportError or ValueError where they cannot load, which a walk turns into a skip."""

import json
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../journey"))

import accessible  # noqa: E402
import fit  # noqa: E402
from journey import Failure, wait_for  # noqa: E402

# The kit's ground is near black; a stock light menu, tooltip or dialog is near white.
DARK_LUMA = 90
# Asked to quit, then forced after its grace (2 s for an application just launched) and
# a pass; the margin covers the sanitized build on a busy machine, not a hang.
FORCED_WITHIN = 20
# `kestrova status` from a terminal: a start of the sanitized program and its answer.
STATUS_WITHIN = 10


def seed(home, state):
    """The store a finished onboarding leaves, holding `state`."""
    path = os.path.join(home, "group.org.kestrova.sqlite")
    with sqlite3.connect(path) as db:
        db.execute("CREATE TABLE IF NOT EXISTS defaults (key TEXT PRIMARY KEY NOT NULL,"
                   " type TEXT NOT NULL, value) WITHOUT ROWID")
        db.execute("INSERT INTO defaults VALUES (?, 'data', ?)",
                   ("kestrova.state.v1", json.dumps(state).encode()))
        db.execute("INSERT INTO defaults VALUES ('kestrova.mac.onboarded', 'bool', 1)")
    os.chmod(path, 0o600)


def blocked_now(target_id, app_id, name):
    """A target for the application `app_id` whose only window is a minute twelve hours from
    now: blocked until then."""
    now = time.localtime()
    start = (now.tm_hour * 60 + now.tm_min + 720) % 1439
    return {"id": target_id, "kind": {"macApp": {"bundleID": app_id}}, "nickname": name,
            "rule": {"windows": [{"startMinute": start, "endMinute": start + 1, "days": 127}],
                     "dailyBudgetMinutes": 1440},
            "addedAt": "2026-01-01T00:00:00Z"}


def blocked_now_state(target_id, app_id, name):
    """A store's state holding only `blocked_now`'s target."""
    return {"config": {"targets": [blocked_now(target_id, app_id, name)], "loosenDelayHours": 24},
            "pending": [], "runtime": {}}


def luma(pixels):
    return sum(0.299 * r + 0.587 * g + 0.114 * b for r, g, b in pixels) / max(1, len(pixels))


def drawn_dark(what, box):
    """The screen once the rectangle `box` (x, y, width, height) shows the kit's dark ground."""
    x, y, width, height = box

    def dark():
        screen = fit.Screen()
        pixels = screen.box(x, y, width, height)
        return screen if pixels and luma(pixels) < DARK_LUMA else None
    return wait_for(what, dark)


class Run:
    """One walk's home, with Kestrova's store seeded from `state`, the environment that
    points the program at it, and every process the walk starts."""

    def __init__(self, args, name, state):
        self.args = args
        self.home = tempfile.mkdtemp(prefix=f"kestrova-{name}-")
        os.chmod(self.home, 0o700)
        if getattr(args, "out", None):
            os.makedirs(args.out, exist_ok=True)
        self.data = os.path.join(self.home, ".local/share")
        os.makedirs(os.path.join(self.data, "applications"))
        seed(self.home, state)
        self.env = dict(os.environ, HOME=self.home, KESTROVA_HOME=self.home,
                        XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        XDG_DATA_HOME=self.data,
                        KESTROVA_INSTANCE=f"{name}-{os.getpid()}", QT_QPA_PLATFORM="xcb",
                        QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.processes = []
        self.kestrova = None
        self.stderr = None
        self.ui = None

    def start(self, command, env=None, **options):
        process = subprocess.Popen(command, env=env or self.env, **options)
        self.processes.append(process)
        return process

    def start_kestrova(self):
        """Kestrova's window, read through the accessibility bus; what the program writes to
        its error output is kept for `said`."""
        self.stderr = open(os.path.join(self.home, "kestrova.stderr"), "w+")
        self.kestrova = self.start([self.args.program, "open"], stderr=self.stderr)
        self.ui = accessible.Application("kestrova", self.kestrova.pid)

    def said(self):
        """The end of what Kestrova wrote to its error output (a sanitizer's report)."""
        if self.stderr is None:
            return ""
        self.stderr.flush()
        self.stderr.seek(0)
        return "".join(self.stderr.readlines()[-60:])

    def alive(self):
        if self.kestrova.poll() is not None:
            raise Failure(f"kestrova ended with {self.kestrova.returncode}:\n{self.said()}")

    def status(self, where):
        """`kestrova status` as a terminal runs it, and the seconds it took; a failure when it
        has no answer in time."""
        began = time.monotonic()
        try:
            result = subprocess.run([self.args.program, "status"], env=self.env, capture_output=True,
                                    text=True, timeout=STATUS_WITHIN)
        except subprocess.TimeoutExpired:
            raise Failure(f"kestrova status still had no answer {STATUS_WITHIN} s on, {where}")
        return result, time.monotonic() - began

    def renamed_copy_is_closed(self, where):
        """The blocked program copied to `self.renamed` is closed, ignoring the asks to quit."""
        launched = time.monotonic()
        copy = self.start([self.renamed, "--ignore-close", "--ignore-term"], stdout=subprocess.DEVNULL)
        try:
            copy.wait(FORCED_WITHIN)
        except subprocess.TimeoutExpired:
            raise Failure(f"the renamed copy still runs {FORCED_WITHIN} s after its launch, {where}")
        print(f"  renamed copy closed after {time.monotonic() - launched:.1f} s ({where})", flush=True)

    def dialogs(self):
        return [node for node in self.ui.windows() if accessible.role(node) in ("dialog", "alert")]

    def drawn(self, node, name):
        """Grabs the screen once `node` is drawn dark, and keeps the picture as `name` in --out."""
        screen = drawn_dark(f"the {name} drawn", accessible.extents(node))
        self.keep(screen, name)
        return screen

    def keep(self, screen, name):
        path = os.path.join(self.args.out, name + ".png")
        screen.save(path)
        print(f"  grabbed {path}", flush=True)

    def finish(self):
        """Asks each process still running to end, and kills the ones that will not."""
        running = [process for process in reversed(self.processes) if process.poll() is None]
        for process in running:
            process.terminate()
        deadline = time.monotonic() + 10
        for process in running:
            try:
                process.wait(max(0, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        shutil.rmtree(self.home, ignore_errors=True)


def accessibility_bus_up():
    return "true" in subprocess.run(
        ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
         "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
        capture_output=True, text=True).stdout


def walk(make_run, cases):
    """Starts the accessibility bus, makes the run and calls each of `cases(run)` in turn;
    on a failure says it with the windows as the bus reads them. Returns the exit status."""
    bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
    run = None
    failed = None
    try:
        wait_for("the accessibility bus", accessibility_bus_up)
        run = make_run()
        for case in cases(run):
            print(f"--- {case.__name__}", flush=True)
            case()
    except (Failure, accessible.NotFound) as failure:
        failed = failure
        if run is not None and run.ui is not None:
            print("The windows as the accessibility bus reads them:")
            for line in run.ui.texts():
                print("  " + line)
            print(f"What Kestrova last wrote to its error output:\n{run.said()}")
    finally:
        if run is not None:
            run.finish()
        bus.terminate()
        bus.wait()
    if failed:
        print(f"FAILED: {failed}")
        return 1
    print("ok")
    return 0
