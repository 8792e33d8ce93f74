#!/usr/bin/python3
"""The real program's look as its user sees it, grabbed from the screen of the desktop test
session: the home's hero turned to a long host, its faint address fitting (fit.py), a
right-click menu on a sidebar row, a tooltip, a confirmation, the settings sheet
scrolled to its end, the week sheet and the toolbar's + Add popover, each in the kit's dark
look, with text buttons and the kit's thin scroll bar; the rule editor of a long name and its Apply windows sheet
holding a long host and Qt's own file picker, each fitting (fit.py). The
pictures stay in --out.

    tests/desktop/session.sh /usr/bin/python3 tests/desktop/app/look.py \
        --program build/test/src/app/kestrova --out build/test/ui-renders/desktop/look
Exits 77 (a skip for ctest) when the accessibility bus or its Python binding is missing.
"""

import argparse
import os
import sys

try:
    import desktop_walk  # puts the journey's modules on the path
    import accessible
    import fit
    from accessible import Atspi, extents
    from desktop_walk import DARK_LUMA, drawn_dark, luma
    from journey import Failure, wait_for
except (ImportError, ValueError) as missing:
    print(f"SKIP: {missing} (scripts/install-test-deps)")
    sys.exit(77)

# The kit's overlay bar is 6 wide; a stock one takes about 14 and brings a trough.
THIN_BAR = 8


LONG_NAME = "My terminal that I should really stop opening at night"
LONG_HOST = "a-remarkably-long-subdomain-for-testing.news.example-publishing-group.com"
# An application the + Add sheet lists, which no rule names yet.
ADDED = "Look Player"
ADDED_ID = "org.kestrova.LookPlayer"


def state():
    """Targets open all day within a budget: nothing is blocked, nothing moves. One has a
    long name, one a long host with no name."""
    def target(number, kind, nickname, windows=()):
        return {"id": f"00000000-0000-4000-8000-00000000000{number}", "kind": kind,
                "nickname": nickname, "rule": {"windows": list(windows), "dailyBudgetMinutes": 120},
                "addedAt": "2026-01-01T00:00:00Z"}
    all_day = {"startMinute": 0, "endMinute": 1440, "days": 127}
    return {"config": {"targets": [
        target(1, {"macApp": {"bundleID": "org.example.Chess"}}, "Chess"),
        target(2, {"host": {"_0": "news.example.com"}}, "News"),
        target(3, {"macApp": {"bundleID": "org.example.Terminal"}}, LONG_NAME, [all_day]),
        target(4, {"host": {"_0": LONG_HOST}}, "")],
        "loosenDelayHours": 24}, "pending": [], "runtime": {}}


# The X screen as pixels, grabbed whole.
Screen = fit.Screen


def painted_to_its_foot(screen, x, y, width, height):
    """Whether the bottom rows of a window are its own ground, as its top corner is. A window
    grown after it was mapped can leave the window manager's frame showing there, over the
    foot of its buttons, while the accessibility bus reads the grown size."""
    ground = screen.box(x + 2, y + 2, 1, 1)
    foot = screen.box(x + 2, y + height - 3, width - 4, 2)
    return bool(ground) and changed(ground * len(foot), foot) == 0


def changed(before, after):
    return sum(1 for one, other in zip(before, after) if max(abs(a - b) for a, b in zip(one, other)) > 24)


