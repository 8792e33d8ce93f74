#!/usr/bin/env bash
# Checks the application's desktop entry (and its actions) with desktop-file-validate.
#   desktop-entry.sh RESOURCES
set -euo pipefail
if ! command -v desktop-file-validate >/dev/null; then
  echo "desktop-file-validate is missing (scripts/install-test-deps installs it)" >&2
  exit 77
fi
entry="$1/org.kestrova.Kestrova.desktop"
desktop-file-validate "$entry"
grep -qx 'Actions=whats-open;open-kestrova;' "$entry"
grep -qx 'Exec=kestrova status' "$entry"
grep -qx 'Exec=kestrova open' "$entry"
