#!/usr/bin/env bash
# The end-to-end journey (tests/journey/journey.py) inside the desktop test session, or
# with "home" the home's sheets and menus (tests/journey/home.py).
#   journey.sh BUILD-TREE [home | PACKAGE-TREE]
# Runs as root in a mount namespace of its own, where Kestrova is installed and /run is
# private; the filter and its clients get network namespaces of their own. When
# PACKAGE-TREE holds the Debian package (scripts/package), the package is installed there,
# over overlays of /usr, /etc and /var that nothing outside sees, and its programs make
# the journey; otherwise BUILD-TREE's programs are placed at their installed paths (the
# application and the filter service check each other by those, and the web filter is
# offered only to that copy). Exits 77 (a skip for ctest) when something it needs is
# missing here.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(realpath "$1")"
walk=journey
package_tree=""
if [[ "${2:-}" == home ]]; then
  walk=home
else
  package_tree="${2:-}"
fi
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
shopt -s nullglob
packages=()
[[ -n "$package_tree" ]] && packages=("$package_tree"/kestrova_*.deb)
places="$build/tests/$walk-places"
rm -rf "$places"
if ((${#packages[@]} == 1)); then
  source "$here/../packaging/overlay.sh"
  overlay_system "$places" || skip "overlay mounts are refused here (the journey installs the package over them)"
  DEBIAN_FRONTEND=noninteractive dpkg -i "${packages[0]}" >/dev/null
  programs="$(realpath "$package_tree")"
  installed=(--installed)
else
  # The build tree's programs where this build says they are installed.
  prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
  mkdir -p "$places/bin" "$places/sbin"
  ln -s "$build/src/app/kestrova" "$places/bin/kestrova"
  ln -s "$build/src/filter/kestrova-filter" "$places/sbin/kestrova-filter"
  mount -t overlay overlay -o "lowerdir=$places/bin:$prefix/bin" "$prefix/bin" \
    && mount -t overlay overlay -o "lowerdir=$places/sbin:$prefix/sbin" "$prefix/sbin" \
    || skip "overlay mounts are refused here (the journey puts the built programs at their installed places)"
  programs="$build"
  installed=(--prefix "$prefix")
fi
mount -t tmpfs -o mode=755 tmpfs /run || skip "tmpfs mounts are refused here"

if [[ "$walk" == home ]]; then
  exec "$here/../desktop/session.sh" "$python" "$here/home.py" --bin "$programs" "${installed[@]}" \
    --out "$build/tests/home"
fi
exec "$here/../desktop/session.sh" "$python" "$here/journey.py" --bin "$programs" "${installed[@]}" \
  --out "$build/tests/journey" \
  --test-window "$build/tests/kestrova_test_window" \
  --tray-menu "$here/../desktop/tools/tray_menu.py" \
  --servers "$here/../filter/servers.py" \
  --fake-systemd "$here/../desktop/fake_systemd_system.py"