class Run(desktop_walk.Run):
    def __init__(self, args):
        super().__init__(args, "look", state())
        # Qt leaves popups out of the accessibility tree but announces the focus inside
        # them, to a listener that was there before the program started.
        self.focus = accessible.FocusWatch()
        with open(os.path.join(self.data, "applications", ADDED_ID + ".desktop"), "w") as entry:
            entry.write(f"[Desktop Entry]\nType=Application\nName={ADDED}\nExec=/bin/true\n")

    def home_opened(self):
        self.start_kestrova()
        self.ui.find("push button", "Settings")
        self.expect_whole("home")

    def featured(self):
        """The name of the hero's card, which names the target it shows."""
        return next((name for name in map(accessible._name, self.ui.all("push button"))
                     if name.startswith("Open ") and name.endswith(" rule")), None)

    def turn_hero_to(self, shown, where):
        """Turns the home's hero with Next until `shown()` finds a node, and waits for that
        node drawn anew; returns it."""
        last = None
        for _ in state()["config"]["targets"]:
            node = shown()
            if node is not None:
                break
            last, before = Screen(), self.featured()
            accessible.press(self.ui.find("push button", "Next"))
            wait_for("the hero to turn", lambda: self.featured() != before)
        else:
            node = shown()
        if node is None:
            raise Failure(f"the home's hero never turned to {where}")
        if last is not None:
            box = extents(node)
            wait_for(f"the hero on {where} drawn",
                     lambda: changed(last.box(*box), Screen().box(*box)) > 0)
        return node

    def hero_of_a_long_host(self):
        """The home's hero on the long host: its faint address line, wider than the card,
        shortened with "…"; then turned back to where it stood."""
        first = self.featured()
        address = f"{LONG_HOST} and its subdomains"
        self.turn_hero_to(lambda: next(iter(self.ui.all("label", address)), None), "the long host")
        self.expect_whole("hero of a long host")
        self.turn_hero_to(lambda: next(iter(self.ui.all("push button", first)), None), repr(first))

    def popup_at(self, x, y, name, opened_by):
        """Waits until something dark opens at (x, y) after `opened_by`, and grabs it."""
        before = Screen().box(x + 6, y + 6, 90, 22)
        opened_by()

        def shown():
            screen = Screen()
            area = screen.box(x + 6, y + 6, 90, 22)
            return screen if changed(before, area) > len(area) // 20 else None
        screen = wait_for(name, shown, timeout=60)
        self.keep(screen, name)
        area = screen.box(x + 6, y + 6, 90, 22)
        if luma(area) > DARK_LUMA:
            raise Failure(f"the {name} is light (luma {luma(area):.0f}), not the kit's dark look")
        self.under_popup = (x, y, before)
        return screen

    def popup_gone(self, name):
        """Waits until the last popup's place shows what it showed before: a later step's
        picture of the window must not hold a popup still closing (slow on a busy machine)."""
        x, y, before = self.under_popup
        wait_for(f"the {name} to close",
                 lambda: changed(before, Screen().box(x + 6, y + 6, 90, 22)) <= len(before) // 20)

    def context_menu(self):
        row = self.ui.find(name="Chess")
        x, y, width, height = extents(row)
        at = (x + width // 3, y + height // 2)
        self.popup_at(*at, "context-menu",
                      lambda: Atspi.generate_mouse_event(at[0], at[1], "b3c"))
        accessible.key("Escape")

    def tooltip(self):
        x, y, width, height = extents(self.ui.find("push button", "Settings"))
        at = (x + width // 2, y + height // 2)
        # The tooltip opens below the pointer, a little to its right.
        self.popup_at(at[0] - 20, at[1] + 14, "tooltip",
                      lambda: Atspi.generate_mouse_event(at[0], at[1], "abs"))
        Atspi.generate_mouse_event(at[0], at[1] + 300, "abs")
        self.popup_gone("tooltip")

    def confirmation(self):
        accessible.press(self.ui.find("push button", "Open Chess's rule"))
        self.remove_from_kestrova("confirmation")
        accessible.press(self.ui.find("push button", "Cancel", within=self.ui.find("alert")))
        wait_for("the confirmation to close", lambda: not self.ui.exists("alert"))

    def confirmation_right_after_an_add(self):
        """+ Add > Application, an application picked in its sheet and, at once, Remove from
        Kestrova in the editor that opens on it: the confirmation shows whole."""
        self.focus.forget()
        accessible.press(self.ui.find("push button", "Add"))
        self.focus.wait("Application")
        accessible.key("Return")
        sheet = self.ui.find("dialog", "Add an app")
        accessible.fill(self.ui.find("text", "Search apps", within=sheet), ADDED)
        accessible.click(self.ui.find("list item", contains=f"{ADDED}, {ADDED_ID}", within=sheet))
        self.ui.find("label", ADDED)
        alert = self.remove_from_kestrova("confirmation-after-add")
        accessible.press(self.ui.find("push button", "Remove", within=alert))
        saved = self.ui.find("alert", "Saved")
        accessible.press(self.ui.find("push button", "OK", within=saved))
        wait_for("the saved alert to close", lambda: not self.ui.exists("alert"))
        wait_for("the added application to go", lambda: not self.ui.exists("filler", ADDED))

    def remove_from_kestrova(self, name):
        """The open editor's Remove from Kestrova, and its confirmation read and grabbed: two
        text buttons side by side in a box wide enough for its title, nothing cut."""
        accessible.press(self.ui.find("push button", "Remove from Kestrova"))
        alert = self.ui.find("alert", "Remove from Kestrova?")
        buttons = {accessible._name(node): node for node in self.ui.all("push button", within=alert)}
        if sorted(buttons) != ["Cancel", "Remove"]:
            raise Failure(f"the confirmation's buttons read {sorted(buttons)}")
        x, y, width, height = extents(alert)
        screen = self.drawn(alert, name)
        pixels = screen.box(x, y, width, height)
        # The stock pictures: a yellow triangle, a green arrow (and a red cross, which the
        # kit's own ember button would be taken for, so yellow and green tell them).
        loud = [p for p in pixels
                if (p[0] > 180 and p[1] > 160 and p[2] < 90) or (p[1] > 140 and p[0] < 110 and p[2] < 110)]
        if len(loud) > 30:
            raise Failure(f"the confirmation shows {len(loud)} pixels of stock pictures")
        if width < 380:
            raise Failure(f"the confirmation is {width} × {height}: its text stands in a narrow column")
        cancel, remove = extents(buttons["Cancel"]), extents(buttons["Remove"])
        if cancel[0] < remove[0] + remove[2] and remove[0] < cancel[0] + cancel[2]:
            raise Failure(f"the confirmation's buttons overlap: Cancel at {cancel}, Remove at {remove}")
        self.expect_whole(name, alert)
        return alert

    def add_popover(self):
        """The toolbar's + Add: its popover of an application and a website opens under the
        button, with the keyboard on its first row, in the kit's dark look."""
        add = self.ui.find("push button", "Add")
        x, y, width, height = extents(add)
        box = (x + width // 2 - 150, y + height, 300, 200)
        # Just past the window's right side, clear of its frame: the popover keeps inside.
        wx, _, wwidth, _ = extents(self.ui.windows()[0])
        beside = (wx + wwidth + 8, y + height, 60, 120)
        shown = Screen()
        before, before_beside = shown.box(*box), shown.box(*beside)
        self.focus.forget()
        accessible.press(add)
        self.focus.wait("Application")

        def drawn():
            screen = Screen()
            return screen if changed(before, screen.box(*box)) > 300 else None
        screen = wait_for("the + Add popover drawn", drawn)
        self.keep(screen, "add-popover")
        if luma(screen.box(*box)) > DARK_LUMA:
            raise Failure("the + Add popover is light, not the kit's dark look")
        if before_beside and changed(before_beside, screen.box(*beside)) > 20:
            raise Failure("the + Add popover hangs past the right side of its window")
        self.focus.forget()
        accessible.key("Down")
        self.focus.wait("Website")
        accessible.key("Escape")
        wait_for("the + Add popover to close",
                 lambda: changed(before, Screen().box(*box)) < 50)

    def expect_whole(self, where, within=None):
        fit.expect_whole(self.ui, where, within, self.keep)

    def bars(self, within):
        return [node for node in self.ui.all("scroll bar", within=within)]

    def settings_scrolled(self):
        accessible.press(self.ui.find("push button", "Settings"))
        settings = self.ui.find("dialog", contains="Settings")
        x, y, width, height = extents(settings)
        for _ in range(30):
            Atspi.generate_mouse_event(x + width // 2, y + height // 2, "b5c")
        # The thin bar fades once the wheel stops, so only what stays is asked of: no stock bar.
        screen = drawn_dark("the settings sheet drawn", (x, y, width, height))
        self.expect_thin(self.bars(settings), "settings")
        self.expect_whole("settings sheet", settings)
        self.keep(screen, "settings-scrolled")
        if luma(screen.box(x, y, width, height)) > DARK_LUMA:
            raise Failure("the settings sheet is light")
        accessible.press(self.ui.find("push button", "Done", within=settings))
        wait_for("the settings sheet to close", lambda: not self.dialogs())

    def failure_alert(self):
        """A one-sentence alert whose text runs past a line: the watchdog cannot be changed
        where no user service manager runs. It wraps, and shows whole."""
        accessible.press(self.ui.find("push button", "Settings"))
        settings = self.ui.find("dialog", contains="Settings")
        accessible.press(self.ui.find("push button", "Reopen if it is killed", within=settings))
        self.ui.find("label", contains="Could not change the watchdog")
        alert = self.ui.find("alert")
        drawn_dark("the alert drawn", extents(alert))
        self.expect_whole("alert", alert)
        # Grown to its text, the alert holds its button too: the picture is of that.
        ok = self.ui.find("push button", "OK", within=alert)

        def settled():
            ax, ay, aw, ah = extents(alert)
            bx, by, bw, bh = extents(ok)
            inside = ax <= bx and ay <= by and bx + bw <= ax + aw and by + bh <= ay + ah
            screen = Screen()
            drawn = luma(screen.box(ax, ay, aw, ah)) < DARK_LUMA
            return screen if inside and drawn and painted_to_its_foot(screen, ax, ay, aw, ah) else None
        self.keep(wait_for("the alert drawn to its foot, its button inside it", settled),
                  "failure-alert")
        accessible.press(self.ui.find("push button", "OK", within=alert))
        wait_for("the alert to close", lambda: not self.ui.exists("alert"))
        accessible.press(self.ui.find("push button", "Done", within=settings))
        wait_for("the settings sheet to close", lambda: not self.dialogs())

    def editor_of_a_long_name(self):
        """The rule editor of a long name: its title shortened with "…"."""
        accessible.click(self.ui.find("filler", LONG_NAME))  # its row in the sidebar
        self.ui.find("push button", "Remove from Kestrova")
        self.expect_whole("rule editor of a long name")
        self.drawn(self.ui.windows()[0], "editor-long-name")

    def apply_windows_with_a_long_host(self):
        """The Apply windows sheet holding a long host: its name shortened with "…", every row
        inside its list, every tick in sight."""
        accessible.click(self.ui.find("filler", LONG_NAME))
        accessible.press(self.ui.find("push button", "Apply these windows to other apps"))
        sheet = self.ui.find("dialog", "Apply windows to")
        self.ui.find("check box", LONG_HOST, within=sheet)
        self.expect_whole("apply windows sheet", sheet)
        self.drawn(sheet, "apply-windows-long-host")
        accessible.key("Escape")
        wait_for("the apply windows sheet to close", lambda: not self.dialogs())

    def fallback_picker(self):
        """Qt's own picker, where no desktop portal runs, in the kit's look."""
        accessible.press(self.ui.find("push button", "Settings"))
        settings = self.ui.find("dialog", contains="Settings")
        accessible.press(self.ui.find("push button", "Download my setup", within=settings))
        picker = self.ui.find("dialog", "Download my setup")
        self.ui.find("text", "File name:", within=picker)
        self.expect_whole("file picker", picker)
        screen = self.drawn(picker, "file-picker")
        faults = self.stock_in_picker(picker, screen)
        if faults:
            raise Failure("the file picker is not in the kit's look: " + "; ".join(faults))
        accessible.press(self.ui.find("push button", "Cancel", within=picker))
        wait_for("the picker to close", lambda: not self.ui.exists("text", "File name:"))
        accessible.press(self.ui.find("push button", "Done", within=settings))
        wait_for("the settings sheet to close", lambda: not self.dialogs())

    def stock_in_picker(self, picker, screen):
        """What of Qt's stock look shows in the picker: its coloured folder and arrow
        pictures, a scroll bar thicker than the kit's, a place whose name runs past its list."""
        faults = []
        pixels = screen.box(*extents(picker))
        # The stock folder is light blue and its arrows green; the kit's icons are muted.
        loud = [p for p in pixels
                if (p[2] > 150 and p[2] > p[0] + 60 and p[2] > p[1] + 20)
                or (p[1] > 140 and p[1] > p[0] + 50 and p[1] > p[2] + 50)]
        if len(loud) > 30:
            faults.append(f"{len(loud)} pixels of stock pictures")
        for bar in self.bars(picker):
            _, _, width, height = extents(bar)
            if min(width, height) > THIN_BAR:
                faults.append(f"a stock scroll bar {width} × {height}")
        for places in self.ui.all("list", within=picker):
            x, _, width, _ = extents(places)
            for place in self.ui.all("list item", within=places):
                px, _, pwidth, _ = extents(place)
                if px + pwidth > x + width + 1:
                    faults.append(f"the place {accessible._name(place)!r} ({pwidth} wide) runs "
                                  f"past the right of its {width} wide list")
        return faults

    def activity_log(self):
        """Settings > the diagnostics row > Activity log: the log, as its page shows it."""
        accessible.press(self.ui.find("push button", "Settings"))
        settings = self.ui.find("dialog", contains="Settings")
        summaries = {"The web filter is switched off", "The shared store is missing",
                     "The web filter is waiting for your password", "Notifications are off",
                     "The web filter is not installed", "All good"}
        row = wait_for("the diagnostics row", lambda: next(
            (button for button in self.ui.all("push button", within=settings)
             if accessible._name(button) in summaries
             or accessible._name(button).startswith("Kestrova cannot read ")), None))
        accessible.press(row)
        accessible.press(self.ui.find("push button", "Activity log", within=settings))
        self.ui.find("label", "Activity log", within=settings)
        log = self.ui.find("text", within=settings)
        wait_for("the log's lines", lambda: "reconcile (launch)" in log.get_text_iface().get_text(0, -1))
        self.expect_whole("activity log", settings)
        self.drawn(settings, "activity-log")
        accessible.press(self.ui.find("push button", "Done", within=settings))
        wait_for("the settings sheet to close", lambda: not self.dialogs())

    def expect_thin(self, bars, where):
        for bar in bars:
            _, _, width, _ = extents(bar)
            if width > THIN_BAR:
                raise Failure(f"a stock scroll bar {width} wide shows in the {where}")

    def week_sheet(self):
        accessible.press(self.ui.find(name="Visualize windows"))
        week = wait_for("the week sheet", lambda: self.dialogs())[0]
        self.drawn(week, "week-sheet")
        self.expect_thin(self.bars(week), "week sheet")
        self.expect_whole("week sheet", week)
        accessible.press(self.ui.find("push button", "Done", within=week))
        wait_for("the week sheet to close", lambda: not self.dialogs())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--only", help="the cases to run, by name, comma separated")
    args = parser.parse_args()

    def cases(run):
        chosen = [case for case in (
            run.hero_of_a_long_host, run.context_menu, run.tooltip, run.add_popover,
            run.confirmation_right_after_an_add,
            run.confirmation, run.settings_scrolled,
            run.week_sheet, run.failure_alert, run.editor_of_a_long_name,
            run.apply_windows_with_a_long_host, run.fallback_picker, run.activity_log)
            if not args.only or case.__name__ in args.only.split(",")]
        return [run.home_opened] + chosen
    return desktop_walk.walk(lambda: Run(args), cases)


if __name__ == "__main__":
    sys.exit(main())
