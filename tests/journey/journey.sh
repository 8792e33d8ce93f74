#!/usr/bin/env bash
# The end-to-end journey (tests/journey/journey.py) inside the desktop test session.
#   journey.sh BUILD-TREE
# Exits 77 (a skip for ctest) when something it needs is missing here.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(realpath "$1")"
python=/usr/bin/python3

if ! "$python" -c 'import gi; gi.require_version("Atspi", "2.0"); gi.require_version("Gdk", "3.0")' 2>/dev/null \
    || [[ ! -x /usr/libexec/at-spi-bus-launcher ]]; then
  echo "SKIP: the journey reads the windows through AT-SPI (at-spi2-core, gir1.2-atspi-2.0, gir1.2-gtk-3.0: scripts/install-test-deps)"
  exit 77
fi

exec "$here/../desktop/session.sh" "$python" "$here/journey.py" --bin "$build" \
  --out "$build/tests/journey" \
  --test-window "$build/tests/kestrova_test_window" \
  --tray-menu "$here/../desktop/tools/tray_menu.py"
