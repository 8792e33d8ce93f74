#!/usr/bin/env bash
# Runs a command inside a private headless Wayland session and exits with its status:
#   tests/desktop/wayland-session.sh gnome|gnome-first-login|kde PROGRAM [ARGUMENTS...]
# gnome: GNOME Shell (--headless --wayland --virtual-monitor) with Kestrova's shell
# extension placed in the session's extensions folder and enabled before the shell
# starts (KESTROVA_TEST_EXTENSION_PLACED=1); gnome-first-login: the same shell with
# no extension yet.
# kde: kwin_wayland --virtual. Each gets a session bus, a private system bus (the
# shells want one), and their own HOME, XDG folders and runtime folder, all ended or
# removed after the program. Exports XDG_SESSION_TYPE, XDG_CURRENT_DESKTOP and
# KESTROVA_TEST_COMPOSITOR_PID. Exits 77 (a skip for ctest) when the compositor or
# the session's tools are missing, and says why.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
resources="$(cd "$here/../../resources" && pwd)"
python=/usr/bin/python3
desktop="$1"
shift

skip() {
  echo "wayland-session.sh: $* (scripts/install-test-deps installs it)" >&2
  exit 77
}

if [[ -z "${KESTROVA_WAYLAND_SESSION:-}" ]]; then
  case "$desktop" in
    gnome | gnome-first-login) compositor=gnome-shell ;;
    kde) compositor=kwin_wayland ;;
    *) echo "usage: wayland-session.sh gnome|gnome-first-login|kde PROGRAM..." >&2; exit 2 ;;
  esac
  for tool in dbus-run-session dbus-daemon dbus-send gsettings "$compositor" "$python"; do
    command -v "$tool" >/dev/null || skip "$tool is missing"
  done
  "$python" -c 'import gi; gi.require_version("Gtk", "4.0"); from gi.repository import Gtk' 2>/dev/null ||
    skip "GTK 4 for Python is missing"
  # Set before the bus starts: the services it starts (dconf) inherit its environment.
  KESTROVA_WAYLAND_SESSION="$(mktemp -d)"
  export KESTROVA_WAYLAND_SESSION
  home="$KESTROVA_WAYLAND_SESSION"
  export HOME="$home/home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config"
  export XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime"
  mkdir -p "$HOME" "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  status=0
  dbus-run-session -- "$0" "$desktop" "$@" || status=$?
  rm -rf "$home"
  exit "$status"
fi

home="$KESTROVA_WAYLAND_SESSION"
helpers=()
finish() {
  local pid
  for pid in "${helpers[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  # A compositor that hangs on its way out is killed after a while: the session must end.
  local deadline=$((SECONDS + 10))
  for pid in "${helpers[@]}"; do
    while kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap finish EXIT

export XDG_SESSION_TYPE=wayland
# The test windows' applications, known to the shell from its start (it notices
# entries added later only after a while).
for id in org.kestrova.Alpha org.kestrova.Beta; do
  printf '[Desktop Entry]\nType=Application\nName=%s\nExec=%s %s\n' \
    "$id" "$here/tools/wayland_window.py" "$id" >"$XDG_DATA_HOME/applications/$id.desktop"
done
unset DISPLAY WAYLAND_DISPLAY

# Waits for a condition, up to 90 s of wall time however long each try takes: a
# starting shell can be slow to answer on a busy machine (30 s once ran out in a full
# run on eight busy cores, and the session was skipped).
await() {
  local deadline=$((SECONDS + 90))
  until "$@" >/dev/null 2>&1; do
    if ((SECONDS >= deadline)); then
      return 1
    fi
    sleep 0.05
  done
}

# A bus call that gives up after two seconds instead of D-Bus's 25.
bus_call() {
  dbus-send --session --print-reply --reply-timeout=2000 "$@"
}

has_owner() {
  bus_call --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" | grep -q "boolean true"
}

# The shells ask the system bus for logins, accounts and permissions; an empty one
# of our own answers "nobody here" at once.
dbus-daemon --config-file="$here/private-bus.conf" --nofork --print-address=3 \
  3>"$home/system-bus" 2>/dev/null &
helpers+=("$!")
await test -s "$home/system-bus" || { echo "wayland-session.sh: no system bus" >&2; exit 1; }
DBUS_SYSTEM_BUS_ADDRESS="$(head -1 "$home/system-bus")"
export DBUS_SYSTEM_BUS_ADDRESS

log="$home/compositor.log"
case "$desktop" in
  gnome | gnome-first-login)
    export XDG_CURRENT_DESKTOP=GNOME
    ready=(bus_call --dest=org.gnome.Shell /org/gnome/Shell
      org.gnome.Shell.Extensions.ListExtensions)
    if [[ "$desktop" == gnome ]]; then
      # In place before the shell starts: GNOME Shell reads new extensions only then.
      extensions="$XDG_DATA_HOME/gnome-shell/extensions"
      mkdir -p "$extensions"
      cp -r "$resources/gnome-shell/windows@kestrova.org" "$extensions/"
      gsettings set org.gnome.shell enabled-extensions "['windows@kestrova.org']"
      export KESTROVA_TEST_EXTENSION_PLACED=1
      ready=(has_owner org.kestrova.ShellWindows)
    fi
    gnome-shell --headless --wayland --virtual-monitor 1280x800 >"$log" 2>&1 &
    helpers+=("$!")
    export KESTROVA_TEST_COMPOSITOR_PID="$!"
    ;;
  kde)
    export XDG_CURRENT_DESKTOP=KDE
    # A copy without the file capabilities Debian gives it: a container may refuse to
    # start a program that asks for them.
    cp "$(command -v kwin_wayland)" "$home/kwin_wayland"
    "$home/kwin_wayland" --virtual --width 1280 --height 800 >"$log" 2>&1 &
    helpers+=("$!")
    export KESTROVA_TEST_COMPOSITOR_PID="$!"
    ready=(has_owner org.kde.KWin)
    ;;
esac
if ! await "${ready[@]}" || ! await test -S "$XDG_RUNTIME_DIR/wayland-0"; then
  echo "wayland-session.sh: the compositor did not start; its output:" >&2
  cat "$log" >&2
  exit 77
fi
export WAYLAND_DISPLAY=wayland-0
overview() {
  bus_call --dest=org.gnome.Shell /org/gnome/Shell \
    "org.freedesktop.DBus.Properties.$1" string:org.gnome.Shell string:OverviewActive "${@:2}"
}
overview_closed() {
  overview Set variant:boolean:false >/dev/null && sleep 0.2 &&
    overview Get | grep -q "boolean false"
}
if [[ "$desktop" == gnome* ]]; then
  # The shell opens on its overview once started, and new windows take no focus there.
  await grep -q "GNOME Shell started" "$log" && await overview_closed || {
    echo "wayland-session.sh: GNOME Shell kept its overview open" >&2
    exit 1
  }
fi

# Said so that a run stopped from outside shows whether the session or the program held it.
echo "wayland-session.sh: the session is ready after ${SECONDS} s" >&2
status=0
"$@" || status=$?
if ((status != 0)) && [[ -n "${KESTROVA_SHOW_COMPOSITOR_LOG:-}" ]]; then
  cat "$log" >&2
fi
exit "$status"
