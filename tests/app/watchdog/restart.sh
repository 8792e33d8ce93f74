#!/usr/bin/env bash
# The shipped unit under the user's real systemd: a program it runs that is killed
# with SIGKILL runs again within 5 s; one that is stopped (SIGSTOP), and so stops
# pinging the watchdog, is killed and runs again within about ten seconds; one that
# ends with the permitted quit's status, or whose unit was disabled, is not started
# again. The unit runs a stand-in program (a shell that pings as the enforcer does and
# ends with that status on SIGUSR1; its pings come from systemd-notify, a child, hence
# NotifyAccess=all) under a name of its own, installed in the runtime unit folder and
# removed at the end.
#   restart.sh RESOURCES-FOLDER
# Exit 77 (skipped) where no user systemd instance answers.
set -euo pipefail

resources="$(realpath "$1")"

if ! command -v systemctl >/dev/null; then
    echo "SKIP: no systemctl here; the restart test needs a user systemd instance"
    exit 77
fi
if ! systemctl --user show-environment >/dev/null 2>&1 || [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
    echo "SKIP: no user systemd instance answers here (systemctl --user);" \
        "the restart test needs one (a login session, or root in a container cannot run it)"
    exit 77
fi

unit="kestrova-restart-test-$$.service"
folder="$XDG_RUNTIME_DIR/systemd/user"
quit_status="$(sed -n 's/^RestartPreventExitStatus=//p' "$resources/kestrova.service")"
source "$(dirname "$0")/check.sh"

cleanup() {
    systemctl --user stop "$unit" 2>/dev/null || true
    systemctl --user disable --runtime "$unit" 2>/dev/null || true
    rm -f "$folder/$unit"
    systemctl --user daemon-reload || true
}
trap cleanup EXIT
trap "exit 1" TERM INT

main_pid() { systemctl --user show -p MainPID --value "$unit"; }
state() { systemctl --user show -p ActiveState --value "$unit"; }
# Waits up to $1 seconds for the unit to run a main process other than $2; prints it.
new_pid() {
    local deadline=$((SECONDS + $1)) pid
    while ((SECONDS <= deadline)); do
        pid="$(main_pid)"
        if [[ "$pid" != 0 && "$pid" != "$2" && "$(state)" == active ]]; then
            echo "$pid"
            return
        fi
        sleep 0.1
    done
    echo none
}

mkdir -p "$folder"
sed -e "s|^ExecStart=.*|ExecStart=/bin/sh -c 'trap \"exit $quit_status\" USR1; while :; do systemd-notify WATCHDOG=1; sleep 0.5; done'|" \
    -e "s|^NotifyAccess=.*|NotifyAccess=all|" \
    -e "s|^ConditionFileIsExecutable=.*|ConditionFileIsExecutable=/bin/sh|" \
    "$resources/kestrova.service" >"$folder/$unit"
systemctl --user daemon-reload
systemctl --user enable --runtime "$unit" >/dev/null 2>&1
systemctl --user start "$unit"
first="$(new_pid 5 0)"
check "the unit runs the program" yes "$([[ $first != none ]] && echo yes || echo no)"
[[ $first != none ]] || exit 1

kill -KILL "$first"
second="$(new_pid 5 "$first")"
check "killed with SIGKILL, it runs again within 5 s" yes \
    "$([[ $second != none ]] && echo yes || echo no)"
[[ $second != none ]] || exit 1

kill -STOP "$second"
third="$(new_pid 12 "$second")"
check "stopped, it is killed and runs again within about ten seconds" yes \
    "$([[ $third != none ]] && echo yes || echo no)"
[[ $third != none ]] || exit 1
second="$third"

kill -USR1 "$second"
sleep 4  # twice RestartSec
check "a permitted quit is not restarted" "inactive 0" "$(state) $(main_pid)"

systemctl --user start "$unit"
third="$(new_pid 5 0)"
systemctl --user disable --runtime "$unit" >/dev/null 2>&1
kill -KILL "$third"
sleep 4
check "switched off, a kill is not undone" "0" "$(main_pid)"

((failures == 0))
