#!/usr/bin/python3
"""A stand-in for the user's systemd manager, for tests on a private session bus.

Owns org.freedesktop.systemd1 and answers the Manager calls Kestrova makes, over real
unit folders: --config is the user's configuration folder (where enabling links a
unit into graphical-session.target.wants and masking links it to /dev/null), each
--unit-path a folder units are found in, searched after --config in the given order.
Enabling a unit reads its WantedBy= as systemd does. Units are known to StartUnit
only from the last Reload (or the start). Every call is written as one JSON line to
--record; --delay holds every answer that many seconds, like a busy manager.

  systemd_user.py --config DIR [--unit-path DIR]... [--record FILE] [--delay S]

Run it with Debian's /usr/bin/python3 (python3-dbus, python3-gi); end it with SIGTERM.
"""

import argparse
import json
import os
import signal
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

    def job(self, method, unit, mode):
        self.note(method, str(unit), str(mode))
        if str(unit) not in self.loaded:
            raise failure("org.freedesktop.systemd1.NoSuchUnit", f"Unit {unit} not found.")
        if self.masked(str(unit)):
            raise failure("org.freedesktop.systemd1.UnitMasked", f"Unit {unit} is masked.")
        return dbus.ObjectPath(PATH + "/job/1")

    @dbus.service.method(MANAGER, in_signature="ss", out_signature="o")
    def StartUnit(self, unit, mode):
        return self.job("StartUnit", unit, mode)

    @dbus.service.method(MANAGER, in_signature="ss", out_signature="o")
    def RestartUnit(self, unit, mode):
        return self.job("RestartUnit", unit, mode)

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
    options = parser.parse_args()

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    manager = Manager(bus, options)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)

    loop = GLib.MainLoop()
    for number in (signal.SIGTERM, signal.SIGINT):
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, number, loop.quit)
    loop.run()
    del name, manager
    return 0


if __name__ == "__main__":
    sys.exit(main())
