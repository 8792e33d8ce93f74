#!/usr/bin/python3
"""The home's sheets and menus on the real program, as a user (or a screen reader) drives
them: each add from the Rules menu to the offers that follow it, a removal from the rule
editor, Visualize Windows and the Anchor menu's state. `tests/journey/journey.sh BUILD home`
starts it inside the desktop test session, with kestrova at its installed place.

Each step grabs the screen into its own folder of --out; a failing step keeps its
pictures, Kestrova's log and the windows as the accessibility bus reads them.
"""

import contextlib
import json
import os
import sqlite3
import subprocess
import sys
import time

import accessible
import fit
import journey
from journey import Failure, wait_for

PLAYER = "Paths Player"
PLAYER_ID = "org.kestrova.PathsPlayer"
PLAYER_SITE = "video.paths.test"
REFUSAL = journey.REFUSAL
NO_PHONE = journey.NO_PHONE.split(". ")[0] + "."


class HomePaths(journey.Journey):
    STEPS = (
        "a fresh home with an application that has a website",
        "kestrova starts, onboarding",
        "an application added from the Rules menu: its companion sheet, no filter offer",
        "a website added: the web filter's offer, once",
        "a website already covered: its target opens, the sheet closes",
        "removed from its editor: Saved, the target gone, Kestrova still running",
        "Visualize Windows from the Rules menu opens the rule's week",
        "Drop Anchor follows a change while its menu is closed",
    )

    def step1(self):
        self.prepare_home("Etc/UTC")
        self.env["KESTROVA_INSTANCE"] = f"home-paths-{os.getpid()}"
        # A web application: its entry opens its site, which the add offers as well.
        applications = os.path.join(self.home, ".local/share/applications")
        os.makedirs(applications)
        with open(os.path.join(applications, PLAYER_ID + ".desktop"), "w") as entry:
            entry.write(f"[Desktop Entry]\nType=Application\nName={PLAYER}\n"
                        f"Exec=/bin/true --app=https://{PLAYER_SITE}/\n")
        self.start("at-spi", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        wait_for("the accessibility bus", lambda: subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
            capture_output=True, text=True).stdout.find("true") >= 0)

    def step2(self):
        self.app = self.start("kestrova", self.kestrova(), env=self.env)
        self.ui = accessible.Application("kestrova", self.app.pid)
        self.onboard(self.ui)

    def step3(self):
        ui = self.ui
        self.menu("Rules", "Add Application…")
        sheet = ui.find("dialog", "Add an app")
        accessible.fill(ui.find("text", "Search apps", within=sheet), "Paths")
        accessible.click(ui.find("list item", contains=f"{PLAYER}, {PLAYER_ID}", within=sheet))
        # The sheet closes; its companion offer comes up after it.
        offer = ui.find("dialog", f"Also block {PLAYER_SITE}?")
        wait_for("the add sheet to close", lambda: not ui.exists("dialog", "Add an app"))
        self.shot("companion-sheet")
        self.expect_whole("companion sheet", offer)
        accessible.press(ui.find("push button", "Just the app", within=offer))
        wait_for("the companion sheet to close", lambda: not ui.exists("dialog", f"Also block {PLAYER_SITE}?"))
        if ui.exists("dialog", "The web filter"):
            raise Failure("an application alone brought the web filter's offer")
        self.editor_of(PLAYER)
        if self.target_named(PLAYER_SITE):
            raise Failure("the companion was added though the user took just the app")

    def step4(self):
        ui = self.ui
        self.add_website("example.com")
        offer = ui.find("dialog", "The web filter")
        self.shot("filter-offer")
        self.expect_whole("web filter's offer", offer)
        accessible.press(ui.find("push button", "Done", within=offer))
        wait_for("the offer to close", lambda: not ui.exists("dialog", "The web filter"))
        wait_for("the offer to be noted", lambda: self.default("kestrova.mac.filterOffered") == 1)
        self.editor_of("example.com")
        # Another website: the offer has been made and is not made again.
        self.add_website("example.org")
        if ui.exists("dialog", "The web filter"):
            raise Failure("the web filter was offered a second time")
        self.editor_of("example.org")
        self.shot("second-website")

    def step5(self):
        # www. names the host example.com already covers: nothing is added, its rule opens.
        before = self.targets()
        self.add_website("www.example.com")
        self.editor_of("example.com")
        wait_for("example.org's editor to go", lambda: not self.ui.exists("label", "example.org"))
        if self.ui.exists("dialog", "The web filter"):
            raise Failure("a website already there brought the web filter's offer")
        if self.targets() != before:
            raise Failure(f"the targets changed to {self.targets()}")
        self.shot("covered")

    def step6(self):
        ui = self.ui
        # example.com's editor is open and its target has no rule: it goes at once.
        accessible.press(ui.find("push button", "Remove from Kestrova"))
        confirmation = ui.find("alert", "Remove from Kestrova?")
        self.shot("confirm-removal")
        self.expect_whole("confirmation", confirmation)
        accessible.press(ui.find("push button", "Remove"))
        saved = ui.find("alert", "Saved")
        ui.find("label", "Applied immediately.", within=saved)
        self.shot("saved")
        self.expect_whole("saved alert", saved)
        accessible.press(ui.find("push button", "OK", within=saved))
        wait_for("the saved message to close", lambda: not ui.exists("alert", "Saved"))
        wait_for("the target to go", lambda: not self.target_named("example.com"))
        if self.app.poll() is not None:
            raise Failure(f"Kestrova ended with {self.app.returncode}")
        # Still answering: the home is there, with the rest.
        ui.find("push button", "Write the rule")
        self.shot("removed")
        self.expect_whole("home")

    def step7(self):
        ui = self.ui
        # The guide's "Write the rule" opens the first target without a rule.
        accessible.press(ui.find("push button", "Write the rule"))
        self.editor_of(PLAYER)
        self.menu("Rules", "Visualize Windows…")
        week = ui.find("dialog", "Week")
        self.shot("week")
        self.expect_whole("week sheet", week)
        accessible.press(ui.find("push button", "Done", within=week))
        wait_for("the week to close", lambda: not ui.exists("dialog", "Week"))

    def step8(self):
        ui = self.ui
        if self.anchor_items() != ("Drop Anchor", False, REFUSAL):
            raise Failure(f"the Anchor menu reads {self.anchor_items()}")
        # The Anchor's half: a website goes on its list, through the menu.
        self.show_half("Anchor")
        self.add_website("example.net")
        wait_for("the Anchor to hold the website", lambda: "example.net" in json.dumps(
            self.state().get("config", {}).get("anchor", {})))
        # The menu was never opened: its items followed the change on their own.
        wait_for("the Anchor menu to follow", lambda: self.anchor_items() == ("Drop Anchor", False, NO_PHONE))
        self.shot("anchor-holds")
        self.stop_kestrova()

    # --- helpers

    def expect_whole(self, where, within=None):
        fit.expect_whole(self.ui, where, within,
                         lambda screen, name: screen.save(os.path.join(self.step_dir, name + ".png")))

    def menu(self, title, item):
        """A command of the menu bar, chosen as a screen reader chooses it: the menu
        opened, the item pressed, and the menu, which a press through the bus leaves
        open, closed again by its title."""
        ui = self.ui
        heading = ui.find("menu item", title)
        accessible.act(heading, "ShowMenu")
        accessible.press(ui.find("menu item", item))
        if ui.exists("menu item", item):
            accessible.act(heading, "ShowMenu")
        wait_for(f"the {title} menu to close", lambda: not ui.exists("menu item", item))

    def add_website(self, text):
        ui = self.ui
        self.menu("Rules", "Add Website…")
        sheet = ui.find("dialog", "Add a website")
        accessible.fill(ui.find("text", "Add a website", within=sheet), text)
        accessible.press(ui.find("push button", "Add", within=sheet))
        wait_for("the website sheet to close", lambda: not ui.exists("dialog", "Add a website"))

    def editor_of(self, name):
        """The rule editor open on `name`: its heading (the sidebar's rows are no labels)
        and its remove button show."""
        self.ui.find("label", name)
        self.ui.find("push button", "Remove from Kestrova")

    def anchor_items(self):
        """The Anchor menu's first two items as the bus reads them with the menu closed:
        Drop Anchor's name and whether it is enabled, then the line under it."""
        anchor = self.ui.find("menu item", "Anchor")
        items = []
        stack = [anchor]
        while stack:
            node = stack.pop()
            node.clear_cache()
            if node is not anchor and accessible.role(node) == "menu item":
                items.append(node)
            stack.extend(reversed([node.get_child_at_index(i) for i in range(node.get_child_count())]))
        if len(items) < 2:
            return tuple(item.get_name() for item in items)
        drop, line = items[0], items[1]
        enabled = drop.get_state_set().contains(accessible.Atspi.StateType.ENABLED)
        return drop.get_name(), enabled, line.get_name()

    def default(self, key):
        """A key of the store as stored: flags as 0 or 1, data as bytes."""
        path = os.path.join(self.home, "group.org.kestrova.sqlite")
        with contextlib.closing(sqlite3.connect(path, timeout=20)) as db:
            row = db.execute("SELECT value FROM defaults WHERE key = ?", (key,)).fetchone()
        return row[0] if row else None

    def state(self):
        stored = self.default("kestrova.state.v1")
        return json.loads(stored) if stored else {}

    def targets(self):
        return [json.dumps(target.get("kind"), sort_keys=True)
                for target in self.state().get("config", {}).get("targets", [])]

    def target_named(self, host):
        return any(host in kind for kind in self.targets())

    def stop_kestrova(self):
        """Ended as the session ends it; the sanitizer found nothing on the way."""
        self.app.terminate()
        self.app.wait(60)
        with open(os.path.join(self.out, "kestrova.log")) as log:
            if "ERROR: AddressSanitizer" in log.read():
                raise Failure("AddressSanitizer reported an error (kestrova.log)")


def main():
    return journey.walk(HomePaths(journey.program_arguments().parse_args()))


if __name__ == "__main__":
    sys.exit(main())
