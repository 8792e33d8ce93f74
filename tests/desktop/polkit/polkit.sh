#!/usr/bin/env bash
# Installing and removing the web filter as an ordinary user meets it: the package installed,
# a system bus with the real polkitd, the real pkexec and set-up helper, and the real daemon
# started from the unit the helper installed. Two runs, each with a test-only polkit rule:
#   1. a rule that grants the set-up action to the user without a password: the filter
#      turns on, takes the rules, and is removed again, leaving no unit behind;
#   2. a rule that refuses it: nothing is installed and the status stays "Not installed".
#   polkit.sh DRIVER PACKAGE-TREE FAKE-SYSTEMD
# DRIVER (kestrova_polkit_driver) is the application's control of the filter; it stands at
# the installed application's place and runs as the user nobody. No systemd manager runs
# in the test's namespaces: a stand-in answers on the bus, and a stand-in systemctl starts
# and stops the daemon as the unit says. Runs as root in mount and network namespaces of
# its own, over overlays of /usr, /etc and /var; exits 77 (a skip) where it cannot run.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

skip() {
  echo "SKIP: $*"
  exit 77
}
fail() {
  echo "FAIL: $*" >&2
  for log in /run/kestrova-test-daemon.log "${scratch:-/nonexistent}/polkitd.log"; do
    [[ -f "$log" ]] && { echo "--- $log"; cat "$log"; } >&2
  done
  exit 1
}

if [[ -z "${KESTROVA_POLKIT_NAMESPACE:-}" ]]; then
  ((EUID == 0)) || skip "the polkit test needs root (namespaces, the package, the daemon)"
  for tool in unshare setpriv dbus-daemon pkexec dpkg; do
    command -v "$tool" >/dev/null || skip "$tool is missing (scripts/install-test-deps)"
  done
  [[ -x /usr/lib/polkit-1/polkitd ]] || skip "polkitd is missing (scripts/install-test-deps)"
  shopt -s nullglob
  packages=("$2"/kestrova_*.deb)
  ((${#packages[@]} == 1)) || skip "no package in $2 (scripts/package makes it; scripts/test does)"
  modprobe nfnetlink_queue 2>/dev/null || true
  [[ -e /proc/net/netfilter/nfnetlink_queue ]] || skip "this kernel has no netfilter netlink queue"
  export KESTROVA_POLKIT_NAMESPACE=1 KESTROVA_POLKIT_PACKAGE="${packages[0]}"
  exec unshare --mount --net --propagation private "$0" "$@"
fi

driver="$(realpath "$1")"
fake_systemd="$(realpath "$3")"
scratch="$(mktemp -d /tmp/kestrova-polkit-XXXXXX)"
source "$here/../../packaging/overlay.sh"
overlay_system "$scratch" || skip "overlay mounts are refused here"
mount -t tmpfs -o mode=755 tmpfs /run
ip link set lo up
processes=()
cleanup() {
  for pid in "${processes[@]}"; do kill "$pid" 2>/dev/null || true; done
  [[ -f /run/kestrova-test-unit.pid ]] && kill "$(cat /run/kestrova-test-unit.pid)" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

DEBIAN_FRONTEND=noninteractive dpkg -i "$KESTROVA_POLKIT_PACKAGE" >/dev/null
# The control stands where the installed application does: the daemon admits only that
# program, and the helper only a root-owned one there.
mount --bind "$driver" /usr/bin/kestrova
install -m 755 "$here/systemctl" /usr/bin/systemctl

mkdir -p /run/dbus
dbus-daemon --system --fork
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/run/dbus/system_bus_socket
DBUS_SESSION_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS" /usr/bin/python3 "$fake_systemd" \
  --unit kestrova-filter.service --unit-file /etc/systemd/system/kestrova-filter.service \
  --pid-file /run/kestrova-test-unit.pid &
processes+=($!)

polkitd=""
with_rule() {  # with_rule YES|NO: polkitd started afresh with that answer for nobody
  [[ -n "$polkitd" ]] && { kill "$polkitd"; wait "$polkitd" 2>/dev/null || true; }
  cat >/etc/polkit-1/rules.d/10-kestrova-test.rules <<RULE
polkit.addRule(function(action, subject) {
    if (action.id == "org.kestrova.filter.setup" && subject.user == "nobody") {
        return polkit.Result.$1;
    }
});
RULE
  /usr/lib/polkit-1/polkitd --no-debug >"$scratch/polkitd.log" 2>&1 &
  polkitd=$!
  processes+=("$polkitd")
  for _ in $(seq 100); do
    dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.PolicyKit1 2>/dev/null |
      grep -q true && return 0
    sleep 0.1
  done
  fail "polkitd did not start: $(cat "$scratch/polkitd.log")"
}

home="$scratch/home"
mkdir -m 700 "$home"
chown nobody:nogroup "$home"
as_user() {
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env HOME="$home" LSAN_OPTIONS="suppressions=$here/../qt-dbus-tray.supp" "$@"
}
run() {  # run VERB: the driver's output in $out
  out="$(as_user /usr/bin/kestrova "$1" /usr/bin/kestrova /usr/sbin/kestrova-filter \
    /usr/libexec/kestrova/kestrova-filter-setup 2>&1)" || fail "the driver failed:
$out"
  echo "$out"
}
expect() {  # expect LINE: the driver printed it
  grep -qxF "$1" <<<"$out" || fail "the driver never said \"$1\""
}

echo "--- a rule that grants the set-up action"
with_rule YES
run remove-after
expect "status: On"
grep -q "^log: web filter: 1 host(s) blocked until" <<<"$out" || fail "the rules never reached the service"
grep -q "blocked.test" /var/lib/kestrova-filter/rules.json 2>/dev/null ||
  fail "the service does not hold the rules"
expect "status: Not installed"
[[ ! -e /etc/systemd/system/kestrova-filter.service ]] || fail "the unit is still installed"
[[ ! -e /run/kestrova-test-unit.pid ]] || fail "the daemon still runs"

echo "--- a rule that refuses it"
with_rule NO
run install
expect "status: Not installed"
grep -q "^caution: The system refused to run the installer .*so nothing was installed\.$" <<<"$out" ||
  fail "the status does not say that nothing was installed"
[[ ! -e /etc/systemd/system/kestrova-filter.service ]] || fail "a unit was installed"
echo "ok: installed, on and removed through polkit and pkexec; refused, nothing installed"
