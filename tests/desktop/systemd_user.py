#!/usr/bin/python3
"""A stand-in for the user's systemd manager, for tests on a private session bus.

Owns org.freedesktop.systemd1 and answers the Manager calls Kestrova makes, over real
unit folders: --config is the user's configuration folder (where enabling links a
unit into graphical-session.target.wants and masking links it to /dev/null), each
--unit-path a folder units are found in, searched after --config in the given order.
Enabling a unit reads its WantedBy= as systemd does. Units are known to StartUnit
only from the last Reload (or the start). Every call is written as one JSON line to
--record; --delay holds every answer that many seconds, like a busy manager. With
--cgroup, StartUnit and RestartUnit run the unit's ExecStart= (as the last Reload read
it) in that control group folder as the manager would, and only while the unit is
enabled: a restart stops (SIGTERM) what runs there first, a start of a unit that runs
does nothing, the program has the manager's environment with what SetEnvironment added,
and it runs again RestartSec= after it ends unless stopped or its status is one of
RestartPreventExitStatus= (Restart=always). "Stopped", "Started", "Exited" and "Skipped"
lines record what it did; SIGTERM ends what runs there before the stand-in ends.

  systemd_user.py --config DIR [--unit-path DIR]... [--record FILE] [--delay S]
                  [--cgroup DIR]

Run it with Debian's /usr/bin/python3 (python3-dbus, python3-gi); end it with SIGTERM.
"""

import argparse
import json
import os
import shlex
import signal
import subprocess
import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.systemd1"
PATH = "/org/freedesktop/systemd1"
MANAGER = "org.freedesktop.systemd1.Manager"


def failure(name, message):
    return dbus.exceptions.DBusException(message, name=name)


