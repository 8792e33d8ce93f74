#!/usr/bin/python3
"""Application icons on the real program inside the desktop test session, as its user (the
adversary) can lay them out: the user's own icon theme (~/.local/share/icons/hicolor) holds
a FIFO under the name two entries give as Icon=, one of them the entry of a blocked program.

- a start with that application ruled completes (its row shows, the program answers the
  accessibility bus and `kestrova status`), a renamed copy of the blocked program is closed
  within its grace and a pass, and SIGTERM ends the program;
- + Add > Application opens its sheet listing the other one, and meanwhile the same holds;
- an entry whose Name= is markup (an <img> naming the FIFO, an '&') is listed by + Add >
  Application as written, and drawing it opens nothing;
- the add sheet and Pending, each showing an installed application's own icon, are grabbed to
  --out; Pending's card must show that icon, not another face.

    tests/desktop/session.sh /usr/bin/python3 tests/desktop/app/icons.py \
        --program build/test/src/app/kestrova --test-window build/test/tests/kestrova_test_window \
        --out build/test/ui-renders/desktop/icons
Exits 77 (a skip for ctest) when the accessibility bus or its Python binding is missing.
"""

import argparse
import os
import shutil
import subprocess
import sys
import time

try:
    import desktop_walk  # puts the journey's modules on the path
    import accessible
    from journey import Failure, own_copy, wait_for
except (ImportError, ValueError) as missing:
    print(f"SKIP: {missing} (scripts/install-test-deps)")
    sys.exit(77)

PID = os.getpid()
BLOCKED_ID = f"org.kestrova.IconBlocked{PID}"
BLOCKED_NAME = "Icon Blocked"
LISTED_ID = f"org.kestrova.IconListed{PID}"
LISTED_NAME = "Piped Icon"
CHESS_ID = f"org.kestrova.IconChess{PID}"
CHESS_NAME = "Chess"
MARKUP_ID = f"org.kestrova.IconMarkup{PID}"
FIFO_ICON = f"kestrova-piped-{PID}"
CHESS_ICON = f"kestrova-chess-{PID}"
# A green board: drawn from its bytes, never by Qt opening the file.
CHESS_SVG = ("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 64 64' width='64' height='64'>"
             "<rect x='4' y='4' width='56' height='56' rx='12' fill='#2e8b57'/>"
             "<rect x='16' y='16' width='16' height='16' fill='#f5f0e1'/>"
             "<rect x='32' y='32' width='16' height='16' fill='#f5f0e1'/></svg>")


def state():
    """The blocked application closed for twelve hours; Chess open within a budget, its
    removal waiting until tomorrow."""
    tomorrow = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(time.time() + 86400))
    today = time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime())
    return {"config": {"targets": [
        desktop_walk.blocked_now("00000000-0000-4000-8000-0000000000c1", BLOCKED_ID, BLOCKED_NAME),
        {"id": "00000000-0000-4000-8000-0000000000c2",
         "kind": {"macApp": {"bundleID": CHESS_ID}}, "nickname": CHESS_NAME,
         "rule": {"windows": [], "dailyBudgetMinutes": 120},
         "addedAt": "2026-01-01T00:00:00Z"}], "loosenDelayHours": 24},
        "pending": [{"id": "00000000-0000-4000-8000-0000000000d1",
                     "kind": {"removeTarget": {"targetID": "00000000-0000-4000-8000-0000000000c2"}},
                     "createdAt": today, "effectiveAt": tomorrow}],
        "runtime": {}}


