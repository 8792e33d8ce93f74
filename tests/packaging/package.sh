#!/usr/bin/env bash
# Checks the Debian package scripts/package makes: its files at the prefix's paths (only
# programs where programs go, a manual page for each), the paths its files name, the icons
# its desktop entries name, its dependencies, lintian's verdict (no error, no warning), and an installation followed by
# a purge that leaves nothing behind, the filter service the helper set up included, and
# nothing a session would start.
#   package.sh PACKAGE-TREE     (the tree scripts/package packs: build/release)
# The installation happens in a mount namespace of its own, over overlays of /usr, /etc and
# /var, so the machine's own files and package database never change. Exits 77 (a skip)
# when there is no package to check or this machine cannot do a part of it.
set -euo pipefail
tree="$(realpath "$1")"

skip() {
  echo "SKIP: $*"
  exit 77
}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

shopt -s nullglob
packages=("$tree"/kestrova_*.deb)
((${#packages[@]} == 1)) || skip "no package in $tree (scripts/package makes it; scripts/test does)"
deb="${packages[0]}"

if [[ -z "${KESTROVA_PACKAGE_NAMESPACE:-}" ]]; then
  [[ "$(basename "$deb")" =~ ^kestrova_[0-9][^_]*_$(dpkg --print-architecture)\.deb$ ]] ||
    fail "the package is named $(basename "$deb")"

  listing="$(dpkg-deb -c "$deb" | awk '{print $6}')"
  for path in usr/bin/kestrova usr/bin/kestrova-widget usr/bin/kestrova-browser-host \
      usr/share/kestrova/kestrova-chromium.crx usr/sbin/kestrova-filter \
      usr/libexec/kestrova/kestrova-filter-setup usr/share/kestrova/kestrova-filter.service \
      usr/share/polkit-1/actions/org.kestrova.filter.policy \
      usr/share/applications/org.kestrova.Kestrova.desktop \
      usr/share/applications/kestrova-widget.desktop \
      usr/share/icons/hicolor/512x512/apps/org.kestrova.Kestrova.png \
      usr/share/man/man1/kestrova.1.gz usr/share/man/man1/kestrova-widget.1.gz \
      usr/share/man/man1/kestrova-browser-host.1.gz usr/share/man/man8/kestrova-filter.8.gz \
      usr/share/doc/kestrova/copyright usr/share/doc/kestrova/changelog.Debian.gz; do
    grep -qx "\./$path" <<<"$listing" || fail "the package lacks /$path"
  done
  ! grep -q '^\./usr/local' <<<"$listing" || fail "the package puts files under /usr/local"

  depends="$(dpkg-deb -f "$deb" Depends)"
  for needed in polkitd pkexec libc6 libqt6core6 libnetfilter-queue1; do
    grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
  done
  # The daemon's firewall rules need one of the two tools.
  grep -qE "(^|, )nftables \| iptables(,|$)" <<<"$depends" ||
    fail "Depends lacks nftables | iptables: $depends"

  # The files that name installed paths name the package's.
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  dpkg-deb -x "$deb" "$work"
  grep -q '^ExecStart=/usr/sbin/kestrova-filter .* --app /usr/bin/kestrova$' \
    "$work/usr/share/kestrova/kestrova-filter.service" || fail "the unit names other paths"
  grep -q '>/usr/libexec/kestrova/kestrova-filter-setup<' \
    "$work/usr/share/polkit-1/actions/org.kestrova.filter.policy" || fail "the policy names another helper"
  grep -q '^daemon=/usr/sbin/kestrova-filter$' "$work/usr/libexec/kestrova/kestrova-filter-setup" ||
    fail "the helper names another daemon"
  strings "$work/usr/bin/kestrova" | grep -x /usr/bin/kestrova >/dev/null ||
    fail "the application does not know its installed place"
  grep -q '^Documentation=man:kestrova-filter(8)$' \
    "$work/usr/share/kestrova/kestrova-filter.service" || fail "the unit names no manual page"

  # Where programs go, only programs: each is an executable the machine can run, with a
  # manual page of its own.
  for program in "$work"/usr/bin/* "$work"/usr/sbin/*; do
    name="$(basename "$program")"
    [[ -x "$program" && "$(head -c 4 "$program")" == $'\x7fELF' ]] ||
      fail "/usr/${program#"$work"/usr/} is not a program"
    compgen -G "$work/usr/share/man/man[18]/$name.[18].gz" >/dev/null ||
      fail "$name has no manual page"
  done
  for page in "$work"/usr/share/man/man*/*.gz; do
    problems="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
      man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)" || fail "man cannot read $page"
    [[ -z "$problems" ]] || fail "$(basename "$page") has faults: $problems"
  done

  # Each desktop entry's icon is one the package puts in the icon theme, in every size a
  # panel or a menu asks for.
  for entry in "$work"/usr/share/applications/*.desktop; do
    icon="$(sed -n 's/^Icon=//p' "$entry")"
    [[ -n "$icon" ]] || fail "$(basename "$entry") names no icon"
    for size in 16 22 24 32 48 64 128 256 512; do
      [[ -s "$work/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png" ]] ||
        fail "$(basename "$entry") names the icon $icon, which has no ${size}x$size picture"
    done
  done
  # One application id: the entry the notifications name is the installed one.
  grep -qx 'Exec=kestrova' "$work/usr/share/applications/org.kestrova.Kestrova.desktop" ||
    fail "the entry named by the application's id does not start kestrova"
  # The autostart entry the program writes (from the copy it carries) names the program to
  # try, so a desktop starts nothing once the package is gone.
  # (grep reads the whole list: stopping at the first match would end strings with SIGPIPE)
  strings "$work/usr/bin/kestrova" | grep -x 'TryExec=kestrova' >/dev/null ||
    fail "the program's autostart entry has no TryExec"
  echo "ok: files, dependencies and paths"

  if command -v lintian >/dev/null; then
    # Errors and warnings fail; notes are shown.
    verdict="$(lintian --allow-root "$deb" 2>&1 || true)"
    [[ -n "$verdict" ]] && echo "$verdict"
    ! grep -q '^[EW]: ' <<<"$verdict" || fail "lintian reports errors or warnings"
    echo "ok: lintian reports no error and no warning"
  else
    echo "lintian is missing (scripts/install-test-deps installs it)"
    lintian_missing=1
  fi

  ((EUID == 0)) || skip "installing the package needs root"
  command -v unshare >/dev/null || skip "unshare is missing (util-linux)"
  # The machine's /usr/local as the installation sees it must not change meanwhile: the
  # desktop tests of another run of the suite hold this lock while they add a folder there.
  # flock itself holds it (--close): a Kestrova left running by a killed run cannot keep it.
  mkdir -p /run/lock
  KESTROVA_PACKAGE_NAMESPACE=1 flock --close /run/lock/kestrova-tests-system-folders.lock \
    unshare --mount --propagation private "$0" "$@"
  [[ -z "${lintian_missing:-}" ]] || skip "lintian is missing (scripts/install-test-deps)"
  exit 0
fi

# Inside the mount namespace: what is written to /usr, /etc and /var lands in scratch
# folders, seen by nobody else.
scratch="$(mktemp -d /tmp/kestrova-package-XXXXXX)"
# The machine's files as they were, to tell a file the package left from one it changed:
# read-only, and unmounted before the scratch folder goes (or the folder stays).
mkdir "$scratch/before"
trap 'umount "$scratch/before" && rm -rf "$scratch"' EXIT
mount --bind / "$scratch/before"
mount -o remount,bind,ro "$scratch/before" || fail "the machine's files cannot be held read-only"
source "$(dirname "$0")/overlay.sh"
overlay_system "$scratch" || skip "overlay mounts are refused here"

export DEBIAN_FRONTEND=noninteractive
dpkg -i "$deb" >/dev/null || fail "dpkg could not install the package"
test -x /usr/bin/kestrova || fail "the package installed no /usr/bin/kestrova"
/usr/sbin/kestrova-filter --version >/dev/null || fail "the installed daemon does not run"

# Kestrova kept running while the package is installed again, then one of a higher
# version: each start after it finds the copy whose program the upgrade replaced, which
# hands over to it; one Kestrova runs, its socket answers, and nothing piles up in the
# store folder. Run as the user a desktop session gives it, without a screen.
user_home="$scratch/home"
runtime="$scratch/runtime"
mkdir -p "$user_home" "$runtime"
chmod 700 "$runtime"
store="$user_home/.local/share/kestrova"
as_user() {
  env -i PATH=/usr/bin:/bin HOME="$user_home" XDG_RUNTIME_DIR="$runtime" \
    QT_QPA_PLATFORM=offscreen "$@"
}
# The processes that have the store's lock file open (a Kestrova that runs holds it). One
# find for the whole machine: a readlink per descriptor forks once for each, which on a busy
# machine takes most of a minute per look. A process that ends while find looks makes it
# fail, which is no failure here.
holders() {
  { find /proc/[0-9]*/fd -maxdepth 1 -lname "$store/instance.lock*" 2>/dev/null || true; } |
    cut -d/ -f3 | sort -u
}
# Waits until the command succeeds, for two minutes at most, then fails saying what it
# waited on and what the Kestrovas logged meanwhile.
await_state() {
  local what="$1"
  shift
  local deadline=$((SECONDS + 120))
  until "$@"; do
    if ((SECONDS >= deadline)); then
      echo "holding the store's lock: $(holders | tr '\n' ' ')" >&2
      echo "answering at the browsers' socket: $(browser_peer)" >&2
      echo "--- what the Kestrovas logged:" >&2
      tail -n 40 "$scratch/kestrova.log" >&2 || true
      fail "waited two minutes for $what"
    fi
    sleep 0.1
  done
}
one_runs() {
  [[ "$(holders | wc -l)" == 1 ]] && ! flock -n "$store/instance.lock" true 2>/dev/null &&
    [[ -S "$runtime/kestrova/instance.sock" ]]
}
await_one() {
  await_state "one Kestrova to hold the store's lock and listen at its socket ($1)" one_runs
}
started=()
stop_started() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap 'stop_started; umount "$scratch/before" && rm -rf "$scratch"' EXIT
start_kestrova() {
  as_user kestrova --background >>"$scratch/kestrova.log" 2>&1 &
  started+=("$!")
  await_one "$1"
}
# The browsers' host connects to one socket in the runtime folder; the copy that holds the
# store's lock must be the one that answers there after every hand-over, whichever copy
# ended last. A browser's host runs throughout, as Chromium keeps it.
browser_socket="$runtime/kestrova-browser.sock"
# The process that takes a connection at the browsers' socket (SO_PEERCRED), or nothing.
browser_peer() {
  as_user /usr/bin/python3 -c 'import socket, struct, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.settimeout(5)
try:
    s.connect(sys.argv[1])
except OSError:
    sys.exit(0)
pid, _, _ = struct.unpack("3i", s.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED, 12))
print(pid)' "$browser_socket"
}
# Waits until the copy holding the store's lock answers at the browsers' socket.
holder_serves_browsers() {
  local holder
  holder="$(holders)"
  [[ -n "$holder" && "$(browser_peer)" == "$holder" ]]
}
await_browser_link() {
  await_state "the Kestrova holding the store's lock to answer at the browsers' socket ($1)" \
    holder_serves_browsers
}
# Whether the process has ended (a zombie its starter has not waited for yet counts).
ended() {
  [[ ! -e "/proc/$1" ]] || grep -q ') Z' "/proc/$1/stat" 2>/dev/null
}
mkfifo "$scratch/browser-input"
as_user /usr/bin/kestrova-browser-host <"$scratch/browser-input" >/dev/null 2>&1 &
browser_host=$!
started+=("$browser_host")
# Opened for reading and writing, which never waits for the other end.
exec {browser_input}<>"$scratch/browser-input"

