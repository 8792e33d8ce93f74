#!/usr/bin/python3
"""Tab through the real program's main window and each sheet its user reaches, with real
key presses inside the desktop test session, until the focus comes round again. Each
control the accessibility bus says took the focus must show the kit's ring on the screen:
a line of its colour (amber, or the ground's on an amber fill) just inside the control's
edge, there while it holds the focus and gone once the focus moves on. Every control
without one is listed, and the two grabs it was read from stay in --out.

The windows: the main window, the rule editor, Settings and its activity log, devices page
and review of a backup, Pending changes, the + Add popover, + Add > Application (its list
one stop of Tab, whose arrows move the ring from row to row) and > Website, the web
filter's offer, the week sheet and its day editor, Apply windows, the Anchor half, the
right-click menus Tab reaches (a Rules row's, opened with the Menu key and with Shift+F10, a
held row's and a week block's: each starts on its first item and Down walks the rest, the
bus naming each item as it becomes current), the help window and each of its topics; then,
started again with a dozen more websites, Apply windows and Settings scrolled to their ends
and walked from outside their scrolled parts, every control the keys reach in view as it
takes the ring; started again with a phone on the link, the Anchor's schedule, scope and
devices screens and Settings > Devices; started again with the Anchor holding, its held
rows and a held row's menu; last, started on an empty store, the onboarding's welcome and
choice. The offscreen Look test asks the same of each screen the program's views make; this asks it of
the program as it runs.

    tests/desktop/session.sh /usr/bin/python3 tests/desktop/app/rings.py \
        --program build/test/src/app/kestrova --out build/test/ui-renders/desktop/rings
Exits 77 (a skip for ctest) when the accessibility bus or its Python binding is missing.
"""

import argparse
import json
import os
import sqlite3
import sys
import time

try:
    import desktop_walk  # puts the journey's modules on the path
    import accessible
    import fit
    from accessible import Atspi, GLib, extents
    from journey import Failure, wait_for
except (ImportError, ValueError) as missing:
    print(f"SKIP: {missing} (scripts/install-test-deps)")
    sys.exit(77)

# The kit's colours (src/ui/Ember.cpp): the ring is amber, or the ground's on a fill near it.
AMBER = (245, 158, 74)
GROUND = (15, 13, 11)
# How far off the ring's colour a pixel of its line may read, and how far the same pixel
# must read once the focus has gone: the offscreen check's "changes clearly".
NEAR = 40
APART = 64
# The ring lies just inside the control's edge; the band read reaches a pixel outside it
# (the bus rounds) and some way in: a capsule is drawn up to 6 px inside its rectangle,
# and the dark ring on an amber-like fill 2 px inside the capsule.
OUTSIDE = 1
INSIDE = 12
# A control no Tab can leave, or a cycle that never closes, ends the walk of its window.
MOST_STEPS = 120
# How often the screen is read again while waiting on it.
POLL = 0.02
# How long a ring has to be drawn, or taken away, on the sanitized build of a busy machine:
# an upper limit on a state, reached only by a control at fault.
PAINTED_WITHIN = 10

# The keys that open a control's menu: the Menu key, and F10 with Shift held.
MENU_KEY = 0xFF67
F10 = 0xFFC7
SHIFT = 1  # X's mask for Shift, locked while F10 is pressed

HELP = "Kestrova Help"
# An application the + Add sheet lists.
NAME = "Ring Player"
NAME_ID = "org.kestrova.RingPlayer"
OTHER = "Ring Reader"
OTHER_ID = "org.kestrova.RingReader"


def state():
    """Two targets, one with a window (its times are fields Tab goes through, and the week
    sheet has blocks to): the sidebar, the editor and Apply windows have rows to Tab to."""
    def target(number, kind, nickname, windows=()):
        return {"id": f"00000000-0000-4000-8000-00000000000{number}", "kind": kind,
                "nickname": nickname,
                "rule": {"windows": list(windows), "dailyBudgetMinutes": 120},
                "addedAt": "2026-01-01T00:00:00Z"}
    evening = {"startMinute": 1080, "endMinute": 1320, "days": 127}
    return {"config": {"targets": [
        target(1, {"macApp": {"bundleID": "org.example.Chess"}}, "Chess", [evening]),
        target(2, {"host": {"_0": "news.example.com"}}, "News")],
        "loosenDelayHours": 24}, "pending": [], "runtime": {}}


def band(box, outside=OUTSIDE):
    """The points of `box` (x, y, width, height) where the ring lies: from `outside` pixels
    outside its edge to INSIDE pixels in, as offsets from its corner."""
    _, _, width, height = box
    for y in range(-outside, height + outside):
        for x in range(-outside, width + outside):
            if min(x, y, width - 1 - x, height - 1 - y) < INSIDE:
                yield x, y


