#!/usr/bin/python3
"""Moves the pointer of a GNOME Shell session a little, as a user's hand would,
through Mutter's remote desktop service on the session bus.

    nudge_pointer.py
"""
import sys

import dbus


def main():
    bus = dbus.SessionBus()
    service = "org.gnome.Mutter.RemoteDesktop"
    desktop = dbus.Interface(bus.get_object(service, "/org/gnome/Mutter/RemoteDesktop"),
                             "org.gnome.Mutter.RemoteDesktop")
    path = desktop.CreateSession()
    session = dbus.Interface(bus.get_object(service, path), "org.gnome.Mutter.RemoteDesktop.Session")
    session.Start()
    session.NotifyPointerMotionRelative(dbus.Double(7.0), dbus.Double(5.0))
    session.Stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
