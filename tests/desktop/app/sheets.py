#!/usr/bin/python3
"""Kestrova's sheets as a screen reader's user meets them, on the real program inside the
desktop test session, with the desktop's animations on:

- three sheets asked for at once (Settings, then the week sheet and "Remove from
  Kestrova?" pressed through the accessibility interface behind it): one sheet at a time
  over the window, the confirmation over Settings and modal to it, the week sheet after;
  a blocked application launched while they are up is still forced out on time;
- a file picker whose sheet is closed under it (Done pressed while the picker is up)
  goes with its sheet, and the program lives on;
- "Download my setup" over a file that exists: the picker closes before "Replace it?" is
  asked; Cancel keeps the file, Replace writes it, and the sheet's Done while the question
  is up closes both; a place that cannot be written, each malformed setup file restored,
  and /proc chosen as the sync folder, end in their alert, read through the accessibility
  bus;
- with a desktop portal on the bus, the pickers are the portal's: a pick saves and restores
  through it, /proc chosen there as the sync folder is refused as in Qt's picker, an
  answer that names no file here ends in an alert saying so, and a sheet
  closed under its picker closes the portal's request; a portal that never takes the
  question, or whose chooser never comes up, leaves the button alive: Kestrova's own picker
  asks instead;
- the session ending with a sheet waiting its turn ends the program cleanly (exit 0: the
  sanitized build aborts on any report, so a clean exit says there was none);
- throughout, one of the user's entries names a FIFO as its Exec and another as its TryExec:
  neither the start nor the Settings sheet (which lists the browsers found) waits on them.

    tests/desktop/session.sh /usr/bin/python3 tests/desktop/app/sheets.py \
        --program build/test/src/app/kestrova --test-window build/test/tests/kestrova_test_window
Exits 77 (a skip for ctest) when the accessibility bus or its Python binding is missing.
"""

import argparse
import json
import os
import subprocess
import sys
import time

try:
    import dbus
    import desktop_walk  # puts the journey's modules on the path
    import accessible
    import fit
    from journey import Failure, own_copy, wait_for
except (ImportError, ValueError) as missing:
    print(f"SKIP: {missing} (scripts/install-test-deps)")
    sys.exit(77)

APP_ID = f"org.kestrova.SheetsBlocked{os.getpid()}"
APP_NAME = "Sheets Blocked"

PORTAL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../portal_file_chooser.py")
CHOOSE_FOLDER = "Choose a sync folder\u2026"
FOLDER_REFUSED = ("Kestrova cannot keep its records in that folder. Choose a folder you can "
                  "write to.")
UNREADABLE = ("This is not a Kestrova setup file, or it has been edited into something "
              "Kestrova cannot read.")


def setup_file(**fields):
    """A setup file as Kestrova writes one, with `fields` in place of its own."""
    setup = {"exportedAt": "2026-12-13T18:18:03Z", "loosenDelayHours": 24, "platform": "mac",
             "targets": [], "version": 1}
    setup.update(fields)
    return json.dumps(setup)


# Each malformed setup file restored, and the text of the alert it ends in.
MALFORMED = (
    ("not an object", "[1, 2]", UNREADABLE),
    ("nested 20,000 deep", "[" * 20000 + "]" * 20000, UNREADABLE),
    ("odd targets", setup_file(targets=5), UNREADABLE),
    ("odd rules", setup_file(targets=[{"identifier": "org.example.odd", "kind": "app",
                                       "rule": {"windows": "soon", "dailyBudgetMinutes": 30}}]),
     UNREADABLE),
    ("odd config", setup_file(loosenDelayHours="a day"), UNREADABLE),
    ("1,500 targets",
     setup_file(targets=[{"identifier": f"org.example.app{n}", "kind": "app"} for n in range(1500)]),
     "That file lists 1500 apps. Kestrova has never written one with more than 500, so this "
     "is not a setup it made."),
)


