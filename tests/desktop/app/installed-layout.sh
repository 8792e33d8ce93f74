#!/usr/bin/env bash
# Installs the build into a scratch prefix and checks what a desktop needs to find the
# application: the programs, the packed Chromium add-on in its data folder, its desktop entry
# (valid) and its icon in the hicolor sizes.
#   installed-layout.sh BUILD_DIR
set -euo pipefail
prefix=$(mktemp -d /tmp/kestrova-prefix-XXXXXX)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
for program in kestrova kestrova-widget kestrova-browser-host; do
  test -x "$prefix/bin/$program" || { echo "missing bin/$program" >&2; exit 1; }
done
head -c 4 "$prefix/share/kestrova/kestrova-chromium.crx" 2>/dev/null | grep -q Cr24 ||
  { echo "missing the packed add-on share/kestrova/kestrova-chromium.crx" >&2; exit 1; }
entry="$prefix/share/applications/org.kestrova.Kestrova.desktop"
test -f "$entry" || { echo "missing the desktop entry" >&2; exit 1; }
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry"
fi
icon=$(sed -n 's/^Icon=//p' "$entry")
for size in 16 22 24 32 48 64 128 256 512; do
  picture="$prefix/share/icons/hicolor/${size}x${size}/apps/$icon.png"
  test -s "$picture" || { echo "missing $picture" >&2; exit 1; }
  if command -v file >/dev/null; then
    file "$picture" | grep -q "$size x $size" || { echo "wrong size: $(file "$picture")" >&2; exit 1; }
  fi
done
echo "installed layout ok"
