#!/usr/bin/env bash
# Checks the watchdog's systemd unit with systemd-analyze and the autostart entry with
# desktop-file-validate. A missing tool skips its check; both missing skips (77).
#   unit-files.sh RESOURCES-FOLDER
set -uo pipefail

resources="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0
skipped=0

# Both tools report some faults as warnings with a zero status: any output fails.
check() {  # check NAME COMMAND...
    local name="$1" output
    shift
    if output="$("$@" 2>&1)" && [[ -z "$output" ]]; then
        echo "ok: $name"
    else
        echo "FAIL: $name"
        echo "$output"
        failures=$((failures + 1))
    fi
}

if command -v systemd-analyze >/dev/null; then
    # The unit starts the installed program, which a test machine may not have: check
    # it with a program that exists in its place.
    sed -e "s|^ExecStart=/usr/bin/kestrova |ExecStart=$(command -v true) |" \
        -e "s|^ConditionFileIsExecutable=/usr/bin/kestrova$|ConditionFileIsExecutable=$(type -P true)|" \
        "$resources/kestrova.service" >"$work/kestrova.service"
    mkdir -m 700 "$work/runtime"
    check "systemd-analyze verify kestrova.service" \
        env XDG_RUNTIME_DIR="$work/runtime" systemd-analyze --user verify "$work/kestrova.service"
else
    echo "SKIP: systemd-analyze is missing (package systemd); the unit is not verified"
    skipped=$((skipped + 1))
fi

if command -v desktop-file-validate >/dev/null; then
    check "desktop-file-validate kestrova-autostart.desktop" \
        desktop-file-validate "$resources/kestrova-autostart.desktop"
else
    echo "SKIP: desktop-file-validate is missing (package desktop-file-utils)"
    skipped=$((skipped + 1))
fi

((failures == 0)) || exit 1
((skipped < 2)) || exit 77
exit 0
