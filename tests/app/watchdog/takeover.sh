#!/usr/bin/env bash
# The installed copy started by hand while the watchdog's unit runs a copy from elsewhere
# (a build tree's): it takes over, and where the unit is enabled it points the unit at
# itself and restarts it, so that the unit runs the installed copy from then on; a unit
# disabled or masked (the user's switch) is left alone. The unit's copy ends as a stop the
# unit undoes, so a new copy that cannot restart the unit (started with no session bus, or
# in a group its user named like the unit) and is then killed gives way to the unit's
# within seconds. The real programs run in a private
# desktop session against the stand-in user manager (tests/desktop/systemd_user.py), which
# runs the unit's program in a control group named like the unit, as systemd would; the
# installed copy lies at the installed path in overlays of /usr, in a mount namespace of
# this test's own.
#   takeover.sh PROGRAM INSTALLED-PATH RESOURCES-FOLDER
# Exit 77 (skipped) where this cannot run: not root, no unshare, no overlays, no cgroup2
# hierarchy to make a group in, or the session's tools missing.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
desktop="$here/../../desktop"
lock=/run/lock/kestrova-tests-system-folders.lock

skip() {
  echo "SKIP: $*"
  exit 77
}

if [[ -z "${KESTROVA_TAKEOVER_NAMESPACE:-}" ]]; then
  ((EUID == 0)) || skip "needs root to put a copy at the installed path and make control groups"
  command -v unshare >/dev/null || skip "unshare is missing (util-linux)"
  [[ "$2" == /usr/* ]] || skip "the installed path $2 is not under /usr, which the test overlays"
  # The same lock as the package test and the desktop suite, of this run and any other:
  # the overlay's lower /usr must not change under it. flock itself holds it (--close), so
  # nothing this test starts can keep it past the test.
  mkdir -p /run/lock
  KESTROVA_TAKEOVER_NAMESPACE=1 exec flock --close "$lock" \
    unshare --mount --propagation private "$desktop/session.sh" "$0" "$@"
fi

# Inside the namespace and the session.
program="$(realpath "$1")"
installed="$2"
resources="$(realpath "$3")"
unit=kestrova.service
quit_status="$(sed -n 's/^RestartPreventExitStatus=//p' "$resources/$unit")"

for hierarchy in /sys/fs/cgroup/unified /sys/fs/cgroup; do
  if [[ "$(stat -f -c %T "$hierarchy" 2>/dev/null)" == cgroup2fs ]]; then
    break
  fi
  hierarchy=""
done
[[ -n "$hierarchy" ]] || skip "no cgroup2 hierarchy is mounted"
groups="$hierarchy/kestrova-takeover-$$"
mkdir "$groups" 2>/dev/null || skip "control groups cannot be made in $hierarchy"

scratch="$(mktemp -d /tmp/kestrova-takeover-XXXXXX)"
chmod 700 "$scratch"
children=()

# Ends every process of a control group and of the groups in it, and removes them.
empty_group() {
  local group="$1" pid inner
  [[ -d "$group" ]] || return 0
  for inner in "$group"/*/; do
    [[ -d "$inner" ]] && empty_group "${inner%/}"
  done
  while grep -q '^populated 1' "$group/cgroup.events"; do
    for pid in $(cat "$group/cgroup.procs"); do
      kill -KILL "$pid" 2>/dev/null || true
    done
    sleep 0.05
  done
  rmdir "$group"
}

# Ends the processes this script started and waits for them.
end_children() {
  local pid
  for pid in "${children[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${children[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  children=()
}

cleanup() {
  end_children
  empty_group "$groups"
  umount -l /usr /etc /var 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
trap "exit 1" TERM INT

source "$here/../../packaging/overlay.sh"
overlay_system "$scratch/system" || skip "overlay mounts are refused here"
install -D -m 755 "$program" "$installed"

source "$here/check.sh"
# Waits up to $1 seconds for a condition: a busy machine is given its time, a stuck one
# fails.
await() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}
ended() { ! kill -0 "$1" 2>/dev/null; }
# The processes of a control group that run the program at $2.
group_runs() {
  local pid
  for pid in $(cat "$1/cgroup.procs"); do
    [[ "$(readlink "/proc/$pid/exe" 2>/dev/null)" == "$2" ]] && echo "$pid"
  done
  return 0
}
runs_in() { [[ -n "$(group_runs "$1" "$2")" ]]; }
listening() {
  /usr/bin/python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).connect(sys.argv[1])' \
    "$XDG_RUNTIME_DIR/kestrova/instance-$KESTROVA_INSTANCE.sock"
}
log_has() {
  /usr/bin/python3 - "$HOME/group.org.kestrova.sqlite" "$1" <<'EOF'
import contextlib, json, sqlite3, sys
with contextlib.closing(sqlite3.connect(sys.argv[1], timeout=20)) as db:
    row = db.execute("SELECT value FROM defaults WHERE key = 'kestrova.log.v1'").fetchone()
sys.exit(0 if row and any(sys.argv[2] in line for line in json.loads(row[0])) else 1)
EOF
}
manager_runs() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.systemd1 | grep -q "boolean true"
}

