#!/usr/bin/python3
"""Kestrova end to end, as a new user meets it: the real programs with their real backends in
one scripted run inside the desktop test session (tests/journey/journey.sh starts it).

Each step grabs the screen to PNG in its own folder of --out; a failing step says which it was
and keeps its pictures and the programs' logs there. Exits 77 when something the journey needs
is missing here.
"""

import argparse
import contextlib
import http.server
import json
import os
import shutil
import signal
import subprocess
import sys
import threading
import time
import traceback

import accessible

SKIP = 77
APP_ID = "org.kestrova.JourneyApp"
APP_NAME = "Journey Notes"
WEBSITE = "example.com"


class Failure(Exception):
    pass


def wait_for(what, check, timeout=10, interval=0.05):
    deadline = time.monotonic() + timeout
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


class Journey:
    def __init__(self, args):
        self.args = args
        self.out = os.path.abspath(args.out)
        shutil.rmtree(self.out, ignore_errors=True)
        os.makedirs(self.out)
        self.processes = []
        self.step_dir = self.out
        self.step_name = ""
        self.shots = 0
        self.started = time.monotonic()

    # --- steps, pictures and logs

    @contextlib.contextmanager
    def step(self, number, title):
        self.step_name = f"step {number} ({title})"
        self.step_dir = os.path.join(self.out, f"step-{number}")
        os.makedirs(self.step_dir, exist_ok=True)
        self.shots = 0
        began = time.monotonic()
        try:
            yield
        except Exception as failure:  # noqa: BLE001 - every failure names its step
            self.shot("failure")
            self.keep_logs()
            self.keep_tree()
            detail = "".join(traceback.format_exception(failure)) if not isinstance(
                failure, (Failure, accessible.NotFound)) else str(failure)
            print(f"journey: {self.step_name} FAILED: {detail}", file=sys.stderr)
            print(f"journey: pictures and logs of the step are in {self.step_dir}", file=sys.stderr)
            raise SystemExit(1)
        print(f"journey: {self.step_name} passed in {time.monotonic() - began:.1f} s", flush=True)

    def shot(self, name):
        """The whole screen, as the user sees it now, into the step's folder."""
        print(f"  {time.monotonic() - self.started:6.1f} s: {name}", flush=True)
        self.shots += 1
        path = os.path.join(self.step_dir, f"{self.shots:02d}-{name}.png")
        subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "grab.py"), path],
                       check=False, timeout=10)
        return path

    def keep_logs(self):
        for name in os.listdir(self.out):
            if name.endswith(".log"):
                shutil.copy(os.path.join(self.out, name), self.step_dir)

    def keep_tree(self):
        """What the application's windows show, as the accessibility bus reads them."""
        ui = getattr(self, "ui", None)
        if ui is None:
            return
        try:
            lines = ui.texts()
        except Exception as error:  # noqa: BLE001 - the report goes on without it
            lines = [f"(unreadable: {error})"]
        with open(os.path.join(self.step_dir, "windows.txt"), "w") as out:
            out.write("\n".join(lines) + "\n")

    def log_file(self, name):
        return open(os.path.join(self.out, name + ".log"), "a")

    def start(self, name, command, env=None, **options):
        process = subprocess.Popen(command, env=env, stdout=self.log_file(name),
                                   stderr=subprocess.STDOUT, **options)
        self.processes.append(process)
        return process

    def stop_all(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM) if process.pid == os.getpgid(
                        process.pid) else process.terminate()
                    process.wait(5)
                except (ProcessLookupError, subprocess.TimeoutExpired):
                    process.kill()
                    process.wait()

    # --- the user's world

    def environment(self, home):
        env = dict(os.environ)
        env.update({
            "HOME": home,
            "KESTROVA_HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_RUNTIME_DIR": self.runtime,
            "KESTROVA_INSTANCE": "journey",
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "GSETTINGS_BACKEND": "keyfile",
            "TZ": self.zone,
        })
        return env

    def make_home(self, name):
        home = os.path.join(self.out, name)
        # This user has the desktop's animations off: the sanitized build then keeps its
        # main thread free to answer the accessibility bus at once.
        settings = os.path.join(home, ".config/glib-2.0/settings")
        os.makedirs(settings, exist_ok=True)
        with open(os.path.join(settings, "keyfile"), "w") as keyfile:
            keyfile.write("[org/gnome/desktop/interface]\nenable-animations=false\n")
        return home

    def kestrova(self, *arguments, home=None, **options):
        return [self.args.bin + "/src/app/kestrova", *arguments]

    def step1(self):
        # A zone where it is around noon now: a new rule's first window (evenings) is then
        # hours away, whenever the journey runs.
        offset = (12 - time.gmtime().tm_hour + 12) % 24 - 12
        self.zone = f"Etc/GMT{-offset:+d}" if offset else "Etc/UTC"
        self.user_systemd = subprocess.run(["systemctl", "--user", "show-environment"],
                                           capture_output=True).returncode == 0
        self.runtime = os.path.join(self.out, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        self.home = self.make_home("home")
        self.env = self.environment(self.home)
        # The test application, installed for this user with its own desktop entry.
        applications = os.path.join(self.home, ".local/share/applications")
        os.makedirs(applications)
        self.app_entry = os.path.join(applications, APP_ID + ".desktop")
        with open(self.app_entry, "w") as entry:
            entry.write(f"[Desktop Entry]\nType=Application\nName={APP_NAME}\n"
                        f"Exec={self.args.test_window} --class JourneyNotes\n")
        # The accessibility bus a screen reader would use.
        self.start("at-spi", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        wait_for("the accessibility bus", lambda: subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
            capture_output=True, text=True).stdout.find("true") >= 0)

    def step2(self):
        self.app = self.start("kestrova", self.kestrova(), env=self.env)
        self.ui = accessible.Application("kestrova")
        ui = self.ui
        ui.find("push button", "Start")
        self.shot("onboarding-welcome")
        accessible.press(ui.find("push button", "Start"))
        accessible.click(ui.find("check box", contains="Rules. "))
        self.shot("onboarding-choice")
        accessible.press(ui.find("push button", "Start with Rules"))
        wait_for("the onboarding to end", lambda: not ui.exists("push button", "Start with Rules"))
        if not self.user_systemd:
            # Finishing turns the watchdog on; without a user systemd the system says no.
            ui.find("alert", "Something went wrong")
            ui.find("label", contains="Could not change the watchdog")
            self.shot("watchdog-refused")
            accessible.press(ui.find("push button", "OK"))
        ui.find("push button", contains="Add")
        self.shot("home")
        wait_for("the tray item", lambda: "Open Kestrova" in self.tray("labels"))

    def step3(self):
        ui = self.ui
        # The toolbar's Add opens a popup with the keyboard focus on its first row,
        # Application. Qt leaves popups out of the accessibility tree, so the keys go in
        # after the popup's moment to open.
        accessible.press(ui.find("push button", "Add"))
        time.sleep(0.5)
        self.shot("add-choice")
        accessible.key("Return")
        sheet = ui.find("dialog", "Add an app")
        accessible.fill(ui.find("text", "Search apps", within=sheet), "Journey")
        row = ui.find("list item", contains=f"{APP_NAME}, {APP_ID}", within=sheet)
        self.shot("add-app")
        accessible.click(row)
        self.save_blocking_rule(APP_NAME)
        accessible.press(ui.find("push button", "Add"))
        time.sleep(0.5)
        accessible.key("Down")
        accessible.key("Return")
        sheet = ui.find("dialog", "Add a website")
        accessible.fill(ui.find("text", "Add a website", within=sheet), WEBSITE)
        self.shot("add-website")
        accessible.press(ui.find("push button", "Add", within=sheet))
        self.save_blocking_rule(WEBSITE)
        ui.find("label", "2 blocked.")
        self.shot("both-blocked")

    def save_blocking_rule(self, name):
        """The editor that opens on an added target: one window, later today, saved."""
        ui = self.ui
        ui.find("label", name)
        accessible.press(ui.find("push button", "Add window"))
        ui.find("label", contains="applies the moment you save")
        self.shot("rule-editor")
        accessible.press(ui.find("push button", "Save"))
        ui.find("alert", "Saved")
        ui.find("label", "Applied immediately.")
        self.shot("saved")
        accessible.press(ui.find("push button", "OK"))
        wait_for("the saved message to close", lambda: not ui.exists("alert", "Saved"))

    def tray(self, *arguments):
        return subprocess.run([sys.executable, self.args.tray_menu, *arguments],
                              capture_output=True, text=True, env=self.env).stdout

    def run(self):
        with self.step(1, "a fresh home, the test application"):
            self.step1()
        with self.step(2, "kestrova starts, onboarding, tray"):
            self.step2()
        with self.step(3, "an application and a website added, each with a rule that blocks now"):
            self.step3()
        print(f"journey: done in {time.monotonic() - self.started:.1f} s")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="the build tree")
    parser.add_argument("--out", required=True, help="where pictures and logs go")
    parser.add_argument("--test-window", required=True)
    parser.add_argument("--tray-menu", required=True)
    args = parser.parse_args()
    journey = Journey(args)
    try:
        journey.run()
    finally:
        journey.stop_all()
    return 0


if __name__ == "__main__":
    sys.exit(main())
