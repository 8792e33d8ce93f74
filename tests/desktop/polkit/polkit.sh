#!/usr/bin/env bash
# Installing and removing the web filter as an ordinary user meets it: the package installed,
# a system bus with the real polkitd, the real pkexec and set-up helper, and the real daemon
# started from the unit the helper installed. Runs with a test-only polkit rule each:
#   1. a rule that grants the set-up action to the user without a password: the filter
#      turns on and takes the rules; the user's connection to the blocked host is refused
#      and the refusal reaches the application, one to another host is not; then it is
#      removed again, leaving no unit and no block behind;
#   2. a rule that refuses it: nothing is installed and Settings > Web says it was refused;
#   3. a rule that wants the user's password, in a session with no password prompt (no
#      polkit agent, no terminal): nothing is installed and Settings > Web says no prompt
#      could be shown, not that anything was refused;
#   4. no system bus at all: Settings > Web says there is no service manager to ask.
#   polkit.sh DRIVER PACKAGE-TREE FAKE-SYSTEMD
# DRIVER (kestrova_polkit_driver) is the application's control of the filter; it stands at
# the installed application's place and runs as the user nobody. No systemd manager runs
# in the test's namespaces: a stand-in answers on the bus, and a stand-in systemctl starts
# and stops the daemon as the unit says. Runs as root in mount and network namespaces of
# its own, over overlays of /usr, /etc and /var; the servers the user connects to stand in a
# network namespace of their own behind a veth pair. Exits 77 (a skip) where it cannot run.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"

skip() {
  echo "SKIP: $*"
  exit 77
}
fail() {
  echo "FAIL: $*" >&2
  for log in /run/kestrova-test-daemon.log "${scratch:-/nonexistent}/polkitd.log" \
    "${scratch:-/nonexistent}/driver.out"; do
    [[ -f "$log" ]] && { echo "--- $log"; cat "$log"; } >&2
  done
  exit 1
}

if [[ -z "${KESTROVA_POLKIT_NAMESPACE:-}" ]]; then
  ((EUID == 0)) || skip "the polkit test needs root (namespaces, the package, the daemon)"
  for tool in unshare setpriv dbus-daemon pkexec dpkg curl openssl iptables-save; do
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
# It forks away from this script (to pid 1, outside these namespaces): ended by its pid.
processes+=("$(dbus-daemon --system --fork --print-pid)")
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

# The far side: HTTP on 80 and HTTPS on 443 at 10.213.90.2, answering any host name.
ip netns add far
ip link add kpn0 type veth peer name kpf0 netns far
ip addr add 10.213.90.1/30 dev kpn0
ip link set kpn0 up
ip -n far addr add 10.213.90.2/30 dev kpf0
ip -n far link set kpf0 up
ip -n far link set lo up
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 \
  -subj /CN=kestrova-test -keyout "$scratch/key.pem" -out "$scratch/cert.pem" 2>/dev/null
ip netns exec far /usr/bin/python3 "$here/../../filter/servers.py" "$scratch/cert.pem" \
  "$scratch/key.pem" >"$scratch/servers.log" 2>&1 &
processes+=($!)

home="$scratch/home"
mkdir -m 700 "$home"
chown nobody:nogroup "$home"
user=(setpriv --reuid=nobody --regid=nogroup --clear-groups
  env HOME="$home" LSAN_OPTIONS="suppressions=$here/../qt-dbus-tray.supp")
control=(/usr/bin/kestrova /usr/sbin/kestrova-filter /usr/libexec/kestrova/kestrova-filter-setup)
run() {  # run VERB [VARIABLE=VALUE...]: the driver's output in $out, with no terminal
  out="$(setsid --wait "${user[@]}" "${@:2}" /usr/bin/kestrova "$1" "${control[@]}" \
    </dev/null 2>&1)" || fail "the driver failed:
$out"
  echo "$out"
}
expect() {  # expect LINE: the driver printed it
  grep -qxF "$1" <<<"$out" || fail "the driver never said \"$1\""
}
wait_for() {  # wait_for WHAT COMMAND...: COMMAND holds within 30 s, or the test fails
  for _ in $(seq 300); do
    "${@:2}" && return 0
    sleep 0.1
  done
  fail "$1"
}
# "pass", "refused" (the client learns at once) or "timeout": a connection as the user's
# browser makes it.
fetch() {  # fetch SCHEME HOST
  local port=443 status=0
  [[ "$1" == http ]] && port=80
  "${user[@]}" GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/org.example.Browser.desktop \
    curl -sk --max-time 10 --resolve "$2:$port:10.213.90.2" -o /dev/null "$1://$2/" ||
    status=$?
  case $status in
    0) echo pass ;;
    28) echo timeout ;;
    *) echo refused ;;
  esac
}
expect_fetch() {  # expect_fetch SCHEME HOST RESULT
  local got
  got="$(fetch "$1" "$2")"
  [[ "$got" == "$3" ]] || fail "$1://$2/ was expected to end $3, and ended $got"
  echo "ok: $1://$2/ $3"
}
said() { grep -qxF "$1" "$scratch/driver.out"; }
said_first() { grep -q "^$1" "$scratch/driver.out"; }
filtering() { iptables-save | grep -q KESTROVA; }
not() { ! "$@"; }

