#!/usr/bin/python3
"""A stand-in for systemd's system manager, for tests on a private bus.

Owns org.freedesktop.systemd1 and knows one unit. Answers LoadUnit, StartUnit, StopUnit and
EnableUnitFiles on the manager, and Get/GetAll of org.freedesktop.systemd1.Unit on the unit
(LoadState, ActiveState, UnitFileState), moving the unit's state as systemd would. Writes
every manager call as one JSON line to the record file.

  fake_systemd_system.py --unit NAME [--record FILE] [--load S] [--active S] [--file S]
                         [--unit-file PATH --pid-file PATH]
                         [--deny METHOD]... [--hang METHOD]...

--unit-file and --pid-file make the unit's state follow files, as a stand-in systemctl
leaves them: loaded and enabled while the unit file exists (else not found), active while
the pid file names a running process.
--deny answers that method with org.freedesktop.DBus.Error.AccessDenied, as polkit's
refusal reaches a caller; --hang never answers it. Without --unit's unit known (--load
not-found), LoadUnit still gives a path, as systemd does.
Run it with Debian's /usr/bin/python3 (python3-dbus, python3-gi); end it with SIGTERM.
"""

import argparse
import json
import os
import signal
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.systemd1"
PATH = "/org/freedesktop/systemd1"
MANAGER = "org.freedesktop.systemd1.Manager"
UNIT = "org.freedesktop.systemd1.Unit"
PROPERTIES = "org.freedesktop.DBus.Properties"


class Denied(dbus.DBusException):
    _dbus_error_name = "org.freedesktop.DBus.Error.AccessDenied"


def unit_path(name):
    escaped = "".join(c if c.isalnum() else "_%02x" % ord(c) for c in name)
    return PATH + "/unit/" + escaped


def follow_files(state):
    installed = os.path.exists(state["unit_file"])
    state["load"] = "loaded" if installed else "not-found"
    state["file"] = "enabled" if installed else ""
    try:
        with open(state["pid_file"]) as pid:
            os.kill(int(pid.read()), 0)
        state["active"] = "active"
    except (OSError, ValueError):
        state["active"] = "inactive"


class Unit(dbus.service.Object):
    def __init__(self, bus, name, state):
        super().__init__(bus, unit_path(name))
        self.state = state

    def values(self):
        if self.state.get("unit_file"):
            follow_files(self.state)
        return {"Id": self.state["name"], "LoadState": self.state["load"],
                "ActiveState": self.state["active"], "UnitFileState": self.state["file"]}

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.values()[str(name)]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.values() if interface == UNIT else {}


class Manager(dbus.service.Object):
    def __init__(self, bus, state, record, deny, hang):
        super().__init__(bus, PATH)
        self.state = state
        self.record = record
        self.deny = set(deny)
        self.hang = set(hang)
        self.held = []
        self.jobs = 0

    def answer(self, method, arguments, reply, error, result):
        if self.record:
            with open(self.record, "a", encoding="utf-8") as out:
                out.write(json.dumps({"method": method, "arguments": arguments}) + "\n")
        if method in self.hang:
            self.held.append((reply, error))
            return
        if method in self.deny:
            error(Denied("Interactive authentication required."))
            return
        outcome = result()
        if outcome is None:
            reply()
        else:
            reply(*outcome)

    def job(self):
        self.jobs += 1
        return (dbus.ObjectPath(PATH + "/job/%d" % self.jobs),)

    @dbus.service.method(MANAGER, in_signature="s", out_signature="o",
                         async_callbacks=("reply", "error"))
    def LoadUnit(self, name, reply, error):
        self.answer("LoadUnit", [str(name)], reply, error,
                    lambda: (dbus.ObjectPath(unit_path(str(name))),))

    @dbus.service.method(MANAGER, in_signature="ss", out_signature="o",
                         async_callbacks=("reply", "error"))
    def StartUnit(self, name, mode, reply, error):
        def start():
            self.state["active"] = "active"
            return self.job()
        self.answer("StartUnit", [str(name), str(mode)], reply, error, start)

    @dbus.service.method(MANAGER, in_signature="ss", out_signature="o",
                         async_callbacks=("reply", "error"))
    def StopUnit(self, name, mode, reply, error):
        def stop():
            self.state["active"] = "inactive"
            return self.job()
        self.answer("StopUnit", [str(name), str(mode)], reply, error, stop)

    @dbus.service.method(MANAGER, in_signature="asbb", out_signature="ba(sss)",
                         async_callbacks=("reply", "error"))
    def EnableUnitFiles(self, files, runtime, force, reply, error):
        def enable():
            self.state["file"] = "enabled"
            return (True, dbus.Array([], signature="(sss)"))
        self.answer("EnableUnitFiles", [[str(f) for f in files], bool(runtime), bool(force)],
                    reply, error, enable)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--unit", required=True)
    parser.add_argument("--record")
    parser.add_argument("--load", default="loaded")
    parser.add_argument("--active", default="inactive")
    parser.add_argument("--file", default="disabled")
    parser.add_argument("--deny", action="append", default=[])
    parser.add_argument("--hang", action="append", default=[])
    parser.add_argument("--unit-file")
    parser.add_argument("--pid-file")
    options = parser.parse_args()

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    state = {"name": options.unit, "load": options.load, "active": options.active,
             "file": options.file, "unit_file": options.unit_file,
             "pid_file": options.pid_file}
    manager = Manager(bus, state, options.record, options.deny, options.hang)
    unit = Unit(bus, options.unit, state)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)

    loop = GLib.MainLoop()
    for number in (signal.SIGTERM, signal.SIGINT):
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, number, loop.quit)
    loop.run()
    del name, unit, manager
    return 0


if __name__ == "__main__":
    sys.exit(main())
