#!/usr/bin/python3
"""The browser extension, its native-messaging host and Browsers in a headless browser.

  integration.py --browser chromium|firefox-esr --host H --driver D --extension FOLDER
                 [--extension-id ID] [--packed CRX | --profiles]

A local web server answers for every *.test host (Chromium: --host-resolver-rules; Firefox:
the server is the profile's HTTP proxy); the driver stands in for the application
(blocked.test is blocked all day, allowed.test is open). Chromium's tabs are opened and read
through its DevTools HTTP endpoint, Firefox's through Marionette; the Firefox add-on is
side-loaded into a throwaway profile as a user would have it installed, not as a temporary
add-on. With --packed, Chromium starts on a fresh profile where the driver, as the
application does at launch, wrote the host manifest and the External Extensions entry for
the packed add-on: Chromium installs it itself. With --profiles, two Chromiums run at once
on two user folders, each with the add-on: a blocked tab (and a blocked popup window) in
either lands on the shield page, and the driver's counted seconds follow the focused
window. Prints the time from navigation to the shield page. Exits 77 when the browser is
not installed.
"""

import argparse
import http.server
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request
import zipfile

HOST_NAME = "org.kestrova.browser"
GECKO_ID = "browser@kestrova.org"
# Firefox gives each add-on a random address per profile; the test profile fixes it.
GECKO_UUID = "6d1f0c2e-8b4a-4f3e-9a57-2c1e5b7d9f30"

PAGES = {
    "allowed.test": "<title>Allowed</title><p>allowed</p>",
    "blocked.test": "<title>Blocked</title><p>blocked</p>",
    # Moves on by itself to a blocked host a moment after it loaded.
    "later.test": "<title>Later</title><script>setTimeout(() => "
                  "{ location.href = 'http://blocked.test/late'; }, 1500);</script>",
    "second.test": "<title>Second</title><p>second</p>",
    # Opens a blocked page in a popup window of its own.
    "opener.test": "<title>Opener</title><script>window.open('http://blocked.test/popup', "
                   "'kestrova', 'popup,width=400,height=300');</script>",
}


