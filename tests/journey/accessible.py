"""The application's windows as assistive technology reads them (AT-SPI): controls found by
their role and accessible name among what is showing, and pressed or filled in through
their actions, as a screen reader's user would."""

import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# The library gives an application 0.8 s to answer a call, then calls the node gone. The
# sanitized build on a busy machine can take longer, and a node taken for gone makes a
# window that is up look closed; a real hang still fails, later.
CALL_TIMEOUT_MS = 15000
Atspi.set_timeout(CALL_TIMEOUT_MS, 60000)

# How long a control is looked for before the walk gives up on it.
FIND_TIMEOUT = 90


class NotFound(Exception):
    pass


def showing(node):
    try:
        return node.get_state_set().contains(Atspi.StateType.SHOWING)
    except Exception:  # a node that went away while we read it
        return False


def _children(node):
    try:
        count = node.get_child_count()
    except Exception:
        return []
    children = []
    for index in range(count):
        try:
            child = node.get_child_at_index(index)
        except Exception:
            continue
        if child is not None:
            children.append(child)
    return children


def role(node):
    """The node's role name, or "" for a node that went away while we read it."""
    try:
        return node.get_role_name()
    except Exception:
        return ""


def _describe(node):
    try:
        return f"{node.get_role_name()} {node.get_name()!r}"
    except Exception:
        return "(gone)"


def _name(node):
    try:
        return node.get_name() or ""
    except Exception:  # a node that went away while we read it
        return ""


def _matches(node, role, name, contains):
    try:
        if role is not None and node.get_role_name() != role:
            return False
        text = node.get_name() or ""
    except Exception:
        return False
    if name is not None and text != name:
        return False
    if contains is not None and contains not in text:
        return False
    return True


