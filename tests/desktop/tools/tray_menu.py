#!/usr/bin/python3
# Reads the tray as a desktop's panel does: the items the StatusNotifierWatcher holds,
# each item's menu over com.canonical.dbusmenu, and the icon's pixels.
#   tray_menu.py labels          one line per menu label of the last registered item
#   tray_menu.py click LABEL     sends "clicked" to the item with that label
#   tray_menu.py icon            a digest of the item's icon pixmaps
#   tray_menu.py pixels SIZE     the icon's pixmap SIZE pixels wide: its ARGB bytes in hex
#   tray_menu.py tooltip         the item's tooltip title
#   tray_menu.py call            for each line "INTERFACE MEMBER SIGNATURE JSON-ARGUMENTS"
#                                on stdin, calls it on the menu's object and prints
#                                "reply" (with its length when it is an array) or
#                                the error's name
import hashlib
import json
import sys

import dbus

bus = dbus.SessionBus()
watcher = bus.get_object("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher")
items = watcher.Get("org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems",
                    dbus_interface="org.freedesktop.DBus.Properties")
if not items:
    sys.exit(3)
name, path = items[-1].split("/", 1)
item = bus.get_object(name, "/" + path)
props = dbus.Interface(item, "org.freedesktop.DBus.Properties")


def layout():
    menu_path = props.Get("org.kde.StatusNotifierItem", "Menu")
    menu = dbus.Interface(bus.get_object(name, menu_path), "com.canonical.dbusmenu")
    # A panel tells the menu it is about to open before it reads it.
    menu.AboutToShow(0)
    _, (_, _, children) = menu.GetLayout(0, -1, [])
    entries = []
    for child in children:
        ident, properties, _ = child
        if properties.get("type") == "separator":
            entries.append((ident, "-"))
        else:
            entries.append((ident, str(properties.get("label", ""))))
    return menu, entries


command = sys.argv[1]
if command == "labels":
    for _, label in layout()[1]:
        print(label)
elif command == "click":
    menu, entries = layout()
    for ident, label in entries:
        if label.replace("&", "") == sys.argv[2]:
            menu.Event(ident, "clicked", dbus.String(""), dbus.UInt32(0))
            sys.exit(0)
    sys.exit(4)
elif command == "tooltip":
    _, _, title, _ = props.Get("org.kde.StatusNotifierItem", "ToolTip")
    print(title)
elif command == "icon":
    pixmaps = props.Get("org.kde.StatusNotifierItem", "IconPixmap")
    digest = hashlib.sha1()
    for width, height, data in pixmaps:
        digest.update(bytes(data))
    print(digest.hexdigest())
elif command == "pixels":
    for width, height, data in props.Get("org.kde.StatusNotifierItem", "IconPixmap"):
        if width == int(sys.argv[2]):
            print(bytes(data).hex())
            break  # Qt may hand the same size twice
elif command == "call":
    menu_path = props.Get("org.kde.StatusNotifierItem", "Menu")
    for line in sys.stdin:
        interface, member, signature, arguments = line.split(" ", 3)
        signature = "" if signature == "-" else signature
        try:
            answer = bus.call_blocking(name, menu_path, interface, member, signature,
                                       json.loads(arguments), timeout=60)
            print("reply %d" % len(answer) if isinstance(answer, dbus.Array) else "reply",
                  flush=True)
        except dbus.DBusException as error:
            print(error.get_dbus_name(), flush=True)
