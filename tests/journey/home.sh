#!/usr/bin/env bash
# The home's sheets and menus on the real program (tests/journey/home.py) inside the
# desktop test session.
#   home.sh BUILD-TREE
# Runs as root in a mount namespace of its own, where the built kestrova stands at its
# installed place (/usr/bin/kestrova): the web filter is offered only to that copy.
# Exits 77 (a skip for ctest) when something it needs is missing here.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(realpath "$1")"
python=/usr/bin/python3

skip() {
  echo "SKIP: $*"
  exit 77
}

if [[ -z "${KESTROVA_HOME_NAMESPACE:-}" ]]; then
  ((EUID == 0)) || skip "the home's paths need root (a mount namespace puts kestrova at its installed place)"
  "$python" -c 'import gi; gi.require_version("Atspi", "2.0"); gi.require_version("Gdk", "3.0")' 2>/dev/null \
    && [[ -x /usr/libexec/at-spi-bus-launcher ]] \
    || skip "the home's paths read the windows through AT-SPI (at-spi2-core, gir1.2-atspi-2.0, gir1.2-gtk-3.0: scripts/install-test-deps)"
  command -v unshare >/dev/null || skip "unshare is missing (util-linux)"
  export KESTROVA_HOME_NAMESPACE=1
  exec unshare --mount --propagation private "$0" "$@"
fi

# Inside the mount namespace: nothing mounted here is seen outside it.
places="$(mktemp -d)"
trap 'rm -rf "$places"' EXIT
ln -s "$build/src/app/kestrova" "$places/kestrova"
mount -t overlay overlay -o "lowerdir=$places:/usr/bin" /usr/bin \
  || skip "overlay mounts are refused here (the test puts the built kestrova at its installed place)"

"$here/../desktop/session.sh" "$python" "$here/home.py" --bin "$build" --out "$build/tests/home-paths"
