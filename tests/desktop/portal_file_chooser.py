#!/usr/bin/python3
"""A stand-in for the desktop portal's file chooser, for tests on a private bus.

Owns org.freedesktop.portal.Desktop and serves org.freedesktop.portal.FileChooser
(version 4): OpenFile and SaveFile make a request object, as the portal does, and answer
nothing until the test says so through org.kestrova.test.ChooserControl:
Questions() lists the requests still open as JSON (method, title, parent window, handle,
proposed name, whether a folder is asked), Answer(handle, path) picks a file, Cancel(handle)
cancels, and Closed() lists the requests their caller closed (Request.Close). Hold(True)
makes it a portal that never answers: OpenFile and SaveFile calls get no reply at all, and
Held() counts the calls left so.
End it with SIGTERM.
"""

import json
import signal
import sys
import urllib.parse

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
CHOOSER = "org.freedesktop.portal.FileChooser"
REQUEST = "org.freedesktop.portal.Request"
PROPERTIES = "org.freedesktop.DBus.Properties"
CONTROL = "org.kestrova.test.ChooserControl"


class Request(dbus.service.Object):
    def __init__(self, bus, path, chooser):
        super().__init__(bus, path)
        self.path = path
        self.chooser = chooser

    @dbus.service.method(REQUEST)
    def Close(self):
        self.chooser.close(self.path)

    @dbus.service.signal(REQUEST, signature="ua{sv}")
    def Response(self, response, results):
        pass


class Chooser(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PATH)
        self.bus = bus
        self.open = {}
        self.closed = []
        self.holding = False
        self.held = []

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == CHOOSER and name == "version":
            return dbus.UInt32(4)
        raise dbus.exceptions.DBusException(
            "No such property", name="org.freedesktop.DBus.Error.UnknownProperty")

    def ask(self, method, parent, title, options, sender):
        token = str(options.get("handle_token", f"t{len(self.open) + len(self.closed)}"))
        path = f"{PATH}/request/{sender[1:].replace('.', '_')}/{token}"
        question = {"method": method, "title": str(title), "parent": str(parent), "handle": path,
                    "name": str(options.get("current_name", "")),
                    "folder": bool(options.get("directory", False)),
                    "filters": [[str(f[0]), [str(p[1]) for p in f[1]]]
                                for f in options.get("filters", [])]}
        self.open[path] = (Request(self.bus, path, self), question)
        return dbus.ObjectPath(path)

    def asked(self, method, parent, title, options, sender, reply):
        if self.holding:
            self.held.append(reply)  # kept, never called
            return
        reply(self.ask(method, parent, title, options, sender))

    @dbus.service.method(CHOOSER, in_signature="ssa{sv}", out_signature="o", sender_keyword="sender",
                         async_callbacks=("reply", "error"))
    def OpenFile(self, parent, title, options, sender=None, reply=None, error=None):
        self.asked("OpenFile", parent, title, options, sender, reply)

    @dbus.service.method(CHOOSER, in_signature="ssa{sv}", out_signature="o", sender_keyword="sender",
                         async_callbacks=("reply", "error"))
    def SaveFile(self, parent, title, options, sender=None, reply=None, error=None):
        self.asked("SaveFile", parent, title, options, sender, reply)

    @dbus.service.method(CONTROL, in_signature="b")
    def Hold(self, holding):
        self.holding = bool(holding)

    @dbus.service.method(CONTROL, out_signature="u")
    def Held(self):
        return dbus.UInt32(len(self.held))

    def close(self, path):
        if path in self.open:
            request, _ = self.open.pop(path)
            request.remove_from_connection()
            self.closed.append(path)

    def respond(self, path, response, results):
        request, _ = self.open.pop(str(path))
        request.Response(dbus.UInt32(response), dbus.Dictionary(results, signature="sv"))
        request.remove_from_connection()

    @dbus.service.method(CONTROL, out_signature="s")
    def Questions(self):
        return json.dumps([question for _, question in self.open.values()])

    @dbus.service.method(CONTROL, in_signature="ss")
    def Answer(self, path, chosen):
        uri = "file://" + urllib.parse.quote(chosen)
        self.respond(path, 0, {"uris": dbus.Array([uri], signature="s")})

    @dbus.service.method(CONTROL, in_signature="ss")
    def AnswerUri(self, path, uri):
        """Answers with `uri` as it is, a file's or not."""
        self.respond(path, 0, {"uris": dbus.Array([uri], signature="s")})

    @dbus.service.method(CONTROL, in_signature="s")
    def Cancel(self, path):
        self.respond(path, 1, {})

    @dbus.service.method(CONTROL, out_signature="s")
    def Closed(self):
        return json.dumps(self.closed)


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    chooser = Chooser(bus)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    loop = GLib.MainLoop()
    for number in (signal.SIGTERM, signal.SIGINT):
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, number, loop.quit)
    loop.run()
    del name, chooser
    return 0


if __name__ == "__main__":
    sys.exit(main())