# The README's order: a build tree's copy runs, then the installed one is started and
# takes over.
built="$tree/src/app/kestrova"
if [[ -x "$built" ]]; then
  as_user "$built" --background >>"$scratch/kestrova.log" 2>&1 &
  started+=("$!")
  await_one "the build tree's copy"
  await_browser_link "the build tree's copy"
  before="$(holders)"
  start_kestrova "the installed copy after the build tree's"
  await_state "the build tree's copy (process $before) to end once the installed one runs" \
    ended "$before"
  await_one "after the hand-over from the build tree's copy"
  [[ "$(readlink "/proc/$(holders)/exe")" == /usr/bin/kestrova ]] ||
    fail "the installed program does not run after the build tree's copy handed over"
  await_browser_link "after the build tree's copy handed over"
else
  start_kestrova "the first start"
fi
await_browser_link "the first start"

version="$(dpkg-deb -f "$deb" Version)"
higher="$scratch/kestrova_higher.deb"
dpkg-deb -R "$deb" "$scratch/unpacked"
sed -i "s/^Version: .*/Version: $version+1/" "$scratch/unpacked/DEBIAN/control"
dpkg-deb -b "$scratch/unpacked" "$higher" >/dev/null
rm -rf "$scratch/unpacked"
for upgrade in "$deb" "$higher"; do
  dpkg -i "$upgrade" >/dev/null || fail "dpkg could not install $(basename "$upgrade") over the running copy"
  before="$(holders)"
  [[ "$(readlink "/proc/$before/exe")" == "/usr/bin/kestrova (deleted)" ]] ||
    fail "the running copy does not run the replaced program: $(readlink "/proc/$before/exe")"
  start_kestrova "a start after installing $(basename "$upgrade")"
  # The copy the upgrade left ends once the new one runs.
  await_state "the copy the upgrade left (process $before) to end once the new one runs" \
    ended "$before"
  await_one "after the hand-over from the replaced copy"
  [[ "$(holders)" != "$before" && "$(readlink "/proc/$(holders)/exe")" == /usr/bin/kestrova ]] ||
    fail "the new program does not run"
  await_browser_link "after installing $(basename "$upgrade")"
