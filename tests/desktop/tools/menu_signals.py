#!/usr/bin/python3
# Prints each com.canonical.dbusmenu signal on the session bus (or each signal of the
# interfaces named as arguments) as its member name, one a line, as a tray host hears them. "ready" once it listens; "mark N" when the test sends
# the signal org.kestrova.Test.Mark with N: the bus hands one sender's messages on in
# order, so every menu signal sent before whatever the test did last is printed before it.
import sys

import dbus
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()


def heard(*arguments, member=None, interface=None):
    if interface == "org.kestrova.Test":
        print("mark %s" % arguments[0], flush=True)
    else:
        print(member, flush=True)


for interface in (sys.argv[1:] or ["com.canonical.dbusmenu"]) + ["org.kestrova.Test"]:
    bus.add_signal_receiver(heard, dbus_interface=interface, member_keyword="member",
                            interface_keyword="interface")
# A call answered after the match rules were added: they are in force.
bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus").GetId(
    dbus_interface="org.freedesktop.DBus")
print("ready", flush=True)
GLib.MainLoop().run()
