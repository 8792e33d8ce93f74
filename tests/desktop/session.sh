#!/usr/bin/env bash
# Runs a command inside a private desktop session and exits with its status:
#   tests/desktop/session.sh PROGRAM [ARGUMENTS...]
# An Xvfb server (-noreset, or idle time restarts whenever the last client
# leaves), a session bus, the jwm window manager (it keeps _NET_ACTIVE_WINDOW),
# a fake notification server when tests/desktop/notifications.py exists and a
# fake StatusNotifierWatcher, all started before the program and ended by PID
# after it. KESTROVA_TEST_WM_PID names the window manager's process;
# KESTROVA_NOTIFICATIONS_RECORD the file where the notification server writes each
# call it receives (one JSON line each).
# Exits 77 (a skip for ctest) when the session's tools are missing.
set -euo pipefail

# Qt's X11 plugin hands libxkbcommon a keymap name that strndup reads within its
# bound but past a missing terminator; strict string checks call that an overflow.
if [[ -n "${ASAN_OPTIONS:-}" ]]; then
  export ASAN_OPTIONS="${ASAN_OPTIONS//strict_string_checks=1/strict_string_checks=0}"
fi
here="$(cd "$(dirname "$0")" && pwd)"
python=/usr/bin/python3

if [[ -z "${KESTROVA_DESKTOP_SESSION:-}" ]]; then
  for tool in xvfb-run xauth dbus-run-session jwm xprop "$python"; do
    if ! command -v "$tool" >/dev/null; then
      echo "session.sh: $tool is missing (scripts/install-test-deps installs it)" >&2
      exit 77
    fi
  done
  export KESTROVA_DESKTOP_SESSION=1
  exec xvfb-run -a -s "-noreset -nolisten tcp -screen 0 1280x800x24" \
    dbus-run-session -- "$0" "$@"
fi

# Inside the session: DISPLAY and DBUS_SESSION_BUS_ADDRESS are set.
helpers=()
finish() {
  local pid
  for pid in "${helpers[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${helpers[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  if [[ -n "${record_dir:-}" ]]; then
    rm -rf "$record_dir"
  fi
}
trap finish EXIT

# Waits up to five seconds for a condition.
await() {
  local tries=0
  until "$@" >/dev/null 2>&1; do
    tries=$((tries + 1))
    if ((tries > 100)); then
      return 1
    fi
    sleep 0.05
  done
}

has_owner() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" | grep -q "boolean true"
}

jwm -f /dev/null 2>/dev/null &
helpers+=("$!")
export KESTROVA_TEST_WM_PID="$!"
await sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || {
  echo "session.sh: the window manager did not start" >&2
  exit 1
}

if [[ -f "$here/notifications.py" ]]; then
  if [[ -z "${KESTROVA_NOTIFICATIONS_RECORD:-}" ]]; then
    record_dir="$(mktemp -d)"
    export KESTROVA_NOTIFICATIONS_RECORD="$record_dir/notifications.jsonl"
  fi
  "$python" "$here/notifications.py" &
  helpers+=("$!")
  await has_owner org.freedesktop.Notifications || {
    echo "session.sh: the notification server did not start" >&2
    exit 1
  }
fi

"$python" "$here/watcher.py" &
helpers+=("$!")
await has_owner org.kde.StatusNotifierWatcher || {
  echo "session.sh: the StatusNotifierWatcher did not start" >&2
  exit 1
}

status=0
"$@" || status=$?
exit "$status"