wait_for "the servers did not start: $(cat "$scratch/servers.log")" \
  grep -q ready "$scratch/servers.log"
expect_fetch http blocked.test pass

echo "--- a rule that grants the set-up action"
with_rule YES
# The driver removes the filter when its input ends: when fd 3 is closed.
mkfifo "$scratch/driver.in"
"${user[@]}" /usr/bin/kestrova remove-after "${control[@]}" <"$scratch/driver.in" \
  >"$scratch/driver.out" 2>&1 &
driver=$!
processes+=("$driver")
exec 3>"$scratch/driver.in"
wait_for "the filter never turned on" said "status: On"
wait_for "the rules never reached the service" \
  said_first "log: web filter: 1 host(s) blocked until"
grep -q "blocked.test" /var/lib/kestrova-filter/rules.json 2>/dev/null ||
  fail "the service does not hold the rules"
wait_for "the application's link to the service never came up" said "log: web filter link up"

# The user cannot stop the service that blocks them.
! "${user[@]}" kill "$(cat /run/kestrova-test-unit.pid)" 2>/dev/null ||
  fail "the user stopped the filter service"
while read -r scheme host result; do
  expect_fetch "$scheme" "$host" "$result"
done <<'CASES'
http allowed.test pass
https allowed.test pass
http blocked.test refused
https blocked.test refused
https www.blocked.test refused
CASES
wait_for "the refusal never reached the application" \
  said "blocked blocked.test org.example.Browser main"
echo "ok: the refusal reached the application"

exec 3>&-
wait "$driver" || fail "the driver failed"
out="$(cat "$scratch/driver.out")"
expect "status: Not installed"
[[ ! -e /etc/systemd/system/kestrova-filter.service ]] || fail "the unit is still installed"
[[ ! -e /run/kestrova-test-unit.pid ]] || fail "the daemon still runs"
wait_for "the firewall rules outlived the removal" not filtering
expect_fetch https blocked.test pass

# Each way installing can end without a filter says its own cause on the web card: the
# status row, then the text under the card.
nothing_installed() {  # nothing_installed CAUSE
  [[ ! -e /etc/systemd/system/kestrova-filter.service ]] || fail "$1: a unit was installed"
  ! filtering || fail "$1: firewall rules were installed"
}

echo "--- a rule that refuses it"
with_rule NO
run install
expect "card: Web filter: Not installed"
expect "lead: The system refused to run the installer (“Not authorized”), so nothing was installed."
expect "log: web filter: the installer was not allowed to run: Not authorized"
nothing_installed "refused"
echo "ok: refused, nothing installed, and the card says it was refused"

echo "--- a rule that asks for the password, with no password prompt in the session"
with_rule AUTH_ADMIN
run install
expect "card: Web filter: Not installed"
expect "lead: No password prompt can be shown in this session, so nothing was installed."
said_here() { grep -q "^$1" <<<"$out"; }
said_here "log: web filter: no password prompt can be shown in this session: Error creating textual authentication agent" ||
  fail "the log does not say that no prompt could be shown"
! grep -q "refused" <<<"$(grep -E '^(card|lead|caution):' <<<"$out")" ||
  fail "the card calls a missing prompt a refusal"
nothing_installed "no prompt"
echo "ok: no password prompt, nothing installed, and the card says so"

echo "--- no system bus"
run install DBUS_SYSTEM_BUS_ADDRESS="unix:path=$scratch/no-bus"
expect "card: Web filter: Failed"
expect "lead: This system has no service manager Kestrova can ask. The web filter is a systemd service, and neither systemd nor the system bus it answers on is here, so websites are held only in the browsers with Kestrova's add-on."
expect "log: web filter: there is no service manager to ask: There is no system bus to ask."
expect "log:     NOBODY TO ASK — there is no system bus, or no systemd on it: There is no system bus to ask."
! grep -qE "stuck|did not answer|refused" <<<"$(grep -E '^(card|lead|caution|log):' <<<"$out")" ||
  fail "no system bus is told as a stuck or refusing service"
nothing_installed "no bus"
echo "ok: no system bus, and the card says there is no service manager to ask"
echo "ok: installed, on, refusing and removed through polkit and pkexec; refused, unasked and unreachable each say why"