class Run(desktop_walk.Run):
    def __init__(self, args):
        super().__init__(args, "sheets", desktop_walk.blocked_now_state(
            "00000000-0000-4000-8000-0000000000b1", APP_ID, APP_NAME))
        applications = os.path.join(self.data, "applications")
        self.program = own_copy(args.test_window, os.path.join(self.home, f"sheets-blocked-{os.getpid()}"))
        with open(os.path.join(applications, APP_ID + ".desktop"), "w") as entry:
            entry.write(f"[Desktop Entry]\nType=Application\nName={APP_NAME}\n"
                        f"Exec={self.program}\n")
        # Opened to be read as a script, a FIFO would hold the reader until some writer came.
        fifos = [os.path.join(self.home, name) for name in ("exec-fifo", "try-exec-fifo")]
        for fifo in fifos:
            os.mkfifo(fifo, 0o700)
        with open(os.path.join(applications, f"org.kestrova.Fifo{os.getpid()}.desktop"), "w") as entry:
            entry.write(f"[Desktop Entry]\nType=Application\nName=Fifo\n"
                        f"Exec={fifos[0]} %U\nTryExec={fifos[1]}\n")

    def start_kestrova(self):
        super().start_kestrova()
        self.ui.find("push button", "Settings")

    def open_settings(self):
        accessible.press(self.ui.find("push button", "Settings"))
        return self.ui.find("dialog", contains="Settings")

    def sheets(self):
        return [node for node in self.ui.windows() if accessible.role(node) == "dialog"]

    def settings_beside_fifo_entries(self):
        settings = self.open_settings()
        self.ui.find(contains="browser", within=settings)
        accessible.press(self.ui.find("push button", "Done", within=settings))
        wait_for("the settings sheet to close", lambda: not self.sheets())
        self.alive()

    def three_sheets_and_a_blocked_launch(self):
        ui = self.ui
        accessible.press(ui.find("push button", f"Open {APP_NAME}'s rule"))
        remove = ui.find("push button", "Remove from Kestrova")
        week = ui.find(name="Visualize windows")
        settings = self.open_settings()
        # Behind the modal sheet, but an accessibility press still reaches them: the
        # week sheet waits its turn, the confirmation stands over Settings, modal to it.
        accessible.press(week)
        accessible.press(remove)
        confirmation = ui.find("alert", "Remove from Kestrova?")
        names = [node.get_name() for node in self.sheets()]
        if len(names) != 1:
            raise Failure(f"sheets side by side over the window: {names}")

        launched = time.monotonic()
        blocked = self.start([self.program, "--ignore-close", "--ignore-term"],
                             stdout=subprocess.PIPE, text=True)
        try:
            blocked.wait(desktop_walk.FORCED_WITHIN)
        except subprocess.TimeoutExpired:
            raise Failure(f"the blocked application still runs {desktop_walk.FORCED_WITHIN} s "
                          "after its launch")
        print(f"blocked application forced after {time.monotonic() - launched:.1f} s")
        # The application still answers its accessibility interface.
        accessible.press(ui.find("push button", "Cancel", within=confirmation))
        accessible.press(ui.find("push button", "Done", within=settings))
        self.alive()
        # Then the week sheet that waited, alone; known by its name, as the closing Settings
        # sheet may still stand on the bus a moment without one.
        week_sheet = wait_for("the week sheet", lambda: [
            node for node in self.sheets() if node.get_name() == "Week"])
        if len(self.sheets()) != 1:
            raise Failure(f"sheets side by side: {[node.get_name() for node in self.sheets()]}")
        accessible.press(ui.find("push button", "Done", within=week_sheet[0]))
        wait_for("the week sheet to close", lambda: not self.sheets())
        self.alive()

    def picker_closed_under_its_sheet(self):
        ui = self.ui
        # Each picker of the settings sheet: the buttons pressed to open it, its title.
        for path, picker_title in ((("Download my setup",), "Download my setup"),
                                   (("Restore from a file",), "Restore from a file"),
                                   (("Devices", "Choose a sync folder\u2026"), "Choose a sync folder\u2026")):
            settings = self.open_settings()
            for button in path:
                accessible.press(ui.find("push button", contains=button, within=settings))
            picker = ui.find("dialog", picker_title)
            fit.expect_whole(ui, f"picker {picker_title}", picker)
            if picker_title == "Restore from a file" and not [
                    node for node in ui.all("push button", within=picker)
                    if not node.get_state_set().contains(accessible.Atspi.StateType.ENABLED)]:
                raise Failure("the restore picker shows no disabled button to read before a pick")
            accessible.press(ui.find("push button", "Done", within=settings))
            wait_for(f"the sheet and its picker ({picker_title}) to close", lambda: not self.dialogs())
            self.alive()

    # --- The Qt picker, where no portal runs -------------------------------------------

    def pick(self, settings, button, title, path, action, field="File name:"):
        """The picker `button` opens: a path typed into its name field, then `action`; the
        picker has closed before anything it brings is looked for."""
        ui = self.ui
        accessible.press(ui.find("push button", button, within=settings))
        dialog = ui.find("dialog", title)
        accessible.fill(ui.find("text", field, within=dialog), path)
        accessible.press(ui.find("push button", action, within=dialog))
        wait_for(f"the picker ({title}) to close", lambda: not ui.exists("text", field))

    def question(self):
        return self.ui.find("alert", contains="already exists. Do you want to replace it?")

    def download_over_a_file(self):
        ui = self.ui
        existing = os.path.join(self.home, "existing-setup.json")
        with open(existing, "w") as kept:
            kept.write("kept")
        settings = self.open_settings()
        # The question comes after the picker closed: Cancel keeps the file.
        self.pick(settings, "Download my setup", "Download my setup", existing, "Save")
        accessible.press(ui.find("push button", "Cancel", within=self.question()))
        wait_for("the question to close", lambda: not ui.exists("alert"))
        self.alive()
        with open(existing) as kept:
            if kept.read() != "kept":
                raise Failure("Cancel replaced the file")
        # Replace writes the setup there.
        self.pick(settings, "Download my setup", "Download my setup", existing, "Save")
        accessible.press(ui.find("push button", "Replace", within=self.question()))
        wait_for("the setup written over the file", lambda: "targets" in open(existing).read())
        # The sheet's Done while the question is up closes both, and writes nothing.
        with open(existing, "w") as kept:
            kept.write("kept")
        self.pick(settings, "Download my setup", "Download my setup", existing, "Save")
        self.question()
        accessible.press(ui.find("push button", "Done", within=settings))
        wait_for("the sheet and its question to close", lambda: not self.dialogs())
        self.alive()
        with open(existing) as kept:
            if kept.read() != "kept":
                raise Failure("the question closed with its sheet replaced the file")

    def alert_says(self, title, text=None):
        """The alert `title` is up (saying `text`, where given): read, then closed with OK."""
        ui = self.ui
        alert = ui.find("alert", title)
        if text is not None:
            ui.find("label", text, within=alert)
        fit.expect_whole(ui, f"alert {title}", alert)
        accessible.press(ui.find("push button", "OK", within=alert))
        wait_for(f"the alert {title} to close", lambda: not ui.exists("alert", title))

    def picks_that_end_in_an_alert(self):
        settings = self.open_settings()
        self.pick(settings, "Download my setup", "Download my setup",
                  "/proc/kestrova-setup.json", "Save")
        self.alert_says("Download my setup")
        for what, contents, text in MALFORMED:
            print(f"restoring a file: {what}")
            path = os.path.join(self.home, "malformed.json")
            with open(path, "w") as malformed:
                malformed.write(contents)
            self.pick(settings, "Restore from a file", "Restore from a file", path, "Open")
            self.alert_says("Restore from a file", text)
            self.alive()
        accessible.press(self.ui.find("push button", "Done", within=settings))
        wait_for("the sheet to close", lambda: not self.dialogs())

    def sync_folder_that_takes_no_files(self):
        """/proc chosen as the sync folder in Qt's picker is refused as through the portal."""
        settings = self.open_settings()
        accessible.press(self.ui.find("push button", contains="Devices", within=settings))
        self.pick(settings, CHOOSE_FOLDER, CHOOSE_FOLDER, "/proc", "Choose", field="Directory:")
        self.alert_says("Devices", FOLDER_REFUSED)
        self.alive()
        accessible.press(self.ui.find("push button", "Done", within=settings))
        wait_for("the sheet to close", lambda: not self.dialogs())

    # --- The desktop portal's pickers ----------------------------------------------------

    def portal_question(self, method, title):
        questions = wait_for(f"the portal asked to {method}", lambda: [
            q for q in json.loads(str(self.chooser.Questions()))
            if q["method"] == method and q["title"] == title])
        return questions[0]

    def start_portal(self):
        """The fake desktop portal, on the bus, its chooser's controls in self.chooser."""
        portal = self.start(["/usr/bin/python3", PORTAL])
        bus = dbus.SessionBus()
        wait_for("the portal on the bus",
                 lambda: bus.name_has_owner("org.freedesktop.portal.Desktop"))
        self.chooser = dbus.Interface(
            bus.get_object("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop"),
            "org.kestrova.test.ChooserControl")
        return portal

    def pickers_of_the_desktop_portal(self):
        ui = self.ui
        portal = self.start_portal()
        try:
            settings = self.open_settings()
            # Saving: the portal is asked over the window with the proposed name.
            accessible.press(ui.find("push button", "Download my setup", within=settings))
            asked = self.portal_question("SaveFile", "Download my setup")
            if not asked["name"].endswith(".json") or not asked["parent"].startswith("x11:"):
                raise Failure(f"the portal was asked {asked}")
            if ui.exists("text", "File name:"):
                raise Failure("Qt's picker came up beside the portal's")
            saved = os.path.join(self.home, "through-the-portal.json")
            self.chooser.Answer(asked["handle"], saved)
            wait_for("the setup saved through the portal",
                     lambda: os.path.exists(saved) and "targets" in open(saved).read())
            # Restoring: a malformed file picked there ends in its alert.
            path = os.path.join(self.home, "portal-malformed.json")
            with open(path, "w") as malformed:
                malformed.write("[1, 2]")
            accessible.press(ui.find("push button", "Restore from a file", within=settings))
            asked = self.portal_question("OpenFile", "Restore from a file")
            self.chooser.Answer(asked["handle"], path)
            self.alert_says("Restore from a file", UNREADABLE)
            # An answer that names no file here is said, not dropped.
            accessible.press(ui.find("push button", "Restore from a file", within=settings))
            asked = self.portal_question("OpenFile", "Restore from a file")
            self.chooser.AnswerUri(asked["handle"], "not a uri")
            self.alert_says("Restore from a file",
                            "The file chooser answered \u201cnot a uri\u201d, which is not a file on "
                            "this computer. Nothing was opened or saved; choose again.")
            # The sheet closed under the portal's picker closes it.
            accessible.press(ui.find("push button", "Restore from a file", within=settings))
            asked = self.portal_question("OpenFile", "Restore from a file")
            accessible.press(ui.find("push button", "Done", within=settings))
            wait_for("the portal's picker closed with its sheet",
                     lambda: asked["handle"] in json.loads(str(self.chooser.Closed())))
            wait_for("the sheet to close", lambda: not self.dialogs())
            self.alive()
            # The sync folder is judged as it is after Qt's picker.
            settings = self.open_settings()
            accessible.press(ui.find("push button", contains="Devices", within=settings))
            accessible.press(ui.find("push button", CHOOSE_FOLDER, within=settings))
            asked = self.portal_question("OpenFile", CHOOSE_FOLDER)
            self.chooser.Answer(asked["handle"], "/proc")
            self.alert_says("Devices", FOLDER_REFUSED)
            accessible.press(ui.find("push button", "Done", within=settings))
            wait_for("the sheet to close", lambda: not self.dialogs())
            self.alive()
        finally:
            portal.terminate()
            portal.wait(10)

    def portal_that_never_answers(self):
        """A portal that takes no question, and one whose chooser never comes up: the
        picker's button is never left dead, Kestrova's own picker asks instead."""
        ui = self.ui
        portal = self.start_portal()
        try:
            path = os.path.join(self.home, "portal-silent.json")
            with open(path, "w") as malformed:
                malformed.write("[1, 2]")
            settings = self.open_settings()
            restore = ui.find("push button", "Restore from a file", within=settings)
            # The call itself is never answered: Kestrova's picker comes up in its place.
            self.chooser.Hold(True)
            accessible.press(restore)
            picker = ui.find("dialog", "Restore from a file")
            if int(self.chooser.Held()) != 1:
                raise Failure("Kestrova's picker came up without asking the portal")
            accessible.fill(ui.find("text", "File name:", within=picker), path)
            accessible.press(ui.find("push button", "Open", within=picker))
            self.alert_says("Restore from a file", UNREADABLE)
            self.chooser.Hold(False)
            # The question taken but its chooser never up: a press again, once the portal
            # has had its few seconds, closes its question and Kestrova's picker asks.
            accessible.press(restore)
            asked = self.portal_question("OpenFile", "Restore from a file")
            wait_for("Kestrova's picker after pressing again",
                     lambda: accessible.press(restore) or ui.exists("text", "File name:"),
                     interval=0.5)
            wait_for("the portal's unanswered question closed",
                     lambda: asked["handle"] in json.loads(str(self.chooser.Closed())))
            picker = ui.find("dialog", "Restore from a file")
            accessible.fill(ui.find("text", "File name:", within=picker), path)
            accessible.press(ui.find("push button", "Open", within=picker))
            self.alert_says("Restore from a file", UNREADABLE)
            if json.loads(str(self.chooser.Questions())):
                raise Failure("the portal was asked again beside Kestrova's picker")
            accessible.press(ui.find("push button", "Done", within=settings))
            wait_for("the sheet to close", lambda: not self.dialogs())
            self.alive()
        finally:
            portal.terminate()
            portal.wait(10)

    def session_ends_with_a_sheet_waiting(self):
        ui = self.ui
        week = ui.find(name="Visualize windows")
        self.open_settings()
        accessible.press(week)  # waits its turn behind Settings
        names = [node.get_name() for node in self.sheets()]
        if len(names) != 1:
            raise Failure(f"sheets side by side over the window: {names}")
        self.alive()
        self.kestrova.terminate()
        try:
            code = self.kestrova.wait(60)
        except subprocess.TimeoutExpired:
            raise Failure("kestrova still runs 60 s after the session ended")
        if code != 0:
            raise Failure(f"kestrova ended with {code} with a sheet waiting:\n{self.said()}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--test-window", required=True)
    args = parser.parse_args()
    return desktop_walk.walk(lambda: Run(args), lambda run: (
        run.start_kestrova, run.settings_beside_fifo_entries,
        run.three_sheets_and_a_blocked_launch, run.picker_closed_under_its_sheet,
        run.download_over_a_file, run.picks_that_end_in_an_alert,
        run.sync_folder_that_takes_no_files,
        run.pickers_of_the_desktop_portal, run.portal_that_never_answers,
        run.session_ends_with_a_sheet_waiting))


if __name__ == "__main__":
    sys.exit(main())
