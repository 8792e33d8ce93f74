#!/usr/bin/python3
"""Kestrova end to end, as a new user meets it: the real programs with their real backends in
one scripted run inside the desktop test session (tests/journey/journey.sh starts it).

Each step grabs the screen to PNG in its own folder of --out; a failing step says which it was
and keeps its pictures, the programs' logs, the windows as the accessibility bus reads them
and Chromium's tabs there. journey.sh skips (77) where something the journey needs is missing.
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
import urllib.parse
import urllib.request

import accessible

FAKETIME = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1"


def extension_id(build):
    """The Chromium add-on's id, as the browser derives it from the key the build signed
    the add-on's manifest with: the first 16 bytes of the key's SHA-256, in letters a-p."""
    import base64
    import hashlib
    with open(os.path.join(build, "browser-extension/chromium/manifest.json")) as manifest:
        key = base64.b64decode(json.load(manifest)["key"])
    return "".join(chr(ord("a") + int(digit, 16)) for digit in hashlib.sha256(key).hexdigest()[:32])


SHIELD = None  # set in main() from the build's add-on
APP_ID = "org.kestrova.JourneyApp"
APP_NAME = "Journey Notes"
WEBSITE = "example.com"
# What the shield says of either target: its one window opens at 20:00 (in the journey's
# zone, hours away) with a 30-minute budget.
OPENS = "8:00\u202fPM"
EVENING = "8:00\u202fPM–10:00\u202fPM"
SUBTITLE = "You get 30 min per day."
REFUSAL = "Choose what the anchor holds first."
NO_PHONE = ("No iPhone is on the link with this computer. Only an iPhone's tag can release an "
            "anchor dropped here, so Kestrova will not lock this computer until one is \u2014 "
            "link both under Settings > Devices, then Drop anchor.")
# The filter's side of the network: two namespaces joined by a veth pair, the website's
# servers on the far side, the filter and its clients on the near side.
NEAR = f"kj-near-{os.getpid()}"
FAR = f"kj-far-{os.getpid()}"
SERVER = "10.213.79.2"


class Failure(Exception):
    pass


class Pages(http.server.BaseHTTPRequestHandler):
    """Every website the journey visits, answered locally."""

    def do_GET(self):
        host = (self.headers.get("Host") or "").split(":")[0]
        body = f"<title>{host}</title><p>{host}</p>".encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def wait_for(what, check, timeout=90, interval=0.05):
    deadline = time.monotonic() + timeout
    while True:
        result = check()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def log_lines(home):
    """The application's diagnostic log, as the store in `home` holds it."""
    import sqlite3
    path = os.path.join(home, "group.org.kestrova.sqlite")
    try:
        with contextlib.closing(sqlite3.connect(path, timeout=20)) as db:
            row = db.execute("SELECT value FROM defaults WHERE key = 'kestrova.log.v1'").fetchone()
    except sqlite3.Error:
        return []
    return json.loads(row[0]) if row else []