# What the manager recorded since line $1: its `$2` lines' first arguments, or a count.
since() { tail -n "+$(($1 + 1))" "$record"; }
recorded() { since "$1" | grep "\"method\": \"$2\"" | sed 's/.*"arguments": \[\([^],]*\).*/\1/'; }
counted() { recorded "$1" "$2" | wc -l; }
exit_of() { since "$1" | grep "\"Exited\", \"arguments\": \[$2," | sed 's/.*, \(-\?[0-9]*\)\]}$/\1/'; }
restarted_after() { [[ -n "$(recorded "$1" Started)" ]]; }

# One case: the watchdog's unit, started by the manager on the build tree's copy, then
# switched to `$2` (enabled, disabled, masked); the installed copy started by hand outside
# it, as `$3` says: plainly ("plain"), with no session bus ("nobus"), or in a control
# group of the user's own named like the unit ("named"), which a user's delegated part of
# the hierarchy allows. `$4`: what becomes of the unit (restarted on the installed copy,
# run again, left alone).
take_over() {
  local name="$1" state="$2" how="$3" outcome="$4" case="$scratch/$1"
  echo "-- $name"
  mkdir -p "$case/home" "$case/run"
  chmod 700 "$case/run"
  export HOME="$case/home" KESTROVA_HOME="$case/home" XDG_CONFIG_HOME="$case/home/.config"
  export XDG_DATA_HOME="$case/home/.local/share" XDG_RUNTIME_DIR="$case/run"
  export KESTROVA_INSTANCE="takeover-$name-$$" QT_QPA_PLATFORM=xcb
  record="$case/record.jsonl"
  : >"$record"
  local config="$XDG_CONFIG_HOME/systemd/user" units="$XDG_DATA_HOME/systemd/user"
  local wants="$XDG_CONFIG_HOME/systemd/user/graphical-session.target.wants"
  mkdir -p "$wants" "$units"
  # The unit as the build tree's copy installed and enabled it, naming that copy.
  sed -e "s|^ExecStart=.*|ExecStart=$program --background|" \
    -e "s|^ConditionFileIsExecutable=.*|ConditionFileIsExecutable=$program|" \
    "$resources/$unit" >"$units/$unit"
  ln -s "$units/$unit" "$wants/$unit"
  local group="$groups/$name/$unit"
  mkdir -p "$group"

  /usr/bin/python3 "$desktop/systemd_user.py" --config "$config" --unit-path "$units" \
    --record "$record" --cgroup "$group" &
  children+=("$!")
  await 20 manager_runs || { echo "FAIL: the stand-in manager did not start"; return 1; }
  dbus-send --session --print-reply --dest=org.freedesktop.systemd1 /org/freedesktop/systemd1 \
    org.freedesktop.systemd1.Manager.StartUnit "string:$unit" string:replace >/dev/null
  await 60 listening || { echo "FAIL: the watchdog's copy does not listen"; return 1; }
  local watchdogs
  watchdogs="$(since 0 | grep '"Started"' | head -n 1 | sed 's/.*, \([0-9]*\)\]}$/\1/')"
  case "$state" in
    disabled) rm "$wants/$unit" ;;
    masked) ln -s /dev/null "$config/$unit" ;;
  esac

  local mark
  mark="$(wc -l <"$record")"
  case "$how" in
    nobus) DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent "$installed" --background & ;;
    named)
      mkdir -p "$groups/$name/own/$unit"
      /bin/sh -c 'echo $$ >"$1/cgroup.procs" && exec "$2" --background' sh \
        "$groups/$name/own/$unit" "$installed" &
      ;;
    *) "$installed" --background & ;;
  esac
  local by_hand="$!"
  children+=("$by_hand")

  await 60 log_has "took over; this copy ends" || true
  await 60 ended "$watchdogs" || { echo "FAIL: the watchdog's copy did not end"; return 1; }
  await 20 test -n "$(exit_of "$mark" "$watchdogs")" || true
  local status
  status="$(exit_of "$mark" "$watchdogs")"
  case "$outcome" in
    restarted)
      await 60 log_has "watchdog restarted on this copy" || true
      check "the log says the watchdog restarted on this copy" yes \
        "$(log_has "watchdog restarted on this copy" && echo yes || echo no)"
      check "the unit names the installed copy" "ExecStart=$installed --background" \
        "$(grep '^ExecStart=' "$units/$unit")"
      check "the manager read the unit again, then restarted it" "Reload RestartUnit" \
        "$(since "$mark" | grep -o '"method": "\(Reload\|RestartUnit\)"' | cut -d'"' -f4 |
          tail -n 2 | paste -sd' ')"
      # The manager runs the installed copy in the unit, which takes over from the one
      # started by hand; that one ends as a permitted quit, and nothing restarts the unit
      # again.
      await 60 runs_in "$group" "$installed" || true
      check "the unit runs the installed copy" yes \
        "$(runs_in "$group" "$installed" && echo yes || echo no)"
      await 60 ended "$by_hand" || true
      local hand_status=running
      if ended "$by_hand"; then
        hand_status=0
        wait "$by_hand" || hand_status=$?
      fi
      check "the copy started by hand hands over to the unit's" "$quit_status" "$hand_status"
      await 60 listening || true
      check "the unit's copy holds the lock" yes "$(listening && echo yes || echo no)"
      check "the unit was restarted once, and never started" "1 0" \
        "$(counted "$mark" RestartUnit) $(counted "$mark" StartUnit)"
      ;;
    run-again)
      # A copy that cannot restart the unit: the unit's copy ended as a stop the unit
      # undoes, so a kill of the copy started by hand is undone too.
      check "nothing said the watchdog restarted" no \
        "$(log_has "watchdog restarted on this copy" && echo yes || echo no)"
      check "the watchdog's copy did not end as a permitted quit" yes \
        "$([[ $status != "$quit_status" ]] && echo yes || echo no)"
      await 60 restarted_after "$mark" || true
      check "the unit runs again" yes "$(restarted_after "$mark" && echo yes || echo no)"
      kill -KILL "$by_hand"
      await 60 ended "$by_hand" || true
      await 60 listening || true
      check "killed, the copy started by hand gives way to the unit's" yes \
        "$(listening && echo yes || echo no)"
      ;;
    alone)
      check "the copy started by hand runs on" yes \
        "$(ended "$by_hand" && echo no || echo yes)"
      # Its calls to the manager are done by the time it has ended.
      kill -TERM "$by_hand"
      await 60 ended "$by_hand" || true
      check "the unit was neither restarted, started nor run again" "0 0 0" \
        "$(counted "$mark" RestartUnit) $(counted "$mark" StartUnit) $(counted "$mark" Started)"
      check "nothing said the watchdog restarted" no \
        "$(log_has "watchdog restarted on this copy" && echo yes || echo no)"
      ;;
  esac
  # A copy in the unit that hands over to one outside it ends as a stop the unit undoes,
  # unless the manager stopped it first for the restart.
  if [[ $status != "-15" ]]; then
    check "the watchdog's copy ended as a stop the unit undoes" 0 "$status"
  fi

  end_children
  empty_group "$groups/$name"
}

take_over enabled enabled plain restarted
take_over no-bus enabled nobus run-again
take_over named-group enabled named run-again
take_over disabled disabled plain alone
take_over masked masked plain alone

((failures == 0))