class Run(desktop_walk.Run):
    def __init__(self, args):
        super().__init__(args, "icons", state())
        applications = os.path.join(self.data, "applications")
        self.program = own_copy(args.test_window, os.path.join(self.home, f"icon-blocked-{PID}"))
        # The same program under another name: known by its content.
        self.renamed = os.path.join(self.home, f"renamed-{PID}")
        shutil.copy(self.program, self.renamed)
        theme = os.path.join(self.data, "icons/hicolor")
        # Read as markup, the name would open the FIFO while the sheet is drawn.
        self.markup_name = f'<img src="{theme}/48x48/apps/{FIFO_ICON}.png"> & <b>Co</b>'
        entries = ((BLOCKED_ID, BLOCKED_NAME, self.program, FIFO_ICON),
                   (LISTED_ID, LISTED_NAME, "/bin/true", FIFO_ICON),
                   (CHESS_ID, CHESS_NAME, "/bin/true", CHESS_ICON),
                   (MARKUP_ID, self.markup_name, "/bin/true", CHESS_ICON))
        for app_id, name, program, icon in entries:
            with open(os.path.join(applications, app_id + ".desktop"), "w") as entry:
                entry.write(f"[Desktop Entry]\nType=Application\nName={name}\nExec={program}\nIcon={icon}\n")
        for folder, extension in (("48x48/apps", "png"), ("scalable/apps", "svg"), ("256x256/apps", "png")):
            os.makedirs(os.path.join(theme, folder))
            os.mkfifo(os.path.join(theme, folder, f"{FIFO_ICON}.{extension}"), 0o600)
        with open(os.path.join(theme, "scalable/apps", f"{CHESS_ICON}.svg"), "w") as board:
            board.write(CHESS_SVG)
        self.focus = accessible.FocusWatch()

    def start_kestrova(self):
        super().start_kestrova()
        # The ruled application's row, its tile painted before the window answers.
        self.ui.find(name=BLOCKED_NAME)
        self.ui.find("push button", "Settings")

    def answers(self, where):
        """`kestrova status` answers, and the window's thread answers the bus."""
        result, seconds = self.status(where)
        print(f"  kestrova status answered in {seconds:.1f} s ({where}): "
              f"{result.stdout.strip()[:80]}", flush=True)
        self.ui.find("push button", "Settings", timeout=desktop_walk.STATUS_WITHIN)
        self.alive()

    def a_start_with_the_application_ruled(self):
        self.start_kestrova()
        self.answers("at a start with the application ruled")
        self.renamed_copy_is_closed("at a start with the application ruled")

    def the_add_sheet_open(self):
        ui = self.ui
        self.focus.forget()
        accessible.press(ui.find("push button", "Add"))
        self.focus.wait("Application")
        accessible.key("Return")
        sheet = ui.find("dialog", "Add an app")
        ui.find("list item", contains=f"{LISTED_NAME}, {LISTED_ID}", within=sheet)
        ui.find("list item", contains=f"{CHESS_NAME}, {CHESS_ID}", within=sheet)
        ui.find("list item", contains=f"{self.markup_name}, {MARKUP_ID}", within=sheet)
        self.drawn(sheet, "add-sheet")
        self.answers("with + Add > Application open")
        self.renamed_copy_is_closed("with + Add > Application open")
        # Its own button, not a key: the shield card that came meanwhile may hold the
        # keyboard's window.
        accessible.press(ui.find("push button", "Done", within=sheet))
        wait_for("the add sheet to close", lambda: not ui.exists("dialog", "Add an app"))

    def pending_with_an_installed_application(self):
        ui = self.ui
        accessible.press(ui.find("push button", "1 pending"))
        sheet = ui.find("dialog", "Pending")
        ui.find(contains=CHESS_NAME, within=sheet)
        self.drawn(sheet, "pending-installed")
        # Its card wears the application's own icon, as the sidebar does: the icon's green.
        box = accessible.extents(sheet)

        def icon_shown():
            return sum(1 for r, g, b in desktop_walk.fit.Screen().box(*box)
                       if abs(r - 0x2e) < 24 and abs(g - 0x8b) < 24 and abs(b - 0x57) < 24) > 200
        try:
            wait_for("Chess's icon on its Pending card", icon_shown, timeout=30)
        except Failure:
            raise Failure("Pending shows Chess without its icon: another face than the "
                          "sidebar's") from None
        accessible.press(ui.find("push button", "Done", within=sheet))
        wait_for("the pending sheet to close", lambda: not ui.exists("dialog", "Pending"))

    def sigterm_ends_it(self):
        self.kestrova.terminate()
        try:
            self.kestrova.wait(60)
        except subprocess.TimeoutExpired:
            raise Failure("kestrova still runs 60 s after SIGTERM")

    def a_second_start_answers_sigterm(self):
        """Started again with nothing read yet, then told to end at once."""
        self.start_kestrova()
        self.sigterm_ends_it()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--test-window", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    return desktop_walk.walk(lambda: Run(args), lambda run: (
        run.a_start_with_the_application_ruled, run.the_add_sheet_open,
        run.pending_with_an_installed_application, run.sigterm_ends_it,
        run.a_second_start_answers_sigterm))


if __name__ == "__main__":
    sys.exit(main())
