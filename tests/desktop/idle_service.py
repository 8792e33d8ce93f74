#!/usr/bin/python3
"""A fake session idle service for the desktop tests.

    idle_service.py [--mutter MS] [--screensaver MS]

Owns org.gnome.Mutter.IdleMonitor and/or org.freedesktop.ScreenSaver on the
session bus, each answering the given idle time in milliseconds, and prints
"ready 0" once the names are owned.
"""
import argparse
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib


class Mutter(dbus.service.Object):
    def __init__(self, bus, ms):
        super().__init__(bus, "/org/gnome/Mutter/IdleMonitor/Core")
        self.ms = ms

    @dbus.service.method("org.gnome.Mutter.IdleMonitor", out_signature="t")
    def GetIdletime(self):
        return dbus.UInt64(self.ms)


class ScreenSaver(dbus.service.Object):
    def __init__(self, bus, ms):
        super().__init__(bus, "/org/freedesktop/ScreenSaver")
        self.ms = ms

    @dbus.service.method("org.freedesktop.ScreenSaver", out_signature="u")
    def GetSessionIdleTime(self):
        return dbus.UInt32(self.ms)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mutter", type=int)
    parser.add_argument("--screensaver", type=int)
    options = parser.parse_args()
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    keep = []
    if options.mutter is not None:
        keep.append(dbus.service.BusName("org.gnome.Mutter.IdleMonitor", bus))
        keep.append(Mutter(bus, options.mutter))
    if options.screensaver is not None:
        keep.append(dbus.service.BusName("org.freedesktop.ScreenSaver", bus))
        keep.append(ScreenSaver(bus, options.screensaver))
    print("ready 0", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    sys.exit(main())