done
# A copy of another store runs beside it and quits: the browsers stay with the copy of the
# user's own store.
other_store() {
  as_user env KESTROVA_HOME="$scratch/other-store" "$@"
}
other_store kestrova --background >>"$scratch/kestrova.log" 2>&1 &
other=$!
started+=("$other")
other_listens() {
  compgen -G "$runtime/kestrova/instance-*.sock" >/dev/null
}
await_state "the copy of another store to listen at its own socket" other_listens
await_browser_link "while a copy of another store runs"
status=0
other_store kestrova quit >"$scratch/quit.out" 2>&1 || status=$?
[[ $status == 0 ]] || fail "kestrova quit of another store ended with $status: $(cat "$scratch/quit.out")"
wait "$other" || true
await_browser_link "after a copy of another store quit"
echo "ok: the browsers' socket was answered by the running Kestrova after each hand-over and beside another store's"
[[ "$(dpkg-query -W -f '${Version}' kestrova)" == "$version+1" ]] || fail "the higher version is not installed"
exec {browser_input}>&-
# As its manual page says: 0 when it quits, 4 when none runs.
status=0
as_user kestrova quit >"$scratch/quit.out" 2>&1 || status=$?
[[ $status == 0 ]] || fail "kestrova quit ended with $status: $(cat "$scratch/quit.out")"
none_holds() {
  [[ -z "$(holders)" ]]
}
await_state "Kestrova to end after it quit" none_holds
status=0
as_user kestrova quit >/dev/null 2>&1 || status=$?
[[ $status == 4 ]] || fail "kestrova quit with none running ended with $status, not 4"
left="$(cd "$store" && ls -A | grep -E '\.(held|not-kestrova)-' || true)"
[[ -z "$left" ]] || fail "left in the store folder: $left"
echo "ok: installed again and upgraded while Kestrova ran; one Kestrova ran after each start, and quit"

