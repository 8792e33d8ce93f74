#!/usr/bin/python3
"""A stand-in for the desktop portal's Settings interface, for tests on a private bus.

Owns org.freedesktop.portal.Desktop and answers Read for one setting, GNOME's
org.gnome.desktop.notifications show-banners (true at first), wrapped in a variant
twice as the portal's Read does. SetShowBanners(on) on org.kestrova.test.PortalControl
changes it and emits SettingChanged. End it with SIGTERM.
"""

import signal
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
SETTINGS = "org.freedesktop.portal.Settings"
CONTROL = "org.kestrova.test.PortalControl"
GROUP = "org.gnome.desktop.notifications"
KEY = "show-banners"


class Portal(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.banners = True

    @dbus.service.method(SETTINGS, in_signature="ss", out_signature="v")
    def Read(self, group, key):
        if group == GROUP and key == KEY:
            return dbus.Boolean(self.banners, variant_level=2)
        raise dbus.exceptions.DBusException(
            "Requested setting not found",
            name="org.freedesktop.portal.Error.NotFound")

    @dbus.service.signal(SETTINGS, signature="ssv")
    def SettingChanged(self, group, key, value):
        pass

    @dbus.service.method(CONTROL, in_signature="b")
    def SetShowBanners(self, on):
        self.banners = bool(on)
        self.SettingChanged(GROUP, KEY, dbus.Boolean(self.banners))


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    portal = Portal(bus)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    loop = GLib.MainLoop()
    for number in (signal.SIGTERM, signal.SIGINT):
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, number, loop.quit)
    loop.run()
    del name, portal
    return 0


if __name__ == "__main__":
    sys.exit(main())