class Application:
    """One running program on the accessibility bus, found by its application name."""

    def __init__(self, name, pid=None, timeout=120):
        self.name = name
        self.pid = pid
        deadline = time.monotonic() + timeout
        while True:
            self.node = self._lookup()
            if self.node is not None:
                return
            if time.monotonic() > deadline:
                raise NotFound(f"{name} never appeared on the accessibility bus")
            time.sleep(0.1)

    def _lookup(self):
        desktop = Atspi.get_desktop(0)
        for application in _children(desktop):
            try:
                if application.get_name() == self.name and (
                        self.pid is None or application.get_process_id() == self.pid):
                    return application
            except Exception:
                continue
        return None

    def all(self, role=None, name=None, contains=None, within=None):
        """Every showing node that matches, in tree order."""
        found = []
        stack = [within or self.node]
        while stack:
            node = stack.pop()
            if node is not self.node and node is not within and not showing(node):
                continue
            if _matches(node, role, name, contains):
                found.append(node)
            stack.extend(reversed(_children(node)))
        return found

    def find(self, role=None, name=None, contains=None, within=None, timeout=FIND_TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            found = self.all(role, name, contains, within)
            if found:
                return found[0]
            if time.monotonic() > deadline:
                wanted = " ".join(part for part in (role, repr(name) if name else None,
                                                    f"containing {contains!r}" if contains else None) if part)
                raise NotFound(f"no showing {wanted} in {self.name}")
            time.sleep(0.1)

    def exists(self, role=None, name=None, contains=None, within=None):
        return bool(self.all(role, name, contains, within))

    def texts(self, within=None):
        """The names of every showing node, for failure reports and text checks."""
        return [_describe(node) for node in self.all(within=within)]

    def windows(self):
        return [node for node in _children(self.node) if showing(node)]

    def window_places(self):
        """Where each showing window stands among the application's windows."""
        places = set()
        for window in self.windows():
            try:
                places.add(window.get_index_in_parent())
            except Exception:  # a window that went away while we read it
                pass
        return places

    def find_new_window(self, known, *names, timeout=FIND_TIMEOUT):
        """A window that was not showing at `known` (window_places()) and shows every
        one of `names`. Only such windows are read, so a window that shows for a moment
        is seen in time even when reading the whole application takes longer."""
        deadline = time.monotonic() + timeout
        while True:
            for window in self.windows():
                try:
                    if window.get_index_in_parent() in known:
                        continue
                except Exception:
                    continue
                shown = {_name(node) for node in self.all(within=window)}
                if all(name in shown for name in names):
                    return window
            if time.monotonic() > deadline:
                raise NotFound(f"no new window of {self.name} showed {names}")
            time.sleep(0.02)


def act(node, *names):
    """Runs the first of the node's actions named `names` (Press, Toggle, ...)."""
    actions = node.get_action_iface()
    if actions is None:
        raise NotFound(f"{_describe(node)} has no actions")
    available = [actions.get_action_name(index) for index in range(actions.get_n_actions())]
    for wanted in names:
        if wanted in available:
            actions.do_action(available.index(wanted))
            return
    raise NotFound(f"{_describe(node)} offers {available}, not {names}")


def click(node):
    """A real pointer click at the middle of the node, for controls whose actions fall short
    of a click (a checkable row's Toggle never emits clicked)."""
    box = node.get_component_iface().get_extents(Atspi.CoordType.SCREEN)
    if box.width <= 0 or box.height <= 0:
        raise NotFound(f"{_describe(node)} has no place on the screen")
    Atspi.generate_mouse_event(box.x + box.width // 2, box.y + box.height // 2, "b1c")


def press(node):
    act(node, "Press")


def fill(node, text):
    """Replaces a text field's contents, as typing would."""
    editable = node.get_editable_text_iface()
    if editable is None:
        raise NotFound(f"{_describe(node)} is not editable")
    editable.set_text_contents(text)


def text_of(node):
    content = node.get_text_iface()
    if content is None:
        return node.get_name() or ""
    return content.get_text(0, content.get_character_count())


def focus(node):
    component = node.get_component_iface()
    if component is not None:
        component.grab_focus()


KEYS = {"Return": 0xFF0D, "Down": 0xFF54, "Up": 0xFF52, "Escape": 0xFF1B, "Tab": 0xFF09}


def key(name):
    """One key pressed and released on the keyboard, where the focus is."""
    Atspi.generate_keyboard_event(KEYS[name], None, Atspi.KeySynthType.SYM)


def type_text(text):
    Atspi.generate_keyboard_event(0, text, Atspi.KeySynthType.STRING)


class FocusWatch:
    """The controls that take the keyboard focus, as the accessibility bus announces them.
    Qt leaves popups out of the tree but announces the focus inside them, so this is how
    a popup is known to be up and ready for keys. Start it before the program does: Qt
    announces focus only once it knows someone listens."""

    EVENT = "object:state-changed:focused"

    def __init__(self):
        self.heard = []
        self.listener = Atspi.EventListener.new(self._heard)
        self.listener.register(self.EVENT)

    def _heard(self, event):
        if event.detail1:
            try:
                self.heard.append(event.source.get_name() or "")
            except Exception:  # a control that went away at once
                pass

    def pump(self):
        context = GLib.MainContext.default()
        while context.pending():
            context.iteration(False)

    def forget(self):
        self.pump()
        self.heard.clear()

    def wait(self, name, timeout=FIND_TIMEOUT):
        """Until a control named `name` takes the focus (since the last forget())."""
        deadline = time.monotonic() + timeout
        while True:
            self.pump()
            if name in self.heard:
                return
            if time.monotonic() > deadline:
                raise NotFound(f"{name!r} never took the keyboard focus (heard {self.heard[-5:]})")
            time.sleep(0.05)

    def stop(self):
        self.listener.deregister(self.EVENT)



def _within(inner, outer, slack=1):
    return (inner[0] >= outer[0] - slack and inner[1] >= outer[1] - slack
            and inner[0] + inner[2] <= outer[0] + outer[2] + slack
            and inner[1] + inner[3] <= outer[1] + outer[3] + slack)


def extents(node):
    """A node's rectangle on the screen: x, y, width, height."""
    box = node.get_component_iface().get_extents(Atspi.CoordType.SCREEN)
    return box.x, box.y, box.width, box.height


def _placed(application, within=None):
    """Each showing node of some size below the windows (or `within`): its role, its name,
    its rectangle on the screen, the rectangles of the sized parts of its window between
    them, and its window's rectangle."""
    found = []

    def walk(node, ancestors, window):
        for child in _children(node):
            if not showing(child):
                continue
            try:
                place = extents(child)
            except Exception:  # a node that went away while we read it
                continue
            if place[2] > 0 and place[3] > 0:
                sized = [up for up in ancestors if up[2] > 0 and up[3] > 0]
                found.append((role(child), _name(child).strip(), place, sized, window))
            walk(child, ancestors + [place], window)

    for window in ([within] if within is not None else application.windows()):
        try:
            place = extents(window)
        except Exception:
            continue
        walk(window, [], place)
    return found


def labels(application, within=None):
    """Every showing label with words: its rectangle on the screen, its window's, and whether
    a part of the window between them (a scrolling list's viewport) cuts it, on purpose, as
    it scrolls past."""
    return [(name, place, window, any(not _within(place, up) for up in sized))
            for kind, name, place, sized, window in _placed(application, within)
            if kind == "label" and name]


# What a user acts on: each must be in sight.
CONTROLS = ("push button", "check box", "radio button", "toggle button", "text", "entry",
            "spin button", "combo box", "slider", "link")


def pieces(application, within=None):
    """Every showing label with words and every control: its role, name and rectangle on
    the screen, its window's, whether a part of the window between them cuts it up or down
    (a scrolling list's viewport, as it scrolls past), and the rectangle of the first part
    it runs past across (lists scroll only up and down, so nothing may), or None."""
    found = []
    for kind, name, place, sized, window in _placed(application, within):
        if (kind == "label" and name) or kind in CONTROLS:
            past = next((up for up in sized if (
                place[0] < up[0] - 1 or place[0] + place[2] > up[0] + up[2] + 1)), None)
            listed = any(place[1] < up[1] - 1 or place[1] + place[3] > up[1] + up[3] + 1
                         for up in sized)
            found.append((kind, name, place, window, listed, past))
    return found