# The filter service as the application's installer sets it up for a user (no systemd
# manager runs here: systemctl answers yes to everything).
fake="$scratch/fake"
mkdir "$fake"
printf '#!/bin/sh\nexit 0\n' >"$fake/systemctl"
chmod 755 "$fake/systemctl"
PATH="$fake:$PATH" PKEXEC_UID=1000 /usr/libexec/kestrova/kestrova-filter-setup install >/dev/null
test -f /etc/systemd/system/kestrova-filter.service || fail "the helper installed no unit"

# The autostart entry as the installed program writes it into a user's folder (which no
# removal touches), and whether a desktop would start it, as GLib decides for GNOME.
autostart="$scratch/org.kestrova.Kestrova.desktop"
printf '[Desktop Entry]\nType=Application\nName=Kestrova\nTryExec=/usr/bin/kestrova\nExec=/usr/bin/kestrova --background\n' \
  >"$autostart"
startable() {
  /usr/bin/python3 -c 'import sys, gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio
try:
    Gio.DesktopAppInfo.new_from_filename(sys.argv[1])
except TypeError:
    sys.exit(1)' "$1"
}
if /usr/bin/python3 -c 'import gi' 2>/dev/null; then
  startable "$autostart" || fail "a desktop would not start the autostart entry while installed"
