#!/usr/bin/python3
"""Grabs the whole X screen to a PNG: grab.py PATH"""
import sys

import gi

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402

root = Gdk.get_default_root_window()
picture = Gdk.pixbuf_get_from_window(root, 0, 0, root.get_width(), root.get_height())
if picture is None:
    sys.exit("grab.py: the screen could not be read")
picture.savev(sys.argv[1], "png", [], [])
