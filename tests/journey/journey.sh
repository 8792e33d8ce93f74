#!/usr/bin/env bash
# The end-to-end journey (tests/journey/journey.py) inside the desktop test session, or
# with "home" the home's sheets and menus (tests/journey/home.py).
#   journey.sh BUILD-TREE [home]
# Runs as root in a mount namespace of its own, where the built programs stand at their
# installed places (/usr/bin/kestrova, /usr/sbin/kestrova-filter: the application and the
# filter service check each other by those paths, and the web filter is offered only to
# that copy) and /run is private; the filter and its clients get network namespaces of
# their own. Exits 77 (a skip for ctest) when something it needs is missing here.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(realpath "$1")"
walk="${2:-journey}"
python=/usr/bin/python3

skip() {
  echo "SKIP: $*"
  exit 77
}

if [[ -z "${KESTROVA_JOURNEY_NAMESPACE:-}" ]]; then
  ((EUID == 0)) || skip "the journey needs root (network and mount namespaces, the filter's firewall rules)"
  "$python" -c 'import gi; gi.require_version("Atspi", "2.0"); gi.require_version("Gdk", "3.0")' 2>/dev/null \
    && [[ -x /usr/libexec/at-spi-bus-launcher ]] \
    || skip "the journey reads the windows through AT-SPI (at-spi2-core, gir1.2-atspi-2.0, gir1.2-gtk-3.0: scripts/install-test-deps)"
  if [[ "$walk" == journey ]]; then
    command -v chromium >/dev/null || skip "chromium is missing (scripts/install-test-deps)"
    modprobe nfnetlink_queue 2>/dev/null || true
    [[ -e /proc/net/netfilter/nfnetlink_queue ]] || skip "this kernel has no netfilter netlink queue"
  fi
  command -v unshare >/dev/null || skip "unshare is missing (util-linux)"
  export KESTROVA_JOURNEY_NAMESPACE=1
  exec unshare --mount --propagation private "$0" "$@"
fi

# Inside the mount namespace: nothing mounted here is seen outside it.
places="$build/tests/$walk-places"
rm -rf "$places"
mkdir -p "$places/bin" "$places/sbin"
ln -s "$build/src/app/kestrova" "$places/bin/kestrova"
ln -s "$build/src/filter/kestrova-filter" "$places/sbin/kestrova-filter"
mount -t overlay overlay -o "lowerdir=$places/bin:/usr/bin" /usr/bin \
  && mount -t overlay overlay -o "lowerdir=$places/sbin:/usr/sbin" /usr/sbin \
  && mount -t tmpfs -o mode=755 tmpfs /run \
  || skip "overlay and tmpfs mounts are refused here (the journey puts the built programs at their installed places)"

if [[ "$walk" == home ]]; then
  exec "$here/../desktop/session.sh" "$python" "$here/home.py" --bin "$build" --out "$build/tests/home"
fi
exec "$here/../desktop/session.sh" "$python" "$here/journey.py" --bin "$build" \
  --out "$build/tests/journey" \
  --test-window "$build/tests/kestrova_test_window" \
  --tray-menu "$here/../desktop/tools/tray_menu.py" \
  --servers "$here/../filter/servers.py" \
  --fake-systemd "$here/../desktop/fake_systemd_system.py"