fi

# The watchdog's unit as the installed program writes it into a user's folder, which no
# removal touches either: the copy built into the program (a resource, its length before
# it), whose paths are the installed program's.
unit="$scratch/kestrova.service"
/usr/bin/python3 - /usr/bin/kestrova "$unit" <<'EOF' || fail "the program carries no watchdog unit"
import sys
data = open(sys.argv[1], "rb").read()
marker = data.find(b"\n# kestrova-unit-version:")
for start in range(marker, max(marker - 4096, 4), -1):
    text = data[start:start + int.from_bytes(data[start - 4:start], "big")]
    if text.startswith(b"#") and text.endswith(b"\n") and b"\n[Install]\n" in text:
        open(sys.argv[2], "wb").write(text)
        sys.exit(0)
sys.exit(1)
EOF
# Whether a user's manager would run the unit's program at login, by systemd's own reading
# of the unit's conditions: one that fails skips the unit; one that passes runs ExecStart=,
# again every few seconds while it fails.
unit_runs() {
  local conditions=()
  mapfile -t conditions < <(grep -E '^(Condition|Assert)[A-Za-z]+=' "$unit")
  ((${#conditions[@]} == 0)) || systemd-analyze condition "${conditions[@]}" >/dev/null 2>&1
}
unit_program="$(sed -n 's/^ExecStart=\([^ ]*\).*/\1/p' "$unit")"
[[ "$unit_program" == /usr/bin/kestrova ]] || fail "the watchdog unit starts $unit_program"
if command -v systemd-analyze >/dev/null; then
  unit_runs || fail "a session's manager would not run the watchdog unit while installed"
fi

# Purged as a user purges it.
if command -v apt-get >/dev/null; then
  apt-get purge -y kestrova >/dev/null 2>&1 || fail "apt-get could not purge the package"
else
  dpkg --purge kestrova >/dev/null || fail "dpkg could not purge the package"
fi
[[ "$(dpkg-query -W -f '${db:Status-Status}' kestrova 2>/dev/null)" != installed ]] ||
  fail "kestrova is still installed after the purge"
if /usr/bin/python3 -c 'import gi' 2>/dev/null; then
  ! startable "$autostart" || fail "a desktop would still start the autostart entry after the purge"
  echo "ok: the autostart entry starts nothing once the package is gone"
fi
if command -v systemd-analyze >/dev/null; then
  [[ ! -e "$unit_program" ]] || fail "$unit_program is still there after the purge"
  ! unit_runs || fail "a session's manager would run the missing $unit_program of the watchdog unit left in a user's folder"
  echo "ok: the watchdog unit left in a user's folder is skipped once the package is gone"
fi
# Nothing of the filter service is left where the system's manager looks.
enabled="$(find /etc/systemd /lib/systemd /usr/lib/systemd -name 'kestrova*' 2>/dev/null || true)"
[[ -z "$enabled" ]] || fail "left for the system's manager after the purge: $enabled"

# A file in the scratch folders that the machine did not have before, beyond dpkg's own
# records, is left behind (caches the desktop's triggers refresh were there already).
left=""
while IFS= read -r path; do
  [[ -e "$scratch/before$path" || -L "$scratch/before$path" ]] || left+="$path"$'\n'
done < <(cd "$scratch" && find usr/upper etc/upper var/upper \( -type f -o -type l \) -print |
  sed -E 's#^([a-z]+)/upper/#/\1/#' | grep -vE '^/var/(lib/dpkg|lib/apt|log|cache)/' || true)
[[ -z "$left" ]] || fail "left behind after removal:
$left"
echo "ok: installed, then removed with the filter service's files, leaving nothing behind"