def ring_pixels(focused, at, plain, plain_at, item=False):
    """How many pixels of the band round the control read the ring's colour in the
    `focused` screen with the control at `at`, and clearly otherwise in the `plain` one
    with it at `plain_at`. A menu `item` touches the next one, and the bus's box of it is
    exact: its band stops at its edge, and on the menu's quiet fill its ring is amber."""
    count = 0
    for dx, dy in band(at, 0 if item else OUTSIDE):
        x, y = at[0] + dx, at[1] + dy
        px, py = plain_at[0] + dx, plain_at[1] + dy
        if not (0 <= x < focused.width and 0 <= y < focused.height
                and 0 <= px < plain.width and 0 <= py < plain.height):
            continue
        one, other = focused.pixel(x, y), plain.pixel(px, py)
        if distance(one, other) < APART:
            continue
        # The dark ring counts where it covers what read clearly lighter before.
        if distance(one, AMBER) <= NEAR or (not item and distance(one, GROUND) <= NEAR):
            count += 1
    return count


def enough(box):
    """The ring the eye finds: as many pixels as half its sides, as the offscreen check asks."""
    return max(4, (box[2] + box[3]) // 2)


def moved(before, after, box):
    """Whether most of `box` reads otherwise in `after`: the page scrolled under it. Every
    third pixel of every third row is enough to tell."""
    x, y, width, height = box
    points = [(px, py) for py in range(max(0, y), min(y + height, after.height), 3)
              for px in range(max(0, x), min(x + width, after.width), 3)]
    apart = sum(1 for px, py in points
                if distance(before.pixel(px, py), after.pixel(px, py)) >= APART)
    return apart * 2 > len(points)


def distance(one, other):
    return max(abs(one[0] - other[0]), abs(one[1] - other[1]), abs(one[2] - other[2]))


def rows(screen, box):
    """The bytes of each row of `box`, cut to the screen."""
    x, y, width, height = box
    left, right = max(0, x), min(screen.width, x + width)
    for py in range(max(0, y), min(screen.height, y + height)):
        at = py * screen.stride
        yield screen.bytes[at + left * screen.channels:at + right * screen.channels]


class Focus(accessible.FocusWatch):
    """The controls that take the keyboard focus, as the bus announces them, in order, and
    the one that holds it."""

    def __init__(self):
        self.current = None
        super().__init__()

    def _heard(self, event):
        if event.detail1:
            self.heard.append(event.source)
            self.current = event.source

    def wait_named(self, name):
        """Until a control named `name` takes the focus (a popup's row: Qt leaves popups out
        of the tree but announces the focus inside them)."""
        wait_for(f"{name!r} to take the focus", lambda: self.pump() or any(
            accessible._name(node) == name for node in self.heard))

    def holds(self, node):
        """Whether `node` holds the focus, asked of the program: its answer comes after any
        focus it announced before, so pump() has those once this returns."""
        try:
            node.clear_cache()
            return node.get_state_set().contains(Atspi.StateType.FOCUSED)
        except Exception:  # gone with the focus
            return False

    def after_tab(self, before):
        """The control that holds the focus once a Tab pressed on the screen `before` has
        done something, and whether the focus stayed inside the control that held it (a time
        field's next section, the week's next block, the only control of a sheet)."""
        deadline = time.monotonic() + accessible.FIND_TIMEOUT
        current = self.current
        box = None
        if current is not None:
            try:
                box = extents(current)
            except Exception:
                box = None
        while True:
            self.pump()
            if self.heard:
                # A list names its row just after itself: asked, the program has said it.
                self.holds(self.heard[-1])
                self.pump()
                return self.heard[-1], False
            if box is not None and changed(before, fit.Screen(), box):
                if self.holds(current):
                    self.pump()
                    if not self.heard:
                        return current, True
            if time.monotonic() > deadline:
                raise Failure("Tab changed nothing the accessibility bus or the screen showed")
            time.sleep(POLL)


def changed(before, after, box):
    """Whether any pixel of `box` reads clearly otherwise in `after`."""
    step = after.channels
    for one, other in zip(rows(before, box), rows(after, box)):
        if one != other and any(distance(one[at:at + 3], other[at:at + 3]) >= APART
                                for at in range(0, len(one), step)):
            return True
    return False


def focusable(ui, window):
    """The controls of `window` Tab can reach: not the menu bar's, which Alt and the pointer
    open, nor a nameless filler that takes the focus from a click alone."""
    wanted = (Atspi.StateType.FOCUSABLE, Atspi.StateType.SENSITIVE)
    found = []
    for node in ui.all(within=window):
        try:
            states = node.get_state_set()
        except Exception:
            continue
        role = accessible.role(node)
        if all(states.contains(state) for state in wanted) and role not in (
                "menu", "menu item", "menu bar") and (role != "filler" or accessible._name(node)):
            found.append(node)
    return found


def active(window):
    try:
        window.clear_cache()
        return window.get_state_set().contains(Atspi.StateType.ACTIVE)
    except Exception:
        return False


def describe(node):
    return f"{accessible.role(node)} {accessible._name(node)!r}"


class Step:
    """A control Tab landed on: where it stood and the screen that showed it focused."""

    def __init__(self, node, box, screen, item=False):
        self.node, self.box, self.screen, self.item = node, box, screen, item
        self.described = describe(node)  # a menu's item goes with the menu


class Run(desktop_walk.Run):
    def __init__(self, args):
        super().__init__(args, "rings", state())
        # Qt announces the focus only to a listener that was there before it started.
        self.focus = Focus()
        self.faults = []
        self.walked = 0
        self.windows = []
        for name, app_id in ((NAME, NAME_ID), (OTHER, OTHER_ID)):
            with open(os.path.join(self.data, "applications", app_id + ".desktop"), "w") as entry:
                entry.write(f"[Desktop Entry]\nType=Application\nName={name}\nExec=/bin/true\n")
        # The desktop's animations off: the ember glow behind the toolbar drifts otherwise,
        # and a grab of it passes for a ring, or hides one.
        settings = os.path.join(self.env["XDG_CONFIG_HOME"], "glib-2.0", "settings")
        os.makedirs(settings)
        with open(os.path.join(settings, "keyfile"), "w") as keyfile:
            keyfile.write("[org/gnome/desktop/interface]\nenable-animations=false\n")
        self.env["GSETTINGS_BACKEND"] = "keyfile"

    # The walk of one window.

    def drawn_focused(self, node, box, before, previous, item=False):
        """The screen once the ring round `node` is drawn, read against `before` (the screen
        ahead of the Tab); where the page scrolled under it, or brought it where the control
        before it stood, once the screen there has settled."""
        deadline = time.monotonic() + PAINTED_WITHIN
        last = None
        while True:
            self.focus.holds(node)  # the program has drawn what it had to before answering
            screen = fit.Screen()
            if ring_pixels(screen, box, before, box, item) >= enough(box):
                return screen
            if last is not None and not changed(last, screen, box) and (
                    moved(before, screen, box) or (previous is not None and previous.box == box)):
                return screen
            if time.monotonic() > deadline:
                return screen
            last = screen
            time.sleep(POLL)

    def judged(self, step, where, index, plain=None):
        """The ring of `step`'s control, read against the screen once the focus has left it
        (or `plain`); a fault when it shows too little of one."""
        deadline = time.monotonic() + PAINTED_WITHIN
        fixed = plain
        while True:
            try:
                now = extents(step.node) if fixed is None else step.box
            except Exception:  # the control went with the focus
                now = step.box
            plain = fixed if fixed is not None else fit.Screen()
            found = ring_pixels(step.screen, step.box, plain, now, step.item)
            if found >= enough(step.box) or fixed is not None or time.monotonic() > deadline:
                break
            time.sleep(POLL)
        print(f"      {step.described} at {step.box}: {found} pixels of ring", flush=True)
        if found < enough(step.box):
            name = f"{where}-{index:02d}"
            self.keep(step.screen, name + "-focused")
            self.keep(plain, name + "-left")
            x, y, width, height = step.box
            self.faults.append(f"{where}: {step.described} at {x},{y} {width}x{height} (Tab "
                               f"{index}) shows no ring ({found} of {enough(step.box)} pixels)")
        return found

    def tab_round(self, where, window, key="Tab", most=None, in_view=False):
        """Tab (or `key`, a key's name or what presses it) from where the focus is until it
        comes back to a control it reached before; each control's ring read as the next
        press takes the focus on. In a window with one control, Tab has nowhere to take it:
        its ring is read against the screen before. A popup, which the bus leaves out of the
        tree, is walked with no window; a long list's arrows only for its `most` first rows.
        With `in_view`, each control must stand wholly inside what shows of every control
        that holds it (a scrolled list's rows inside the list) as it takes the focus.
        Returns the controls reached."""
        press = key if callable(key) else lambda: accessible.key(key)
        alone = window is not None and len(focusable(self.ui, window)) == 1
        if window is not None:
            # A key pressed before the window is active again (a picker just closed over
            # it) goes nowhere.
            wait_for(f"the {where} active", lambda: active(window))
        self.focus.pump()  # the control that holds the focus, as last announced
        steps = []
        previous = None
        before = fit.Screen()
        for index in range(MOST_STEPS):
            self.focus.forget()
            press()
            node, inside = self.focus.after_tab(before)
            if inside and previous is not None and node == previous.node:
                before = fit.Screen()
                continue
            if previous is not None:
                self.judged(previous, where, len(steps) - 1)
            if any(node == step.node for step in steps) or len(steps) == most:
                break
            box = extents(node)
            if box[2] <= 0 or box[3] <= 0:
                raise Failure(f"{where}: the focused {describe(node)} has no place on the screen")
            hidden = out_of_view(node, box) if in_view else None
            if hidden is not None:
                self.faults.append(f"{where}: {describe(node)} at {box} (Tab {len(steps)}) took "
                                   f"the focus out of view, outside {hidden}")
            screen = self.drawn_focused(node, box, before, previous)
            previous = Step(node, box, screen)
            steps.append(previous)
            if alone:
                self.judged(previous, where, 0, plain=before)
                break
            before = screen
        else:
            raise Failure(f"{where}: the focus never came round in {MOST_STEPS} Tabs")
        print(f"    {where}: {len(steps)} controls, the focus back on {describe(node)}", flush=True)
        self.walked += len(steps)
        self.windows.append(where)
        return [step.node for step in steps]

    def tab_to(self, node, where, window=None):
        """Tab from where the focus is until `node` holds it, in `window` once it is active."""
        wait_for(f"the {where} active", lambda: active(window or self.main()))
        for _ in range(MOST_STEPS):
            if self.focus.holds(node):
                return
            self.focus.forget()
            before = fit.Screen()
            accessible.key("Tab")
            self.focus.after_tab(before)
        raise Failure(f"{where}: Tab never reached {describe(node)}")

    def menu_round(self, where, opened, names, close="Escape"):
        """The menu `opened` by a key on the control that holds the focus: its first item
        current at once, and Down taking the current item on through `names`. The bus must
        name each item as it becomes current, and each must show the ring, read against the
        screen once the next item is current (the last's, once `close` has closed the menu)."""
        self.focus.forget()
        before = fit.Screen()
        opened()
        steps = []
        previous = None
        for index, name in enumerate(names):
            if index > 0:
                self.focus.forget()
                accessible.key("Down")
            node = self.wait_item(where, name)
            if node is None and index == 0:
                self.faults.append(f"{where}: the menu opened from the keyboard has no current item")
                accessible.key("Down")
                node = self.wait_item(where, name)
            if node is None and index == 0:
                self.faults.append(f"{where}: no menu opened, or the bus names no item of it")
                return
            if node is None:
                raise Failure(f"{where}: the menu's current item {name!r} is not on the "
                              f"accessibility bus (heard {[describe(n) for n in self.focus.heard]})")
            if accessible._name(node) != name or not self.focus.holds(node):
                raise Failure(f"{where}: the bus names {describe(node)} the current item, "
                              f"not the menu item {name!r}")
            if previous is not None:
                self.judged(previous, where, index - 1)
            box = extents(node)
            previous = Step(node, box, self.drawn_focused(node, box, before, previous, True), True)
            steps.append(previous)
            before = previous.screen
        accessible.key(close)
        wait_for(f"the {where} menu to close", lambda: not self.focus.holds(previous.node))
        self.judged(previous, where, len(names) - 1, plain=wait_for(
            f"the {where} menu gone from the screen",
            lambda: (lambda screen: screen if changed(previous.screen, screen, previous.box)
                     else None)(fit.Screen())))
        print(f"    {where}: {len(steps)} menu items", flush=True)
        self.walked += len(steps)
        self.windows.append(where)

    def wait_item(self, where, name):
        """The menu item the bus names current, or None once it has said none for a while."""
        try:
            return wait_for(f"{where}: the bus to name the current item {name!r}",
                            self.current_item, timeout=PAINTED_WITHIN)
        except Failure:
            return None

    def current_item(self):
        """The menu item the bus last said took the focus, once it has said one."""
        self.focus.pump()
        items = [node for node in self.focus.heard if accessible.role(node) == "menu item"]
        return items[-1] if items else None

    def menus(self):
        """The right-click menus Tab reaches, opened from the keyboard: a Rules row's with
        the Menu key (its item, chosen with Return, puts Chess in the Anchor), the Anchor's
        held row's from its remove button, a week block's, and the next Rules row's with
        Shift+F10."""
        accessible.click(self.ui.find("check box", "Rules"))
        chess = self.ui.find("filler", "Chess")
        self.tab_to(chess, "rules-row-menu")
        self.menu_round("rules-row-menu", lambda: key_sym(MENU_KEY),
                        ["Also hold it in the Anchor"], close="Return")
        accessible.click(self.ui.find("check box", "Anchor"))
        remove = self.ui.find("push button", "Take it off the list", within=self.main())
        self.tab_to(remove, "held-row-menu")
        self.menu_round("held-row-menu", lambda: key_sym(MENU_KEY), ["Open its rule"])
        accessible.click(self.ui.find("check box", "Rules"))
        self.editor()
        accessible.press(self.ui.find(name="Visualize windows"))
        sheet = self.ui.find("dialog", contains="Week")
        self.drawn(sheet, "week-block-menu")
        # The pointer rests on the main window beside the sheet: as the menu closes, the keys
        # go back to the sheet, not to the window under the pointer, and Escape closes it.
        x, y, width, height = extents(self.main())
        Atspi.generate_mouse_event(x + 20, y + height // 2, "abs")
        self.tab_to(self.ui.find("slider", "Window on Sunday", within=sheet), "week-block-menu",
                    sheet)
        self.menu_round("week-block-menu", lambda: key_sym(MENU_KEY),
                        ["Open Sunday", "Remove window"])
        accessible.key("Escape")
        wait_for("the week sheet to close", lambda: not self.dialogs())
        self.tab_to(self.ui.find("filler", "News"), "rules-row-menu-shift-f10")
        self.menu_round("rules-row-menu-shift-f10", lambda: key_sym(F10, shift=True),
                        ["Also hold it in the Anchor"])

    def verdict(self):
        print(f"    {len(self.windows)} windows walked: {', '.join(self.windows)}", flush=True)
        if self.faults:
            raise Failure(f"{len(self.faults)} faults of the focus and its ring:\n  "
                          + "\n  ".join(self.faults))
        print(f"    every one of {self.walked} focused controls shows its ring", flush=True)

    # The windows and sheets.

    def main(self):
        return self.ui.find("frame", within=self.ui.node)

    def main_window(self):
        self.start_kestrova()
        self.ui.find("push button", "Settings")
        desktop_walk.drawn_dark("the main window drawn", extents(self.main()))
        self.tab_round("main-window", self.main())

    def sheet(self, where, opened, role="dialog", name=None, contains=None):
        """Opens a sheet with `opened`, Tabs round it and closes it with Escape."""
        opened()
        sheet = self.ui.find(role, name, contains=contains)
        self.drawn(sheet, where)
        self.tab_round(where, sheet)
        accessible.key("Escape")
        wait_for(f"the {where} to close", lambda: not self.dialogs())

    def press(self, name):
        return lambda: accessible.press(self.ui.find("push button", name))

    def settings(self):
        self.sheet("settings", self.press("Settings"), contains="Settings")

    def pending(self):
        self.sheet("pending", self.press("Pending changes"), name="Pending")

    def add_choice(self, *keys):
        """The toolbar's + Add, and the keys that pick one of its choices."""
        def opened():
            self.focus.forget()
            accessible.press(self.ui.find("push button", "Add"))
            self.focus.wait_named("Application")
            for key in keys:
                accessible.key(key)
        return opened

    def add_application(self):
        """The sheet's list is one stop of Tab, on its first application; Down moves the
        focus, and the ring, to the next."""
        self.add_choice("Return")()
        sheet = self.ui.find("dialog", "Add an app")
        self.ui.find("list item", contains=f"{NAME}, {NAME_ID}", within=sheet)
        self.drawn(sheet, "add-application")
        reached = self.tab_round("add-application", sheet)
        rows = [node for node in reached if accessible.role(node) == "list item"]
        if len(rows) != 1:
            raise Failure(f"Tab reached {len(rows)} rows of the list of applications, not one")
        while not self.focus.holds(rows[0]):
            self.focus.forget()
            accessible.key("Tab")
            self.focus.after_tab(fit.Screen())
        self.tab_round("add-application-list", sheet, key="Down", most=2)
        accessible.key("Escape")
        wait_for("the add-application to close", lambda: not self.dialogs())

    def add_popover(self):
        """The toolbar's + Add: Tab goes round its two choices."""
        self.add_choice()()
        reached = self.tab_round("add-popover", None)
        accessible.key("Escape")
        wait_for("the + Add popover to close", lambda: not self.focus.holds(reached[-1]))

    def add_website(self):
        self.sheet("add-website", self.add_choice("Down", "Return"), name="Add a website")

    def editor(self):
        """The rule editor of Chess, whose window has times."""
        accessible.click(self.ui.find("filler", "Chess"))
        self.ui.find("push button", "Remove from Kestrova")

    def week(self):
        self.editor()
        self.sheet("week", lambda: accessible.press(self.ui.find(name="Visualize windows")))

    def day_editor(self):
        """The week sheet's Monday, in its day editor."""
        self.editor()
        accessible.press(self.ui.find(name="Visualize windows"))
        sheet = self.ui.find("dialog", contains="Week")
        accessible.press(self.ui.find("push button", "Monday", within=sheet))
        self.ui.find("push button", "Week", within=sheet)
        self.drawn(sheet, "day-editor")
        self.tab_round("day-editor", sheet)
        accessible.key("Escape")
        wait_for("the week sheet to close", lambda: not self.dialogs())

    def rule_editor(self):
        self.editor()
        self.tab_round("rule-editor", self.main())

    def apply_windows(self):
        self.editor()
        self.sheet("apply-windows", self.press("Apply these windows to other apps"),
                   name="Apply windows to")

    def activity_log(self):
        """Settings > the diagnostics row > Activity log."""
        def opened():
            accessible.press(self.ui.find("push button", "Settings"))
            settings = self.ui.find("dialog", contains="Settings")
            row = wait_for("the diagnostics row", lambda: next(
                (button for button in self.ui.all("push button", within=settings)
                 if accessible._name(button) in DIAGNOSES
                 or accessible._name(button).startswith("Kestrova cannot read ")), None))
            accessible.press(row)
            accessible.press(self.ui.find("push button", "Activity log", within=settings))
            self.ui.find("label", "Activity log", within=settings)
        self.sheet("activity-log", opened)

    def anchor(self):
        """The sidebar's Anchor half, and back to the Rules."""
        accessible.click(self.ui.find("check box", "Anchor"))
        self.ui.find(contains="Choose what it holds")
        self.tab_round("anchor", self.main())
        accessible.click(self.ui.find("check box", "Rules"))
        self.ui.find("filler", "Chess")

    def help(self):
        """The help window's hub, then each topic page it opens, left by its back control.
        The window stays up beside the main window."""
        accessible.press(self.ui.find("push button", "Help"))
        window = wait_for("the help window", lambda: next(
            (node for node in self.ui.windows() if accessible._name(node) == HELP), None))
        self.drawn(window, "help")
        topics = [accessible._name(node) for node in self.tab_round("help", window)
                  if accessible.role(node) == "push button"]
        for number, topic in enumerate(topics):
            accessible.press(self.ui.find("push button", topic, within=window))
            back = self.ui.find("push button", "Help", within=window)
            self.tab_round(f"help-topic-{number}", window)
            accessible.press(back)
            wait_for("the help hub", lambda: not self.ui.exists("push button", "Help", within=window))

    def settings_page(self, where, *buttons):
        """Settings, and the page the buttons named lead to."""
        accessible.press(self.ui.find("push button", "Settings"))
        settings = self.ui.find("dialog", contains="Settings")
        for button in buttons:
            accessible.press(self.ui.find("push button", contains=button, within=settings))
        return settings

    def devices(self):
        """Settings > Devices."""
        settings = self.settings_page("devices", "Devices")
        self.ui.find("label", "Devices", within=settings)
        self.drawn(settings, "devices")
        self.tab_round("devices", settings)
        accessible.key("Escape")
        wait_for("the settings to close", lambda: not self.dialogs())

    def import_review(self):
        """Settings > Restore from a file, a backup picked in Qt's picker: its review, of a
        backup holding one more application than the store."""
        path = os.path.join(self.home, "backup.json")
        settings = self.settings_page("import-review")
        self.pick(settings, "Download my setup", path, "Save")
        wait_for("the backup written", lambda: os.path.exists(path) and "targets" in open(path).read())
        with open(path) as written:
            backup = json.load(written)
        targets = find_targets(backup)
        targets.append(dict(targets[0], identifier="org.example.Backed", nickname="Backed up"))
        with open(path, "w") as edited:
            json.dump(backup, edited)
        self.pick(settings, "Restore from a file", path, "Open")
        title = self.ui.find("label", "Restore from a file", within=settings)
        # The window manager does not always hand the sheet the keyboard back as the
        # picker closes; a click on its title does, as it would for its user.
        accessible.click(title)
        self.drawn(settings, "import-review")
        self.tab_round("import-review", settings)
        accessible.key("Escape")
        wait_for("the settings to close", lambda: not self.dialogs())

    def pick(self, settings, button, path, action):
        """The picker `button` opens (Qt's own: no desktop portal runs), a path typed into
        it, then `action`."""
        accessible.press(self.ui.find("push button", button, within=settings))
        picker = self.ui.find("dialog", button)
        accessible.fill(self.ui.find("text", "File name:", within=picker), path)
        accessible.press(self.ui.find("push button", action, within=picker))
        wait_for(f"the picker ({button}) to close", lambda: not self.ui.exists("text", "File name:"))

    def web_filter(self):
        """The web filter's offer, as a website added for the first time brings it."""
        self.add_choice("Down", "Return")()
        sheet = self.ui.find("dialog", "Add a website")
        accessible.fill(self.ui.find("text", "Add a website", within=sheet), "ring.example.org")
        accessible.press(self.ui.find("push button", "Add", within=sheet))
        offer = self.ui.find("dialog", "The web filter")
        self.drawn(offer, "web-filter")
        self.tab_round("web-filter", offer)
        accessible.key("Escape")
        wait_for("the offer to close", lambda: not self.dialogs())

    def scrolled_ends(self):
        """Apply windows, its list longer than the sheet, and Settings, each scrolled to an
        end and walked from outside the scrolled part: Tab from "Select all" with the list
        at its end, Shift+Tab from Apply with it at its top, Tab from Settings' Done with the
        sheet at its end. Every control the keys reach is in view as it takes the ring."""
        self.restarted(lambda: many_targets(self.home))
        self.editor()
        accessible.press(self.ui.find("push button", "Apply these windows to other apps"))
        sheet = self.ui.find("dialog", "Apply windows to")
        self.drawn(sheet, "apply-windows-scrolled")
        toggle = self.ui.find("push button", "Select all", within=sheet)
        self.tab_to(toggle, "apply-windows-at-its-end", sheet)
        self.scroll(sheet, self.ui.find(name=MANY[-1], within=sheet), to_end=True)
        self.tab_round("apply-windows-at-its-end", sheet, in_view=True)
        accessible.press(toggle)  # everything ticked: Apply takes the focus
        apply = self.ui.find("push button", f"Apply to {len(MANY) + 1} sites", within=sheet)
        self.tab_to(apply, "apply-windows-at-its-top", sheet)
        self.scroll(sheet, self.ui.find(name="News", within=sheet), to_end=False)
        self.tab_round("apply-windows-at-its-top", sheet,
                       key=lambda: key_sym(TAB, shift=True), in_view=True)
        accessible.key("Escape")
        wait_for("the apply-windows to close", lambda: not self.dialogs())
        accessible.press(self.ui.find("push button", "Settings"))
        settings = self.ui.find("dialog", contains="Settings")
        self.drawn(settings, "settings-scrolled")
        self.tab_to(self.ui.find("push button", "Done", within=settings), "settings-at-its-end",
                    settings)
        self.scroll(settings, focusable(self.ui, settings)[-1], to_end=True)
        self.tab_round("settings-at-its-end", settings, in_view=True)
        accessible.key("Escape")
        wait_for("the settings to close", lambda: not self.dialogs())

    def scroll(self, window, node, to_end):
        """The pointer's wheel over the middle of `window` until `node` (its last control, or
        its first) shows whole; then the pointer rests on the window's corner."""
        x, y, width, height = extents(window)
        if out_of_view(node, extents(node)) is None:
            raise Failure(f"{describe(node)} shows whole before any scrolling: nothing scrolls")
        wait_for(f"the wheel to bring {describe(node)} into view",
                 lambda: out_of_view(node, extents(node)) is None or Atspi.generate_mouse_event(
                     x + width // 2, y + height // 2, "b5c" if to_end else "b4c") and False,
                 interval=0.1)
        Atspi.generate_mouse_event(x + 4, y + 4, "abs")

    def restarted(self, prepare):
        """Kestrova ended, its home changed by `prepare`, and started again."""
        self.kestrova.terminate()
        self.kestrova.wait(60)
        prepare()
        self.start_kestrova()

    def linked_anchor(self):
        """With this computer and a phone that can lift it on the link, the Anchor's
        schedule, scope and devices screens, each left by its back control; then Settings >
        Devices with both on it."""
        self.restarted(lambda: link_phone(self.home))
        accessible.click(self.ui.find("check box", "Anchor"))
        for row in ("Schedule", "Scope", "Devices"):
            accessible.press(self.ui.find("push button", contains=row, within=self.main()))
            self.ui.find("push button", "Anchor", within=self.main())
            self.tab_round(f"anchor-{row.lower()}", self.main())
            accessible.press(self.ui.find("push button", "Anchor", within=self.main()))
            wait_for("the Anchor half", lambda: not self.ui.exists("push button", "Anchor",
                                                                   within=self.main()))
        accessible.click(self.ui.find("check box", "Rules"))
        self.ui.find("filler", "Chess")
        self.devices()

    def held_anchor(self):
        """The Anchor holding: nothing in a held row takes Tab but the row itself, which
        wears the ring and opens its menu from the keyboard."""
        self.restarted(lambda: hold_anchor(self.home))
        accessible.click(self.ui.find("check box", "Anchor"))
        row = self.ui.find(name="news.example.com", within=self.main())
        self.tab_round("anchor-holding", self.main())
        self.tab_to(row, "held-row-menu-holding")
        self.menu_round("held-row-menu-holding", lambda: key_sym(MENU_KEY), ["Open its rule"])

    def onboarding(self):
        """A first start, the store empty: the welcome, then the choice of a half."""
        def emptied():
            for name in os.listdir(self.home):
                if name.startswith("group.org.kestrova.sqlite"):
                    os.remove(os.path.join(self.home, name))
        self.restarted(emptied)
        self.focus.wait_named("Start")
        desktop_walk.drawn_dark("the welcome drawn", extents(self.main()))
        self.tab_round("onboarding-welcome", self.main())
        accessible.press(self.ui.find("push button", "Start"))
        self.ui.find("radio button", contains="Rules. ")
        self.tab_round("onboarding-choice", self.main())


def out_of_view(node, box):
    """What cuts `node` at `box` off from sight: the first control holding it (up to its
    window) that does not hold the whole box, described with its box; None when it shows
    whole. A pixel of slack for the bus's rounding."""
    x, y, width, height = box
    holder = node.get_parent()
    while holder is not None and accessible.role(holder) != "application":
        try:
            hx, hy, hwidth, hheight = extents(holder)
        except Exception:
            return None
        if hwidth > 0 and hheight > 0 and not (
                hx - 1 <= x and hy - 1 <= y and x + width <= hx + hwidth + 1
                and y + height <= hy + hheight + 1):
            return f"{describe(holder)} at {(hx, hy, hwidth, hheight)}"
        if accessible.role(holder) in ("dialog", "frame", "window"):
            return None
        holder = holder.get_parent()
    return None


TAB = 0xFF09
# Websites enough that the Apply windows list outgrows its sheet.
MANY = [f"site{number:02d}.example.com" for number in range(12)]


def many_targets(home):
    """The two targets and the websites of MANY, without rules."""
    path = os.path.join(home, "group.org.kestrova.sqlite")
    with sqlite3.connect(path) as db:
        many = state()
        for number, host in enumerate(MANY):
            many["config"]["targets"].append({
                "id": f"00000000-0000-4000-8000-0000000001{number:02d}",
                "kind": {"host": {"_0": host}}, "nickname": "",
                "addedAt": "2026-01-01T00:00:00Z"})
        db.execute("INSERT OR REPLACE INTO defaults VALUES ('kestrova.state.v1', 'data', ?)",
                   (json.dumps(many).encode(),))


def key_sym(symbol, shift=False):
    """One key, named by its X keysym, pressed and released; with Shift held if asked."""
    if shift:
        Atspi.generate_keyboard_event(SHIFT, None, Atspi.KeySynthType.LOCKMODIFIERS)
    try:
        Atspi.generate_keyboard_event(symbol, None, Atspi.KeySynthType.SYM)
    finally:
        if shift:
            Atspi.generate_keyboard_event(SHIFT, None, Atspi.KeySynthType.UNLOCKMODIFIERS)


# The diagnostics row's summaries: Settings shows one of them.
DIAGNOSES = {"The web filter is switched off", "The shared store is missing",
             "The web filter is waiting for your password", "Notifications are off",
             "The web filter is not installed", "All good"}


def find_targets(backup):
    """The list of targets in a backup, wherever it nests them."""
    if isinstance(backup, dict):
        if isinstance(backup.get("targets"), list):
            return backup["targets"]
        for value in backup.values():
            found = find_targets(value)
            if found is not None:
                return found
    return None


# This computer's identifier on the link, and the phone beside it.
DESK = "00000000-0000-4000-8000-0000000000d1"
PHONE = "00000000-0000-4000-8000-0000000000f1"


def link_phone(home):
    """This computer and a phone that can lift the Anchor on the link, as linking them
    leaves the store and the sync folder; the Anchor holding a website with one drop time,
    its guide done."""
    path = os.path.join(home, "group.org.kestrova.sqlite")
    with sqlite3.connect(path) as db:
        for key, kind, value in (("kestrova.device.v1", "string", DESK),
                                 ("kestrova.link.name", "string", "Desk"),
                                 ("kestrova.link.enrolled", "bool", 1),
                                 ("kestrova.link.decided", "bool", 1),
                                 ("kestrova.mac.finishedGuides", "stringList", '["anchor"]')):
            db.execute("INSERT OR REPLACE INTO defaults VALUES (?, ?, ?)", (key, kind, value))
        held = state()
        held["config"]["anchor"] = {
            "scope": "chosen", "kinds": [{"host": {"_0": "news.example.com"}}],
            "isAnchored": False, "sequence": 0, "tags": [],
            "schedules": [{"id": "5b000000-0000-4000-8000-000000000001", "minuteOfDay": 1320,
                           "days": 62, "liftMinuteOfDay": 420}]}
        db.execute("INSERT OR REPLACE INTO defaults VALUES ('kestrova.state.v1', 'data', ?)",
                   (json.dumps(held).encode(),))
    cloud = os.path.join(home, "cloud")
    os.makedirs(cloud, exist_ok=True)
    for device, name, platform, release in ((DESK, "Desk", "mac", False),
                                            (PHONE, "Phone", "phone", True)):
        record = {"id": device, "name": name, "platform": platform,
                  "enrolledAt": "2026-01-01T00:00:00Z", "lastSeen": "2026-01-01T00:00:00Z",
                  "canRelease": release}
        with open(os.path.join(cloud, f"kestrova.device.{device}.value"), "w") as value:
            value.write("data\n" + json.dumps(record))


def hold_anchor(home):
    """The Anchor holding a website and an application with no rule, its guide done."""
    path = os.path.join(home, "group.org.kestrova.sqlite")
    with sqlite3.connect(path) as db:
        db.execute("INSERT OR REPLACE INTO defaults VALUES (?, ?, ?)",
                   ("kestrova.mac.finishedGuides", "stringList", '["anchor"]'))
        held = state()
        held["config"]["anchor"] = {
            "scope": "chosen", "isAnchored": True, "sequence": 1, "tags": [], "schedules": [],
            "kinds": [{"host": {"_0": "news.example.com"}},
                      {"macApp": {"bundleID": "org.example.Notes"}}]}
        db.execute("INSERT OR REPLACE INTO defaults VALUES ('kestrova.state.v1', 'data', ?)",
                   (json.dumps(held).encode(),))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--only", help="the windows to walk, by name, comma separated")
    args = parser.parse_args()

    def cases(run):
        chosen = [case for case in (
            run.rule_editor, run.settings, run.pending, run.add_popover,
            run.add_application, run.add_website, run.week, run.day_editor, run.apply_windows,
            run.activity_log, run.import_review, run.web_filter, run.anchor, run.menus, run.help,
            run.scrolled_ends, run.linked_anchor, run.held_anchor, run.onboarding)
                  if not args.only or case.__name__ in args.only.split(",")]
        return [run.main_window] + chosen + [run.verdict]
    return desktop_walk.walk(lambda: Run(args), cases)


if __name__ == "__main__":
    sys.exit(main())
