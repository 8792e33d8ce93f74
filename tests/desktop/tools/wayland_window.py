#!/usr/bin/python3
"""A Wayland-native test window (GTK 4) for the Wayland desktop tests.

    wayland_window.py APP_ID [--ignore-close]

Shows one window whose Wayland app id is APP_ID, prints "ready 0" once it is
mapped, and exits 0 when the window is closed (unless --ignore-close).
"""
import sys

import gi

gi.require_version("Gtk", "4.0")
from gi.repository import Gio, GLib, Gtk  # noqa: E402


def main():
    app_id = sys.argv[1]
    ignore_close = "--ignore-close" in sys.argv[2:]
    app = Gtk.Application(application_id=app_id, flags=Gio.ApplicationFlags.NON_UNIQUE)

    def activate(application):
        window = Gtk.ApplicationWindow(application=application, title=app_id)
        window.set_default_size(320, 200)
        window.connect("close-request", lambda _window: ignore_close)
        window.connect("map", lambda _window: GLib.idle_add(lambda: print("ready 0", flush=True)))
        window.present()

    app.connect("activate", activate)
    return app.run([])


if __name__ == "__main__":
    sys.exit(main())
