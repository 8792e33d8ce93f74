"""Whether what a window shows is whole and dark, read from the screen: a label lies inside
its window, and no stroke of its words touches its right or bottom edge, as the words of a
line cut mid-word, or of wrapped lines it has no height for, do (at the right edge a stroke
is told from the ground by the words' own colour too, so a faint line's cut counts); and a
disabled push button is as dark as the rest. A label in a list that scrolls is cut by the list
on purpose and is not read; nor is one standing on light ground. Lists scroll only up and
down: no label or control runs past any part of its window across (a row wider than its
list), and no control outside a list lies below its window's foot."""

import gi

import accessible
from journey import Failure, wait_for

gi.require_version("Gdk", "3.0")
from gi.repository import Gdk  # noqa: E402

# The kit's ground is near black; a label on lighter ground (a selected chip) is not read.
DARK_LUMA = 90
# How much lighter than its label's ground a pixel of a word's stroke is.
INK = 70
# At a label's right edge, a stroke is also a pixel that much of the way from the ground
# beside the edge to the words' own colour: a faint line's words never come INK above the
# ground, and the edge column of a stroke a cut splits holds only part of their colour.
# GRAIN keeps the ground's own grain and glow out.
STROKE_SHARE = 0.45
GRAIN = 24


def _luma(pixel):
    return 0.299 * pixel[0] + 0.587 * pixel[1] + 0.114 * pixel[2]


class Screen:
    """The X screen as pixels, grabbed whole."""

    def __init__(self):
        root = Gdk.get_default_root_window()
        self.picture = Gdk.pixbuf_get_from_window(root, 0, 0, root.get_width(), root.get_height())
        if self.picture is None:
            raise RuntimeError("the screen could not be read")
        self.width = self.picture.get_width()
        self.height = self.picture.get_height()
        self.stride = self.picture.get_rowstride()
        self.channels = self.picture.get_n_channels()
        self.bytes = self.picture.get_pixels()

    def save(self, path):
        self.picture.savev(path, "png", [], [])

    def pixel(self, x, y):
        at = y * self.stride + x * self.channels
        return tuple(self.bytes[at:at + 3])

    def box(self, x, y, width, height):
        """The pixels of a rectangle, cut to the screen."""
        left, top = max(0, x), max(0, y)
        right, bottom = min(self.width, x + width), min(self.height, y + height)
        return [self.pixel(px, py) for py in range(top, bottom) for px in range(left, right)]


def _median(values):
    return sorted(values)[len(values) // 2] if values else 0


def _touches(screen, x, y, width, height, ground):
    """Whether strokes of a label's words, on its `ground` (mean luma), reach its right or
    bottom edge. Beside the right edge the ground is read there, as the glow behind a card
    is uneven."""
    words = max((_luma(p) for p in screen.box(x, y, width, height)), default=0)
    side = min(width, height)
    beside = _median([_luma(p) for p in screen.box(x + width - side, y, side, height)])
    right = min(ground + INK, beside + max(GRAIN, STROKE_SHARE * (words - beside)))
    edge = [p for p in screen.box(x + width - 1, y, 1, height) if _luma(p) > right]
    edge += [p for p in screen.box(x, y + height - 1, width, 1) if _luma(p) > ground + INK]
    return len(edge) > 1


def _light_disabled_buttons(ui, within, screen):
    """How many disabled push buttons were read, and each one drawn light described."""
    light = []
    buttons = [node for node in ui.all("push button", within=within)
               if not node.get_state_set().contains(accessible.Atspi.StateType.ENABLED)]
    for node in buttons:
        box = node.get_component_iface().get_extents(accessible.Atspi.CoordType.SCREEN)
        pixels = screen.box(box.x, box.y, box.width, box.height)
        ground = sum(_luma(p) for p in pixels) / max(1, len(pixels))
        if ground > DARK_LUMA:
            light.append(f"the disabled {accessible._name(node)!r} draws light ({ground:.0f})")
    return len(buttons), light


def cut_labels(ui, within=None):
    """How many labels and disabled push buttons were read, and each fault described: a label
    cut, a disabled button drawn light; and the screen they were read from."""
    screen = Screen()
    cut = []
    read = 0
    for name, (x, y, width, height), (wx, wy, wwidth, wheight), scrolls in accessible.labels(
            ui, within):
        if scrolls:
            continue  # a list's viewport cuts it while it scrolls past
        if x < wx - 1 or y < wy - 1 or x + width > wx + wwidth + 1 or y + height > wy + wheight + 1:
            cut.append(f"{name!r} runs past its window")
            continue
        pixels = screen.box(x, y, width, height)
        ground = sum(_luma(p) for p in pixels) / max(1, len(pixels))
        if ground > DARK_LUMA:
            continue
        read += 1
        if _touches(screen, x, y, width, height, ground):
            cut.append(f"{name!r} touches its edge at {x},{y} {width}x{height}")
    buttons, light = _light_disabled_buttons(ui, within, screen)
    return read + buttons, cut + light + out_of_sight(ui, within), screen


def out_of_sight(ui, within=None):
    """Each label or control that runs past a part of its window across, and each control
    outside a list that its window does not hold, described."""
    faults = []
    for kind, name, (x, y, width, height), window, listed, past in accessible.pieces(ui, within):
        if past is not None:
            faults.append(f"the {kind} {name!r} ({width} wide at {x}) runs past the right of the "
                          f"{past[2]} wide part at {past[0]} holding it")
        elif kind != "label" and not listed and not accessible._within(
                (x, y, width, height), window):
            faults.append(f"the {kind} {name!r} lies outside its window")
    return faults


def expect_whole(ui, where, within=None, keep=None):
    """The general check each screen of a walk passes: once drawn, something is read and
    nothing is at fault. `keep(screen, name)` saves the screen of a failure."""
    last = []

    def whole():
        read, faults, screen = cut_labels(ui, within)
        last[:] = [read, faults, screen]
        return read and not faults

    try:
        wait_for(f"the {where} drawn whole", whole, timeout=60)
    except Failure:
        read, faults, screen = last
        if keep is not None:
            keep(screen, "cut-" + where.replace(" ", "-"))
        if not read:
            raise Failure(f"nothing of the {where} could be read") from None
        raise Failure(f"at fault in the {where}: " + "; ".join(faults)) from None
    print(f"    {last[0]} labels and buttons read in the {where}", flush=True)