class Manager(dbus.service.Object):
    def __init__(self, bus, options):
        super().__init__(bus, PATH)
        self.config = options.config
        self.paths = [options.config] + options.unit_path
        self.record = options.record
        self.delay = options.delay
        self.environment = []
        self.loaded = self.units()
        self.texts = self.read_units()
        self.cgroup = options.cgroup
        self.stopping = set()

    def note(self, method, *arguments):
        if self.delay:
            time.sleep(self.delay)
        if self.record:
            with open(self.record, "a", encoding="utf-8") as out:
                out.write(json.dumps({"method": method, "arguments": arguments}) + "\n")

    def units(self):
        found = set()
        for folder in self.paths:
            if os.path.isdir(folder):
                found.update(n for n in os.listdir(folder) if n.endswith(".service"))
        return found

    def read_units(self):
        texts = {}
        for unit in self.loaded:
            try:
                with open(self.fragment(unit), encoding="utf-8") as text:
                    texts[unit] = text.read()
            except OSError:
                pass
        return texts

    def fragment(self, unit):
        for folder in self.paths:
            path = os.path.join(folder, unit)
            if os.path.lexists(path):
                return path
        return None

    def masked(self, unit):
        path = os.path.join(self.config, unit)
        return os.path.islink(path) and os.readlink(path) == "/dev/null"

    def wanted_by(self, unit):
        targets = []
        with open(self.fragment(unit), encoding="utf-8") as text:
            for line in text:
                if line.startswith("WantedBy="):
                    targets += line.split("=", 1)[1].split()
        return targets

    def links(self, unit):
        return [os.path.join(self.config, t + ".wants", unit) for t in self.wanted_by(unit)]

    def state(self, unit):
        if self.masked(unit):
            return "masked"
        if self.fragment(unit) is None:
            raise failure("org.freedesktop.DBus.Error.FileNotFound", "No such file or directory")
        if not self.wanted_by(unit):
            return "static"
        return "enabled" if any(os.path.lexists(l) for l in self.links(unit)) else "disabled"

    @dbus.service.method(MANAGER, in_signature="s", out_signature="s")
    def GetUnitFileState(self, unit):
        self.note("GetUnitFileState", str(unit))
        return self.state(str(unit))

    @dbus.service.method(MANAGER, in_signature="asbb", out_signature="ba(sss)")
    def EnableUnitFiles(self, units, runtime, force):
        self.note("EnableUnitFiles", [str(u) for u in units], bool(runtime), bool(force))
        changes = []
        for unit in map(str, units):
            if self.state(unit) == "masked":
                raise failure("org.freedesktop.systemd1.UnitMasked", f"Unit file {unit} is masked.")
            for link in self.links(unit):
                if not os.path.lexists(link):
                    os.makedirs(os.path.dirname(link), exist_ok=True)
                    os.symlink(self.fragment(unit), link)
                    changes.append(("symlink", link, self.fragment(unit)))
        return (True, dbus.Array(changes, signature="(sss)"))

    @dbus.service.method(MANAGER, in_signature="asb", out_signature="a(sss)")
    def DisableUnitFiles(self, units, runtime):
        self.note("DisableUnitFiles", [str(u) for u in units], bool(runtime))
        changes = []
        for unit in map(str, units):
            self.state(unit)
            for link in self.links(unit):
                if os.path.lexists(link):
                    os.unlink(link)
                    changes.append(("unlink", link, ""))
        return dbus.Array(changes, signature="(sss)")

    @dbus.service.method(MANAGER, in_signature="", out_signature="")
    def Reload(self):
        self.note("Reload")
        self.loaded = self.units()
        self.texts = self.read_units()

    def job(self, method, unit, mode):
        self.note(method, str(unit), str(mode))
        if str(unit) not in self.loaded:
            raise failure("org.freedesktop.systemd1.NoSuchUnit", f"Unit {unit} not found.")
        if self.masked(str(unit)):
            raise failure("org.freedesktop.systemd1.UnitMasked", f"Unit {unit} is masked.")
        return dbus.ObjectPath(PATH + "/job/1")

    # The unit's processes, as the control group holds them.
    def running(self):
        with open(os.path.join(self.cgroup, "cgroup.procs"), encoding="ascii") as procs:
            return [int(pid) for pid in procs.read().split()]

    def stop(self):
        pids = self.running()
        if pids:
            self.note("Stopped", pids)
        self.stopping.update(pids)
        for pid in pids:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass

    # A [Service] setting of the unit as the last Reload read it.
    def setting(self, unit, name):
        value = None
        for line in self.texts.get(unit, "").splitlines():
            if line.startswith(name + "="):
                value = line.split("=", 1)[1]
        return value

    # Runs the unit's program once nothing of the unit runs, as a job does: the caller
    # has its answer at once. A unit switched off is not run (the shipped unit's
    # ExecCondition=).
    def run(self, unit):
        if self.running():
            GLib.timeout_add(50, self.run, unit)
            return False
        command = self.setting(unit, "ExecStart")
        if self.state(unit) != "enabled" or not command:
            self.note("Skipped", unit)
            return False
        environment = dict(os.environ)
        environment.update(a.split("=", 1) for a in self.environment)
        procs = os.path.join(self.cgroup, "cgroup.procs")

        def enter():
            with open(procs, "w", encoding="ascii") as out:
                out.write(str(os.getpid()))

        child = subprocess.Popen(shlex.split(command), env=environment, preexec_fn=enter)
        self.note("Started", unit, child.pid)
        GLib.child_watch_add(GLib.PRIORITY_DEFAULT, child.pid,
                             lambda pid, status: self.exited(unit, child, status))
        return False

    # Restart=always, but for a stop and the statuses RestartPreventExitStatus= names.
    def exited(self, unit, child, status):
        child.returncode = os.waitstatus_to_exitcode(status)
        self.note("Exited", child.pid, child.returncode)
        if child.pid in self.stopping:
            self.stopping.discard(child.pid)
            return
        prevented = (self.setting(unit, "RestartPreventExitStatus") or "").split()
        if self.setting(unit, "Restart") == "always" and str(child.returncode) not in prevented:
            delay = float(self.setting(unit, "RestartSec") or 0)
            GLib.timeout_add(int(delay * 1000), self.run, unit)

    @dbus.service.method(MANAGER, in_signature="ss", out_signature="o")
    def StartUnit(self, unit, mode):
        job = self.job("StartUnit", unit, mode)
        if self.cgroup and not self.running():
            self.run(str(unit))
        return job

    @dbus.service.method(MANAGER, in_signature="ss", out_signature="o")
    def RestartUnit(self, unit, mode):
        job = self.job("RestartUnit", unit, mode)
        if self.cgroup:
            self.stop()
            self.run(str(unit))
        return job

    @dbus.service.method(MANAGER, in_signature="as", out_signature="")
    def SetEnvironment(self, assignments):
        self.note("SetEnvironment", [str(a) for a in assignments])
        self.environment += [str(a) for a in assignments]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--config", required=True)
    parser.add_argument("--unit-path", action="append", default=[])
    parser.add_argument("--record")
    parser.add_argument("--delay", type=float, default=0)
    parser.add_argument("--cgroup")
    options = parser.parse_args()

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    manager = Manager(bus, options)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)

    loop = GLib.MainLoop()
    for number in (signal.SIGTERM, signal.SIGINT):
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, number, loop.quit)
    loop.run()
    if manager.cgroup:
        manager.stop()
    del name, manager
    return 0


if __name__ == "__main__":
    sys.exit(main())