def own_copy(program, path):
    """A copy of `program` at `path` that no other copy matches: Kestrova knows a
    program by its code, so a Kestrova blocking the shared test window would take
    every other test's copy, in this run or another at once, for the blocked one. The
    test window keeps room for a mark among the bytes the loader maps; the end of the
    path goes there."""
    mark = b"KESTROVA-TEST-WINDOW-MARK:"
    with open(program, "rb") as source:
        data = bytearray(source.read())
    at = data.index(mark) + len(mark)
    tag = path.encode()[-(63 - len(mark)):]
    data[at:at + len(tag)] = tag
    with open(path, "wb") as copy:
        copy.write(data)
    shutil.copymode(program, path)
    return path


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
            self.keep_tabs()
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
        try:
            subprocess.run([sys.executable, os.path.join(os.path.dirname(__file__), "grab.py"), path],
                           check=False, timeout=30)
        except subprocess.TimeoutExpired:
            print(f"  the screen could not be grabbed for {name}", flush=True)
        return path

    def keep_logs(self):
        for name in os.listdir(self.out):
            if name.endswith(".log"):
                shutil.copy(os.path.join(self.out, name), self.step_dir)

    def keep_tabs(self):
        if getattr(self, "devtools", None):
            try:
                with open(os.path.join(self.step_dir, "tabs.json"), "w") as out:
                    json.dump(self.tabs(), out, indent=1)
            except Exception:  # noqa: BLE001 - the report goes on without it
                pass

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
        self._stop_processes()
        for namespace in getattr(self, "namespaces", []):
            subprocess.run(["ip", "netns", "del", namespace], check=False)

    def _stop_processes(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    if process.pid == os.getpgid(process.pid):  # Chromium leads its own group
                        os.killpg(process.pid, signal.SIGTERM)
                    else:
                        process.terminate()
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
            "LANG": "en_US.UTF-8",
            "TZ": self.zone,
        })
        return env

    def prepare_home(self, zone):
        """The user's home, runtime folder and environment for a walk in `zone`."""
        self.zone = zone
        self.user_systemd = subprocess.run(["systemctl", "--user", "show-environment"],
                                           capture_output=True).returncode == 0
        self.runtime = os.path.join(self.out, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        self.home = self.make_home("home")
        self.env = self.environment(self.home)

    def make_home(self, name):
        home = os.path.join(self.out, name)
        # This user has the desktop's animations off: the sanitized build then keeps its
        # main thread free to answer the accessibility bus at once.
        settings = os.path.join(home, ".config/glib-2.0/settings")
        os.makedirs(settings, exist_ok=True)
        with open(os.path.join(settings, "keyfile"), "w") as keyfile:
            keyfile.write("[org/gnome/desktop/interface]\nenable-animations=false\n")
        return home

    def installed(self, folder, program):
        """A program at its installed place (journey.sh installs the package there, or puts
        the built one there)."""
        return os.path.join(self.args.prefix, folder, program)

    def kestrova(self, *arguments):
        return [self.installed("bin", "kestrova"), *arguments]

    def built(self, path, program):
        """One of Kestrova's helper programs: the package's when it is installed, else the
        build tree's."""
        if self.args.installed:
            return self.installed("bin", program)
        return os.path.join(self.args.bin, path, program)

    def step1(self):
        # A zone where it is around noon now: a new rule's first window (evenings) is then
        # hours away, whenever the journey runs.
        offset = (12 - time.gmtime().tm_hour + 12) % 24 - 12
        self.prepare_home(f"Etc/GMT{-offset:+d}" if offset else "Etc/UTC")
        # The test application, installed for this user with its own desktop entry.
        applications = os.path.join(self.home, ".local/share/applications")
        os.makedirs(applications)
        self.app_program = own_copy(self.args.test_window, os.path.join(self.home, "journey-notes"))
        self.app_entry = os.path.join(applications, APP_ID + ".desktop")
        with open(self.app_entry, "w") as entry:
            entry.write(f"[Desktop Entry]\nType=Application\nName={APP_NAME}\n"
                        f"Exec={self.app_program} --class JourneyNotes\n")
        # Chromium has run here before: Kestrova's launch lets it start the add-on's host.
        self.profile = os.path.join(self.home, ".config/chromium")
        os.makedirs(self.profile)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.start_network()
        self.start_filter()
        # The accessibility bus a screen reader would use.
        self.start("at-spi", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        wait_for("the accessibility bus", lambda: subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
            capture_output=True, text=True).stdout.find("true") >= 0)
        # Heard from before Kestrova starts: Qt announces focus only to a bus that listens.
        self.focus = accessible.FocusWatch()

    def start_network(self):
        net = os.path.join(self.out, "net")
        os.makedirs(net)
        self.namespaces = []
        for namespace in (NEAR, FAR):
            subprocess.run(["ip", "netns", "add", namespace], check=True)
            self.namespaces.append(namespace)
            subprocess.run(["ip", "-n", namespace, "link", "set", "lo", "up"], check=True)
        near_link, far_link = f"kjn{os.getpid()}", f"kjf{os.getpid()}"
        for command in (["link", "add", near_link, "type", "veth", "peer", "name", far_link],
                        ["link", "set", near_link, "netns", NEAR],
                        ["link", "set", far_link, "netns", FAR],
                        ["-n", NEAR, "addr", "add", "10.213.79.1/30", "dev", near_link],
                        ["-n", FAR, "addr", "add", SERVER + "/30", "dev", far_link],
                        ["-n", NEAR, "link", "set", near_link, "up"],
                        ["-n", FAR, "link", "set", far_link, "up"]):
            subprocess.run(["ip", *command], check=True)
        cert, key = os.path.join(net, "cert.pem"), os.path.join(net, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                        "-nodes", "-days", "1", "-subj", "/CN=kestrova-journey", "-keyout", key,
                        "-out", cert], check=True, capture_output=True)
        self.start("servers", ["ip", "netns", "exec", FAR, sys.executable, self.args.servers, cert, key])
        wait_for("the website's servers", lambda: "ready" in open(os.path.join(self.out, "servers.log")).read())

    def start_filter(self):
        """The filter service as root runs it, and systemd's account of its unit (no system
        manager runs here: a stand-in answers on a system bus of the journey's own)."""
        socket = os.path.join(self.runtime, "system_bus_socket")
        address = "unix:path=" + socket
        self.start("system-bus", [
            "dbus-daemon", "--nofork", "--address=" + address, "--config-file",
            os.path.join(os.path.dirname(self.args.fake_systemd), "private-bus.conf")])
        wait_for("the system bus", lambda: os.path.exists(socket))
        self.start("systemd", [sys.executable, self.args.fake_systemd, "--unit", "kestrova-filter.service",
                               "--load", "loaded", "--active", "active", "--file", "enabled"],
                   env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address))
        wait_for("systemd's stand-in", lambda: "true" in subprocess.run(
            ["dbus-send", "--bus=" + address, "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.systemd1"],
            capture_output=True, text=True).stdout)
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = address
        # The service as its unit starts it, in the near namespace.
        self.filter_state = os.path.join(self.out, "filter-state")
        self.start("filter", ["ip", "netns", "exec", NEAR, self.installed("sbin", "kestrova-filter"),
                              "--uid", str(os.getuid()), "--app", self.installed("bin", "kestrova"),
                              "--queue", "7392",
                              "--state", self.filter_state])
        wait_for("the filter service", lambda: "filter started" in open(os.path.join(self.out, "filter.log")).read())

    def step2(self):
        self.app = self.start("kestrova", self.kestrova(), env=self.env)
        self.ui = accessible.Application("kestrova", self.app.pid)
        self.onboard(self.ui)
        wait_for("the tray item", lambda: "Open Kestrova" in self.tray("labels"))
        wait_for("the web filter's link", lambda: self.logged("web filter link up"))
        self.start_chromium()

    def onboard(self, ui):
        ui.find("push button", "Start")
        self.shot("onboarding-welcome")
        accessible.press(ui.find("push button", "Start"))
        accessible.click(ui.find("radio button", contains="Rules. "))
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

    def start_chromium(self):
        """Headless Chromium over the user's profile with the add-on loaded unpacked."""
        manifest = os.path.join(self.profile, "NativeMessagingHosts/org.kestrova.browser.json")
        wait_for("the add-on host's manifest from Kestrova's launch", lambda: os.path.exists(manifest))
        extension = os.path.join(self.args.bin, "browser-extension/chromium")
        port = self.server.server_address[1]
        command = [shutil.which("chromium"), "--headless=new", "--user-data-dir=" + self.profile,
                   "--no-first-run", "--no-default-browser-check", "--disable-gpu",
                   "--remote-debugging-port=0", "--load-extension=" + extension,
                   "--disable-extensions-except=" + extension,
                   # The local website speaks plain HTTP only: no upgrade to HTTPS first.
                   "--disable-features=DisableLoadExtensionCommandLineSwitch,HttpsUpgrades",
                   f"--host-resolver-rules=MAP *{WEBSITE} 127.0.0.1:{port}, MAP *.test 127.0.0.1:{port}",
                   "http://start.test/"]
        if os.geteuid() == 0:
            command.insert(2, "--no-sandbox")
        self.chromium = self.start("chromium", command, env=self.env, start_new_session=True)
        active = os.path.join(self.profile, "DevToolsActivePort")
        wait_for("Chromium's DevTools port",
                 lambda: os.path.exists(active) and open(active).read().strip(), 30)
        self.devtools = "http://127.0.0.1:" + open(active).read().split()[0]
        wait_for("the add-on's host to start", self.host_running, 20)

    def host_running(self):
        host = os.path.realpath(self.built("src/browserhost", "kestrova-browser-host"))
        for name in os.listdir("/proc"):
            if name.isdigit():
                try:
                    if os.readlink(f"/proc/{name}/exe") == host:
                        return True
                except OSError:
                    pass
        return False

    def tabs(self):
        with urllib.request.urlopen(self.devtools + "/json/list", timeout=20) as answer:
            return [tab for tab in json.load(answer) if tab.get("type") == "page"]

    def open_tab(self, url):
        request = urllib.request.Request(self.devtools + "/json/new?" + url, method="PUT")
        with urllib.request.urlopen(request, timeout=20) as answer:
            return json.load(answer)["id"]

    def shield_query(self, path):
        """What the shield page says of the website, opened in a new tab."""
        tab = self.open_tab(f"http://{WEBSITE}{path}")
        shielded = wait_for("the tab's shield page", lambda: (self.tab(tab) or {}).get(
            "url", "").startswith(SHIELD + "?") and self.tab(tab))
        query = urllib.parse.parse_qs(urllib.parse.urlparse(shielded["url"]).query)
        # The page shows the texts it was given: its title is the shield's.
        wait_for("the shield page's own title",
                 lambda: (self.tab(tab) or {}).get("title") == query.get("t", [None])[0])
        return query

    def tab(self, ident):
        return next((tab for tab in self.tabs() if tab["id"] == ident), None)

    def log_lines(self, home=None):
        return log_lines(home or self.home)

    def filter_rules(self):
        try:
            with open(os.path.join(self.filter_state, "rules.json")) as rules:
                return rules.read()
        except OSError:
            return ""

    def logged(self, text, home=None):
        return [line for line in self.log_lines(home) if text in line]

    def step3(self):
        ui = self.ui
        # The toolbar's Add opens a popup with the keyboard focus on its first row,
        # Application. Qt leaves popups out of the accessibility tree, so the keys go in
        # once that row is announced as focused.
        self.open_add_choice()
        self.shot("add-choice")
        accessible.key("Return")
        sheet = ui.find("dialog", "Add an app")
        accessible.fill(ui.find("text", "Search apps", within=sheet), "Journey")
        row = ui.find("list item", contains=f"{APP_NAME}, {APP_ID}", within=sheet)
        self.shot("add-app")
        accessible.click(row)
        self.save_blocking_rule(APP_NAME)
        self.add_website(shot="add-website")
        # The first website brings the web filter's offer once its sheet has closed.
        if self.filter_offer():
            self.shot("filter-offer")
            accessible.press(ui.find("push button", "Done", within=ui.find("dialog", "The web filter")))
            wait_for("the offer to close", lambda: not ui.exists("dialog", "The web filter"))
        self.save_blocking_rule(WEBSITE)
        ui.find("label", "2 blocked.")
        self.shot("both-blocked")

    def add_website(self, shot=None):
        """The toolbar's Add, its second choice, and the website typed into its sheet."""
        ui = self.ui
        self.open_add_choice()
        self.focus.forget()
        accessible.key("Down")
        self.focus.wait("Website")
        accessible.key("Return")
        sheet = ui.find("dialog", "Add a website")
        accessible.fill(ui.find("text", "Add a website", within=sheet), WEBSITE)
        if shot:
            self.shot(shot)
        accessible.press(ui.find("push button", "Add", within=sheet))

    def filter_offer(self):
        """Whether the web filter's offer came up as the website sheet closed (the offers
        open as the sheet goes, so by then it is there or it is not coming)."""
        ui = self.ui
        wait_for("the website sheet to close", lambda: not ui.exists("dialog", "Add a website"))
        return ui.exists("dialog", "The web filter")

    def open_add_choice(self):
        """The toolbar's Add, waiting until its popup holds the keyboard focus: under load
        the popup can take longer than any fixed pause."""
        self.focus.forget()
        accessible.press(self.ui.find("push button", "Add"))
        self.focus.wait("Application")

    def save_blocking_rule(self, name):
        """The editor that opens on an added target: one window, later today, saved."""
        ui = self.ui
        ui.find("label", name)
        accessible.press(ui.find("push button", "Add window"))
        ui.find("label", contains="applies the moment you save")
        self.shot("rule-editor")
        self.save_and_confirm("Applied immediately.")

    def save_and_confirm(self, said):
        ui = self.ui
        accessible.press(ui.find("push button", "Save"))
        message = ui.find("alert", "Saved")
        ui.find("label", contains=said, within=message)
        self.shot("saved")
        accessible.press(ui.find("push button", "OK", within=message))
        wait_for("the saved message to close", lambda: not ui.exists("alert", "Saved"))

    def step4(self):
        ui = self.ui
        card = self.blocked_application_is_forced()

        # A connection to the website from a program that is no browser: the filter
        # refuses it, and the refusal comes back to Kestrova as a log line and a card.
        wait_for("the filter to hold the website", lambda: WEBSITE in self.filter_rules())
        # The next card may come in the same floating window: the application's goes first,
        # so that the website's shows anew.
        wait_for("the application's shield card to go", lambda: not accessible.showing(card), 30)
        windows_before = ui.window_places()
        status = subprocess.run(["ip", "netns", "exec", NEAR, "curl", "-sk", "--max-time", "15",
                                 "--resolve", f"{WEBSITE}:443:{SERVER}", "-o", "/dev/null",
                                 f"https://{WEBSITE}/"]).returncode
        if status in (0, 28):
            raise Failure(f"curl to the blocked website {'passed' if status == 0 else 'timed out'}")
        # The card first, in its own floating window: it stands 7 s, and reading the log or
        # the whole application first could outlast it on a busy machine.
        ui.find_new_window(windows_before, f"{WEBSITE} opens at {OPENS}")
        self.shot("refused-connection-card")
        wait_for("the refusal in the log", lambda: self.logged(f"blocked {WEBSITE} in an app (web filter)"))

        # The website in a new tab lands on the shield page.
        query = self.shield_query("/watch")
        if query != {"t": [f"{WEBSITE} opens at {OPENS}"], "s": [SUBTITLE], "k": ["soon"], "h": [WEBSITE]}:
            raise Failure(f"the shield page was asked for {query}")

    def step5(self):
        ui = self.ui
        # The website's editor is still open: a bigger budget gives time back.
        accessible.press(ui.find("push button", "60 minutes"))
        ui.find("label", contains="This loosens your rules. It takes effect ")
        self.shot("loosening")
        self.save_and_confirm("This loosens your rules, so it takes effect ")
        # Not in force: the toolbar counts it, the rule in force keeps its 30 minutes.
        accessible.press(ui.find("push button", "1 pending"))
        sheet = ui.find("dialog", "Pending")
        ui.find("label", WEBSITE, within=sheet)
        ui.find("filler", f"Now: {EVENING} · 30 min/day, Becomes: {EVENING} · 1 hour/day", within=sheet)
        # Saved a moment ago with the new user's 24-hour delay.
        ui.find("label", contains=" · 23 hr, 59 min from now", within=sheet)
        if self.shield_query("/pending")["s"] != [SUBTITLE]:
            raise Failure("the pending budget is already in force")
        self.shot("pending")
        accessible.press(ui.find("push button", "Cancel change", within=sheet))
        ui.find("label", "Nothing pending", within=sheet)
        self.shot("pending-cancelled")
        accessible.press(ui.find("push button", "Done", within=sheet))
        ui.find("push button", "Pending changes")

        # A smaller budget takes time away: in force at once.
        accessible.press(ui.find("push button", "15 minutes"))
        ui.find("label", "Tighter than now, so it applies the moment you save.")
        self.save_and_confirm("Applied immediately.")
        if self.shield_query("/tighter")["s"] != ["You get 15 min per day."]:
            raise Failure("the tighter budget is not in force")

        # The Anchor, set up with nothing: its menu says why it cannot drop, and so does
        # the command line.
        self.refused_drop(REFUSAL, REFUSAL, "anchor-refused")

        # The Anchor's half: the website goes on its list through the toolbar's Add.
        self.show_half("Anchor")
        ui.find(name="Step 2. Choose what it holds. Not yet")
        self.add_website()
        if self.filter_offer():
            raise Failure("the web filter was offered a second time")
        ui.find(name="Step 2. Choose what it holds. Done")
        self.shot("anchor-holds")
        # Something to hold, but no phone to lift it: refused with that reason instead.
        self.refused_drop(NO_PHONE.split(". ")[0] + ".", NO_PHONE, "anchor-no-phone")
        self.show_half("Rules")
        wait_for("the Rules half", lambda: not ui.exists(name="Step 2. Choose what it holds. Done"))

    def refused_drop(self, menu_line, said_text, shot):
        """Drop Anchor greyed out with the reason's first sentence under it; the command
        line refuses with the whole reason."""
        ui = self.ui
        accessible.act(ui.find("menu item", "Anchor"), "ShowMenu")
        drop = ui.find("menu item", "Drop Anchor")
        if drop.get_state_set().contains(accessible.Atspi.StateType.ENABLED):
            raise Failure(f"Drop Anchor is offered where it should say {menu_line!r}")
        ui.find("menu item", menu_line)
        self.shot(shot)
        accessible.key("Escape")
        wait_for("the Anchor menu to close", lambda: not ui.exists("menu item", "Drop Anchor"))
        said = subprocess.run(self.kestrova("drop-anchor"), env=self.env, capture_output=True,
                              text=True, timeout=60)
        if said.stdout.strip() != said_text:
            raise Failure(f"kestrova drop-anchor said {said.stdout!r} {said.stderr[-500:]!r}")

    def show_half(self, title):
        """The sidebar's switch between the halves (each shares its name with a menu)."""
        ui = self.ui

        def switches():
            return [node for node in ui.all(name=title) if accessible.role(node) not in ("menu item", "")]
        accessible.click(wait_for(f"the {title} switch", switches)[0])

    def step6(self):
        ui = self.ui
        accessible.press(ui.find("push button", "Settings"))
        sheet = ui.find("dialog", contains="Settings")
        self.shot("settings")
        setup = os.path.join(self.out, "my-setup.json")
        accessible.press(ui.find("push button", "Download my setup", within=sheet))
        self.choose_file(ui, "Download my setup", setup, "Save")
        wait_for("the setup file", lambda: os.path.exists(setup))
        accessible.press(ui.find("push button", "Done", within=sheet))

        # A second device: its own home, runtime folder and instance, no filter service.
        home = self.make_home("home-2")
        env = self.environment(home)
        env["KESTROVA_INSTANCE"] = "journey-2"
        env["XDG_RUNTIME_DIR"] = os.path.join(self.out, "runtime-2")
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        env.pop("DBUS_SYSTEM_BUS_ADDRESS", None)
        second = self.start("kestrova-2", self.kestrova(), env=env)
        other = accessible.Application("kestrova", second.pid)
        first, self.ui = self.ui, other  # a failure now shows the second device's windows
        self.onboard(other)
        accessible.press(other.find("push button", "Settings"))
        sheet = other.find("dialog", contains="Settings")
        accessible.press(other.find("push button", "Restore from a file", within=sheet))
        self.choose_file(other, "Restore from a file", setup, "Open")
        # The review: both targets new here, each with the rule it had on the first device.
        other.find("label", "2 apps and websites are new.", within=sheet)
        for name, budget in ((APP_NAME, 30), (WEBSITE, 15)):
            other.find("label", name, within=sheet)
            other.find("filler", f"Now: Not managed by Kestrova, Becomes: {EVENING} · {budget} min/day",
                       within=sheet)
        other.find("label", "Added as soon as you apply this. Nothing was managing them before, "
                   "so their first rule is in force at once.", within=sheet)
        self.shot("import-review")
        accessible.press(other.find("push button", "Apply this setup", within=sheet))
        restored = other.find("alert", "Restored")
        self.shot("restored")
        accessible.press(other.find("push button", "OK", within=restored))
        accessible.press(other.find("push button", "Done", within=sheet))
        other.find("label", "2 blocked.")
        self.shot("second-device")
        second.terminate()
        second.wait(60)
        self.ui = first

    def choose_file(self, ui, title, path, button):
        """The file dialog: a path typed into its name field, then its button."""
        dialog = ui.find("dialog", title)
        accessible.fill(ui.find("text", "File name:", within=dialog), path)
        self.shot("file-dialog")
        accessible.press(ui.find("push button", button, within=dialog))
        wait_for("the file dialog to close", lambda: not ui.exists("text", "File name:"))

    def step7(self):
        # Both targets are shut until their window opens at 8 PM, said three ways.
        said = subprocess.run(self.kestrova("status"), env=self.env, capture_output=True, text=True,
                              timeout=60).stdout.strip()
        wanted = f"Nothing is open. {APP_NAME} and {WEBSITE} open at {OPENS}."
        if said != wanted:
            raise Failure(f"kestrova status said {said!r}, not {wanted!r}")
        labels = self.tray("labels")
        if not self.tray_lists_both(labels):
            raise Failure(f"the tray menu reads {labels!r}")
        widget = self.start("widget", [self.built("src/widget", "kestrova-widget")],
                            env=self.env)
        face = accessible.Application("kestrova-widget", widget.pid)
        face.find(name=f"Next · {APP_NAME}, {WEBSITE} · {OPENS} · 30 min and 15 min budgets")
        self.shot("widget")

    def blocked_application_is_forced(self):
        ui = self.ui
        logged_before = len(self.log_lines())
        windows_before = ui.window_places()
        # The test application, started as the desktop starts it; it ignores both the
        # close request and SIGTERM, so only the force ends it.
        launched = time.monotonic()
        notes = self.start("journey-notes", [
            "sh", "-c", 'GIO_LAUNCHED_DESKTOP_FILE_PID=$$ exec "$@"', "sh",
            self.app_program, "--class", "JourneyNotes", "--ignore-close", "--ignore-term"],
            env=dict(self.env, GIO_LAUNCHED_DESKTOP_FILE=self.app_entry))
        # The shield card, in its own floating window, which shows for the grace and a
        # second more.
        card = ui.find_new_window(windows_before, f"{APP_NAME} opens at {OPENS}", SUBTITLE)
        carded = time.monotonic() - launched
        self.shot("shield-card")
        wait_for("the test application to be forced", lambda: notes.poll() is not None, 30)
        ended = time.monotonic() - launched
        if notes.returncode != -signal.SIGKILL:
            raise Failure(f"the test application ended with {notes.returncode}, not SIGKILL")
        lines = "\n".join(self.log_lines()[logged_before:])
        if f"asked {APP_NAME} to quit" not in lines or f"force quit {APP_NAME}" not in lines:
            raise Failure(f"the quit is not in the log: {lines!r}")
        # Asked at the first pass after its window came up; forced once the grace of an
        # application launched a moment ago (2 s) ran out, within a pass or two. Never
        # before the grace; how soon after it is the passes' timing, which a busy machine
        # stretches by seconds, so here the end only has to come.
        if ended < 2:
            raise Failure(f"the test application ended {ended:.1f} s after its launch, before its grace")
        print(f"journey: the card showed {carded:.1f} s and the force came {ended:.1f} s after the launch",
              flush=True)
        return card

    def step8(self):
        """The watchdog's restart needs Kestrova started by its user systemd unit; the
        journey starts it itself, so the restart comes from the autostart's command."""
        killed_at = len(self.log_lines())
        os.kill(self.app.pid, signal.SIGKILL)
        self.app.wait(30)
        # Kestrova was started by the journey, not by the watchdog's unit, so the unit
        # cannot bring it back here: it comes back the way the session's autostart does.
        if self.user_systemd:
            print("journey: SKIP the watchdog's restart: Kestrova runs outside the watchdog's unit "
                  "here; it is started again as the autostart entry does", flush=True)
        else:
            print("journey: SKIP the watchdog's restart: no user systemd instance answers here "
                  "(systemctl --user); Kestrova is started again as the autostart entry does", flush=True)
        # It comes back under a wall clock faked an hour back.
        env = dict(self.env)
        if os.path.exists(FAKETIME):
            env.update({"LD_PRELOAD": FAKETIME, "FAKETIME": "-1h", "FAKETIME_DONT_FAKE_MONOTONIC": "1",
                        "ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":verify_asan_link_order=0"})
        else:
            print(f"journey: SKIP moving the clock back: {FAKETIME} is missing (faketime: "
                  "scripts/install-test-deps)", flush=True)
        self.app = self.start("kestrova", self.kestrova("--background"), env=env)
        self.ui = accessible.Application("kestrova", self.app.pid)
        wait_for("the restarted Kestrova's tray menu", lambda: self.tray_lists_both(self.tray("labels")))
        wait_for("the restarted Kestrova's filter link",
                 lambda: any("web filter link up" in line for line in self.log_lines()[killed_at:]))
        # The blocks hold: the application is forced again, the tab is shielded again.
        self.blocked_application_is_forced()
        if self.shield_query("/again") != {"t": [f"{WEBSITE} opens at {OPENS}"],
                                           "s": ["You get 15 min per day."], "k": ["soon"], "h": [WEBSITE]}:
            raise Failure("the website's shield changed after the restart")
        if "LD_PRELOAD" in env:
            # The hour back bought nothing: Kestrova reads its clocks from the kernel, not
            # through the C library the preloaded one replaces, so it sees no drift at all.
            subprocess.run(self.kestrova("open"), env=self.env, capture_output=True, timeout=60)
            accessible.press(self.ui.find("push button", "Pending changes"))
            sheet = self.ui.find("dialog", "Pending")
            if self.ui.exists(contains="Kestrova is keeping its own time", within=sheet):
                raise Failure("the pending sheet took the faked clock for the device's")
            self.shot("clock-not-fooled")
            accessible.press(self.ui.find("push button", "Done", within=sheet))
        self.shot("restarted")

    @staticmethod
    def tray_lists_both(labels):
        """Both targets first, each with its status; the time held shut may follow."""
        return (labels.startswith(f"{APP_NAME}: Opens at {OPENS}\n{WEBSITE}: Opens at {OPENS}\n-\n")
                and labels.endswith("-\nOpen Kestrova\n"))

    def tray(self, *arguments):
        return subprocess.run([sys.executable, self.args.tray_menu, *arguments],
                              capture_output=True, text=True, env=self.env).stdout

    STEPS = (
        "a fresh home, the test application",
        "kestrova starts, onboarding, tray",
        "an application and a website added, each with a rule that blocks now",
        "blocked: the application quit, the tab shielded, the connection refused",
        "a loosening waits, a tightening applies, the Anchor refuses",
        "the setup exported, and imported on a second device",
        "the status in the command line, the tray and the widget",
        "killed, back with the clock an hour behind, the blocks hold",
    )

    def run(self):
        for number, title in enumerate(self.STEPS, start=1):
            with self.step(number, title):
                getattr(self, f"step{number}")()
        print(f"journey: done in {time.monotonic() - self.started:.1f} s")


def program_arguments():
    """What every walk of the real program is told: where its programs and pictures are."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True, help="the build tree")
    parser.add_argument("--prefix", default="/usr", help="where Kestrova is installed")
    parser.add_argument("--installed", action="store_true",
                        help="the package is installed: its programs, not the build tree's")
    parser.add_argument("--out", required=True, help="where pictures and logs go")
    return parser


def main():
    parser = program_arguments()
    parser.add_argument("--test-window", required=True)
    parser.add_argument("--tray-menu", required=True)
    parser.add_argument("--servers", required=True)
    parser.add_argument("--fake-systemd", required=True)
    args = parser.parse_args()
    global SHIELD
    SHIELD = f"chrome-extension://{extension_id(args.bin)}/shield.html"
    return walk(Journey(args))


def walk(steps):
    """Runs the steps, then ends every process and namespace they started."""
    try:
        steps.run()
    finally:
        steps.stop_all()
    return 0


if __name__ == "__main__":
    sys.exit(main())