class Pages(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        host = (self.headers.get("Host") or "").split(":")[0]
        body = PAGES.get(host, "<title>Other</title>").encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class Failure(Exception):
    pass


def wait_for(what, check, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = check()
        if result:
            return result
        time.sleep(0.05)
    raise Failure(f"timed out waiting for {what}")


class Chromium:
    """Headless Chromium with the add-on loaded unpacked or installed packed; tabs through DevTools."""

    name = "chromium"

    def __init__(self, args):
        self.packed = args.packed
        self.origin = f"chrome-extension://{args.extension_id}/"
        self.shield = self.origin + "shield.html"

    def environment(self, folder):
        """Where the driver finds the browser's user folder when it installs the add-on."""
        home = os.path.join(folder, "home")
        os.makedirs(os.path.join(home, ".config", "chromium"))
        return {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config")}

    def start(self, folder, extension, host, port, socket_path, address="http://allowed.test/"):
        command = [shutil.which("chromium"), "--headless=new",
                   "--no-first-run", "--no-default-browser-check", "--disable-gpu",
                   "--remote-debugging-port=0", "--disable-popup-blocking",
                   f"--host-resolver-rules=MAP *.test 127.0.0.1:{port}",
                   address]
        if self.packed:
            # The folder the driver wrote into, as Chromium's own default.
            profile = os.path.join(folder, "home", ".config", "chromium")
        else:
            profile = os.path.join(folder, "profile")
            hosts = os.path.join(profile, "NativeMessagingHosts")
            os.makedirs(hosts)
            with open(os.path.join(hosts, HOST_NAME + ".json"), "w") as manifest:
                json.dump({"name": HOST_NAME, "description": "Kestrova", "path": host,
                           "type": "stdio", "allowed_origins": [self.origin]}, manifest)
            command[2:2] = ["--load-extension=" + extension, "--disable-extensions-except=" + extension,
                            "--disable-features=DisableLoadExtensionCommandLineSwitch"]
        command.insert(2, "--user-data-dir=" + profile)
        if os.geteuid() == 0:
            command.insert(2, "--no-sandbox")
        environment = dict(os.environ, KESTROVA_BROWSER_SOCKET=socket_path)
        process = subprocess.Popen(command, env=environment, stdout=subprocess.DEVNULL,
                                   stderr=open(os.path.join(folder, "browser.log"), "w"),
                                   start_new_session=True)
        active = os.path.join(profile, "DevToolsActivePort")
        wait_for("Chromium's DevTools port", lambda: os.path.exists(active) and open(active).read().strip(), 30)
        self.devtools = "http://127.0.0.1:" + open(active).read().split()[0]
        return process

    def tabs(self):
        with urllib.request.urlopen(self.devtools + "/json/list", timeout=5) as answer:
            return [{"id": tab["id"], "url": tab["url"], "title": tab.get("title")}
                    for tab in json.load(answer) if tab.get("type") == "page"]

    def open_tab(self, url):
        request = urllib.request.Request(self.devtools + "/json/new?" + url, method="PUT")
        with urllib.request.urlopen(request, timeout=5) as answer:
            return json.load(answer)["id"]


class Marionette:
    """Firefox's remote-control protocol: length-prefixed JSON over TCP."""

    def __init__(self, port):
        # A new session waits for Firefox's idle startup tasks: several seconds on a busy machine.
        self.socket = socket.create_connection(("127.0.0.1", port), timeout=60)
        self.buffer = b""
        self.last = 0
        self.read()

    def read(self):
        while b":" not in self.buffer:
            self.receive()
        length, self.buffer = self.buffer.split(b":", 1)
        while len(self.buffer) < int(length):
            self.receive()
        message, self.buffer = self.buffer[:int(length)], self.buffer[int(length):]
        return json.loads(message)

    def receive(self):
        try:
            chunk = self.socket.recv(65536)
        except OSError as error:
            raise Failure(f"Marionette did not answer: {error}")
        if not chunk:
            raise Failure("Marionette closed the connection")
        self.buffer += chunk

    def call(self, command, parameters=None):
        self.last += 1
        data = json.dumps([0, self.last, command, parameters or {}]).encode()
        self.socket.sendall(str(len(data)).encode() + b":" + data)
        while True:
            kind, ident, error, result = self.read()
            if kind == 1 and ident == self.last:
                if error:
                    raise Failure(f"{command}: {error}")
                return result


class Firefox:
    """Headless Firefox ESR in a throwaway HOME and profile; tabs through Marionette."""

    name = "firefox-esr"
    shield = f"moz-extension://{GECKO_UUID}/shield.html"

    def __init__(self, args):
        pass

    PREFERENCES = {
        # Side-loaded, unsigned: ESR honours both.
        "xpinstall.signatures.required": False,
        "extensions.autoDisableScopes": 0,
        "extensions.enabledScopes": 15,
        "extensions.webextensions.uuids": json.dumps({GECKO_ID: GECKO_UUID}),
        "marionette.port": 0,
        "network.proxy.type": 1,
        "network.proxy.http": "127.0.0.1",
        "network.proxy.allow_hijacking_localhost": True,
        "dom.security.https_first": False,
        "browser.shell.checkDefaultBrowser": False,
        "browser.startup.homepage_override.mstone": "ignore",
        "datareporting.policy.dataSubmissionEnabled": False,
        "toolkit.telemetry.reportingpolicy.firstRun": False,
        "app.update.disabledForTesting": True,
        "extensions.update.enabled": False,
        "network.captive-portal-service.enabled": False,
        "network.connectivity-service.enabled": False,
    }

    def start(self, folder, extension, host, port, socket_path):
        home = os.path.join(folder, "home")
        profile = os.path.join(folder, "profile")
        hosts = os.path.join(home, ".mozilla", "native-messaging-hosts")
        os.makedirs(hosts)
        os.makedirs(os.path.join(profile, "extensions"))
        with open(os.path.join(hosts, HOST_NAME + ".json"), "w") as manifest:
            json.dump({"name": HOST_NAME, "description": "Kestrova", "path": host,
                       "type": "stdio", "allowed_extensions": [GECKO_ID]}, manifest)
        with zipfile.ZipFile(os.path.join(profile, "extensions", GECKO_ID + ".xpi"), "w") as xpi:
            for root, _, files in os.walk(extension):
                for name in files:
                    xpi.write(os.path.join(root, name), os.path.relpath(os.path.join(root, name), extension))
        preferences = dict(self.PREFERENCES, **{"network.proxy.http_port": port})
        with open(os.path.join(profile, "user.js"), "w") as prefs:
            for name, value in preferences.items():
                prefs.write(f"user_pref({json.dumps(name)}, {json.dumps(value)});\n")
        environment = dict(os.environ, HOME=home, KESTROVA_BROWSER_SOCKET=socket_path, MOZ_HEADLESS="1")
        process = subprocess.Popen([shutil.which("firefox-esr"), "--headless", "--marionette", "--no-remote",
                                    "--profile", profile, "http://allowed.test/"],
                                   env=environment, stdout=subprocess.DEVNULL,
                                   stderr=open(os.path.join(folder, "browser.log"), "w"),
                                   start_new_session=True)
        active = os.path.join(profile, "MarionetteActivePort")
        wait_for("Firefox's Marionette port", lambda: os.path.exists(active) and open(active).read().strip(), 30)
        self.marionette = Marionette(int(open(active).read()))
        self.marionette.call("WebDriver:NewSession",
                             {"capabilities": {"alwaysMatch": {"pageLoadStrategy": "none"}}})
        return process

    def tabs(self):
        found = []
        for handle in self.marionette.call("WebDriver:GetWindowHandles"):
            # Reading a tab must not bring it to the front: the add-on watches front tabs.
            self.marionette.call("WebDriver:SwitchToWindow", {"handle": handle, "focus": False})
            found.append({"id": handle, "url": self.marionette.call("WebDriver:GetCurrentURL")["value"],
                          "title": self.marionette.call("WebDriver:GetTitle")["value"]})
        return found

    def open_tab(self, url):
        handle = self.marionette.call("WebDriver:NewWindow", {"type": "tab", "focus": True})["handle"]
        self.marionette.call("WebDriver:SwitchToWindow", {"handle": handle, "focus": True})
        self.marionette.call("WebDriver:Navigate", {"url": url})
        return handle


BROWSERS = {browser.name: browser for browser in (Chromium, Firefox)}


class Run:
    def __init__(self, args):
        self.args = args
        self.folder = tempfile.mkdtemp(prefix="kestrova-browser-")
        self.processes = []
        self.browsers = []  # each in a process group of its own
        self.log = []
        self.seconds = {}
        self.shield_text = None
        self.installed = []
        self.browser = BROWSERS[args.browser](args)

    def start_server(self):
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Pages)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.server = server
        return server.server_address[1]

    def start_driver(self, socket_path):
        command, environment = [self.args.driver, socket_path, self.browser.name], None
        if self.args.packed:
            command += ["--install", self.args.host, self.args.packed]
            environment = dict(os.environ, **self.browser.environment(self.folder))
        driver = subprocess.Popen(command, stdout=subprocess.PIPE, text=True, env=environment)
        self.processes.append(driver)
        ready = threading.Event()

        def read():
            for line in driver.stdout:
                line = line.rstrip("\n")
                if line.startswith("shield: "):
                    self.shield_text = line[len("shield: "):].split("\t")
                elif line == "ready":
                    ready.set()
                elif line.startswith("installed: "):
                    self.installed.append(line[len("installed: "):])
                elif line.startswith("log: "):
                    self.log.append(line[len("log: "):])
                elif line.startswith("seconds: "):
                    host, count = line[len("seconds: "):].split()
                    self.seconds[host] = int(count)

        threading.Thread(target=read, daemon=True).start()
        if not ready.wait(20):
            raise Failure("the driver did not start")
        if self.args.packed and not any("External Extensions" in path for path in self.installed):
            raise Failure(f"the driver did not offer the packed add-on: {self.installed}")

    def tabs(self):
        return self.browser.tabs()

    def open_tab(self, url):
        return self.browser.open_tab(url)

    def tab(self, ident, browser=None):
        return next((tab for tab in (browser or self.browser).tabs() if tab["id"] == ident), None)

    def shielded(self, ident, browser=None):
        tab = self.tab(ident, browser)
        return tab if tab and tab["url"].startswith(self.browser.shield + "?") else None

    def check_shield(self, tab, browser=None):
        query = urllib.parse.parse_qs(urllib.parse.urlparse(tab["url"]).query)
        title, subtitle = self.shield_text
        if query.get("t") != [title] or query.get("s") != [subtitle] or query.get("k") != ["blocked"]:
            raise Failure(f"shield query {query} is not {title!r}, {subtitle!r}, blocked")
        # The page set its texts: its title is the shield's.
        wait_for("the shield page's title", lambda: (self.tab(tab["id"], browser) or {}).get("title") == title, 5)

    def host_processes(self):
        found = []
        for name in os.listdir("/proc"):
            if name.isdigit():
                try:
                    if os.readlink(f"/proc/{name}/exe") == os.path.realpath(self.args.host):
                        found.append(int(name))
                except OSError:
                    pass
        return found

    def run(self):
        port = self.start_server()
        socket_path = os.path.join(self.folder, "browser.sock")
        self.start_driver(socket_path)
        self.process = self.browser.start(self.folder, self.args.extension, self.args.host, port, socket_path)
        self.processes.append(self.process)
        self.browsers.append(self.process)
        allowed = wait_for("the first tab", lambda: next(
            (tab["id"] for tab in self.tabs() if "allowed.test" in tab["url"]), None), 20)
        wait_for("the host to connect", self.host_processes, 20)
        # The focused window's front tab spends its target's seconds.
        wait_for("the seconds to go to allowed.test", lambda: self.seconds.get("allowed.test", 0) >= 2, 20)

        # A blocked site in a new tab lands on the shield page.
        started = time.monotonic()
        blocked = self.open_tab("http://blocked.test/page")
        tab = wait_for("the blocked tab's shield", lambda: self.shielded(blocked), 20)
        first = time.monotonic() - started
        self.check_shield(tab)

        # A tab navigated later to a blocked host is redirected.
        later = self.open_tab("http://later.test/")
        wait_for("the later page", lambda: "later.test" in (self.tab(later) or {}).get("url", ""), 10)
        moved = wait_for("the later page to move", lambda: "blocked.test" in (self.tab(later) or {}).get("url", "")
                         and time.monotonic(), 10)
        wait_for("the later tab's shield", lambda: self.shielded(later), 20)
        second = time.monotonic() - moved

        # Shield pages are never redirected again; the allowed tab is left alone.
        count = len([line for line in self.log if line.startswith("blocked blocked.test")])
        time.sleep(3)
        if len([line for line in self.log if line.startswith("blocked blocked.test")]) != count:
            raise Failure(f"a shield page was redirected again: {self.log}")
        for ident in (blocked, later):
            if not self.shielded(ident):
                raise Failure("a shield page moved")
        if "allowed.test" not in self.tab(allowed)["url"]:
            raise Failure("the allowed tab was redirected")

        # Killing the host: the extension connects again and blocking goes on.
        for pid in self.host_processes():
            os.kill(pid, signal.SIGKILL)
        killed = time.monotonic()
        wait_for("a new host", self.host_processes, 30)
        again = self.open_tab("http://blocked.test/again")
        wait_for("the shield after the host came back", lambda: self.shielded(again), 30)
        recovered = time.monotonic() - killed

        print(f"navigation to shield: new tab {first:.2f} s, later navigation {second:.2f} s; "
              f"host killed to shield again {recovered:.2f} s; log: {self.log}")

    def counting(self, host, other):
        """Waits until the driver's seconds go to `host` and no longer to `other`."""
        def moved():
            before = dict(self.seconds)
            time.sleep(2.5)
            return (self.seconds.get(host, 0) >= before.get(host, 0) + 2 and
                    self.seconds.get(other, 0) == before.get(other, 0))
        wait_for(f"the seconds to go to {host}", moved, 30)

    def run_profiles(self):
        port = self.start_server()
        socket_path = os.path.join(self.folder, "browser.sock")
        self.start_driver(socket_path)
        profiles = {}
        for name, address in (("first", "http://allowed.test/"), ("second", "http://second.test/")):
            browser = Chromium(self.args)
            folder = os.path.join(self.folder, name)
            os.makedirs(folder)
            process = browser.start(folder, self.args.extension, self.args.host, port, socket_path, address)
            self.processes.append(process)
            self.browsers.append(process)
            profiles[name] = browser
            wait_for(f"the {name} profile's host to connect", lambda: len(self.host_processes()) == len(profiles), 30)
        first, second = profiles["first"], profiles["second"]

        # The profile that took the focus last is in front.
        self.counting("second.test", "allowed.test")

        # A blocked tab in either profile lands on that profile's shield page.
        for name, browser in profiles.items():
            blocked = browser.open_tab(f"http://blocked.test/{name}")
            self.check_shield(wait_for(f"the {name} profile's shield", lambda: self.shielded(blocked, browser), 20),
                              browser)

        # The focus moves to a window of the first profile, then back to the second.
        first.open_tab("http://allowed.test/again")
        self.counting("allowed.test", "second.test")
        second.open_tab("http://second.test/again")
        self.counting("second.test", "allowed.test")

        # A popup window on a blocked host is read and redirected like a tab.
        before = {tab["id"] for tab in second.tabs()}
        second.open_tab("http://opener.test/")
        popup = wait_for("the popup window", lambda: next(
            (tab["id"] for tab in second.tabs() if tab["id"] not in before and "opener.test" not in tab["url"]
             and tab["url"] not in ("", "about:blank")), None), 20)
        wait_for("the popup's shield", lambda: self.shielded(popup, second), 20)
        print(f"two profiles: seconds {self.seconds}; log: {self.log}")

    def stop(self):
        for process in reversed(self.processes):
            try:
                if process in self.browsers:
                    os.killpg(process.pid, signal.SIGTERM)
                else:
                    process.terminate()
                process.wait(10)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                process.kill()
        if hasattr(self, "server"):
            self.server.shutdown()
        shutil.rmtree(self.folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--browser", choices=sorted(BROWSERS), default="chromium")
    parser.add_argument("--host", required=True)
    parser.add_argument("--driver", required=True)
    parser.add_argument("--extension", required=True)
    parser.add_argument("--extension-id", help="the Chromium add-on's id, as the build signs it")
    parser.add_argument("--packed", help="Chromium: the packed add-on, installed as Kestrova offers it")
    parser.add_argument("--profiles", action="store_true", help="Chromium: two user folders at once")
    args = parser.parse_args()
    if args.browser == "chromium" and not args.extension_id:
        parser.error("Chromium needs --extension-id")
    if (args.packed or args.profiles) and args.browser != "chromium":
        parser.error("--packed and --profiles are for Chromium")
    if args.packed and args.profiles:
        parser.error("--profiles loads the add-on unpacked")
    args.host, args.driver, args.extension = map(os.path.abspath, (args.host, args.driver, args.extension))
    if args.packed:
        args.packed = os.path.abspath(args.packed)
    if shutil.which(args.browser) is None:
        print(f"{args.browser} is not installed (scripts/install-test-deps installs it); skipped")
        return 77
    run = Run(args)
    try:
        run.run_profiles() if args.profiles else run.run()
        return 0
    except Failure as failure:
        print("FAILED:", failure, file=sys.stderr)
        for folder in ("", "first", "second"):
            log = os.path.join(run.folder, folder, "browser.log")
            if os.path.exists(log):
                print(open(log).read()[-4000:], file=sys.stderr)
        print("driver log:", run.log, file=sys.stderr)
        return 1
    finally:
        run.stop()


if __name__ == "__main__":
    sys.exit(main())
