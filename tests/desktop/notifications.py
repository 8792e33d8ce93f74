#!/usr/bin/python3
"""A stand-in for the desktop's notification server, for tests on a private session bus.

Owns org.freedesktop.Notifications, gives out ids, and writes every Notify and
CloseNotification call as one JSON line to the record file (--record, else the
KESTROVA_NOTIFICATIONS_RECORD variable), and each read of a property as {"method":
"Get", ...}. A test drives what a user would do through
the org.kestrova.test.NotificationsControl interface on the same object:
InvokeAction(id, action_key) and Close(id, reason) emit the server's signals, and
SetInhibited(on) turns do-not-disturb (the `Inhibited` property, off at first) on or off,
and DropInhibited() takes the property away, as servers without it answer.

  notifications.py [--record FILE] [--capabilities body,actions] [--silent]

--silent owns the name but never answers a call, like a server that hangs.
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

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"
CONTROL = "org.kestrova.test.NotificationsControl"
PROPERTIES = "org.freedesktop.DBus.Properties"


def plain(value):
    """A D-Bus value as JSON can hold it (dbus.Boolean is an int underneath)."""
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.String, dbus.ObjectPath, dbus.Signature)):
        return str(value)
    if isinstance(value, (int, float)):
        return value
    if isinstance(value, dbus.Dictionary):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (list, tuple, dbus.Array, dbus.Struct)):
        return [plain(v) for v in value]
    return str(value)


class Server(dbus.service.Object):
    def __init__(self, bus, record, capabilities, silent):
        super().__init__(bus, PATH)
        self.record = record
        self.capabilities = capabilities
        self.silent = silent
        self.shown = set()
        self.next_id = 1
        self.unanswered = []  # kept so a silent server's calls stay open
        self.inhibited = False  # None: the server has no such property

    def write(self, entry):
        if self.record:
            with open(self.record, "a", encoding="utf-8") as out:
                out.write(json.dumps(entry) + "\n")

    def hold(self, reply, error):
        self.unanswered.append((reply, error))

    @dbus.service.method(NAME, out_signature="as", async_callbacks=("reply", "error"))
    def GetCapabilities(self, reply, error):
        if self.silent:
            return self.hold(reply, error)
        reply(self.capabilities)

    @dbus.service.method(NAME, out_signature="ssss", async_callbacks=("reply", "error"))
    def GetServerInformation(self, reply, error):
        if self.silent:
            return self.hold(reply, error)
        reply("kestrova-test", "Kestrova", "1", "1.2")

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u",
                         sender_keyword="sender", async_callbacks=("reply", "error"))
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints,
               expire_timeout, sender, reply, error):
        if self.silent:
            return self.hold(reply, error)
        if replaces_id in self.shown:
            given = int(replaces_id)
        else:
            given = self.next_id
            self.next_id += 1
        self.shown.add(given)
        self.write({"method": "Notify", "id": given, "sender": str(sender),
                    "app_name": str(app_name), "replaces_id": int(replaces_id),
                    "app_icon": str(app_icon), "summary": str(summary), "body": str(body),
                    "actions": plain(actions), "hints": plain(hints),
                    "expire_timeout": int(expire_timeout)})
        reply(dbus.UInt32(given))

    @dbus.service.method(NAME, in_signature="u", sender_keyword="sender",
                         async_callbacks=("reply", "error"))
    def CloseNotification(self, given, sender, reply, error):
        if self.silent:
            return self.hold(reply, error)
        self.write({"method": "CloseNotification", "id": int(given), "sender": str(sender)})
        if given in self.shown:
            self.shown.discard(given)
            self.NotificationClosed(given, dbus.UInt32(3))
        reply()

    @dbus.service.signal(NAME, signature="us")
    def ActionInvoked(self, given, action_key):
        pass

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, given, reason):
        pass

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v",
                         sender_keyword="sender", async_callbacks=("reply", "error"))
    def Get(self, interface, name, sender, reply, error):
        if self.silent:
            return self.hold(reply, error)
        self.write({"method": "Get", "interface": str(interface), "property": str(name),
                    "sender": str(sender)})
        if interface == NAME and name == "Inhibited" and self.inhibited is not None:
            return reply(dbus.Boolean(self.inhibited))
        error(dbus.exceptions.DBusException(
            "No such property", name="org.freedesktop.DBus.Error.UnknownProperty"))

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        if interface != NAME or self.inhibited is None:
            return dbus.Dictionary({}, signature="sv")
        return {"Inhibited": dbus.Boolean(self.inhibited)}

    @dbus.service.signal(PROPERTIES, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass

    @dbus.service.method(CONTROL, in_signature="b")
    def SetInhibited(self, on):
        if bool(on) != self.inhibited:
            self.inhibited = bool(on)
            self.PropertiesChanged(NAME, {"Inhibited": dbus.Boolean(self.inhibited)},
                                   dbus.Array([], signature="s"))

    @dbus.service.method(CONTROL)
    def DropInhibited(self):
        self.inhibited = None

    @dbus.service.method(CONTROL, in_signature="us")
    def InvokeAction(self, given, action_key):
        self.ActionInvoked(dbus.UInt32(given), action_key)

    @dbus.service.method(CONTROL, in_signature="uu")
    def Close(self, given, reason):
        self.shown.discard(given)
        self.NotificationClosed(dbus.UInt32(given), dbus.UInt32(reason))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--record", default=os.environ.get("KESTROVA_NOTIFICATIONS_RECORD"))
    parser.add_argument("--capabilities", default="body,actions")
    parser.add_argument("--silent", action="store_true")
    options = parser.parse_args()

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    capabilities = [c for c in options.capabilities.split(",") if c]
    server = Server(bus, options.record, capabilities, options.silent)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)

    loop = GLib.MainLoop()
    for number in (signal.SIGTERM, signal.SIGINT):
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, number, loop.quit)
    loop.run()
    del name, server
    return 0


if __name__ == "__main__":
    sys.exit(main())
