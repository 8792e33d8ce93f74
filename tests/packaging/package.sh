#!/usr/bin/env bash
# Checks the Debian package scripts/package makes: its files at the prefix's paths, the
# paths its files name, its dependencies, lintian's verdict, and an installation followed by
# a removal that leaves nothing behind, the filter service the helper set up included.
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
      usr/bin/kestrova-chromium.crx usr/sbin/kestrova-filter \
      usr/libexec/kestrova/kestrova-filter-setup usr/share/kestrova/kestrova-filter.service \
      usr/share/polkit-1/actions/org.kestrova.filter.policy \
      usr/share/applications/kestrova.desktop usr/share/applications/kestrova-widget.desktop \
      usr/share/icons/hicolor/512x512/apps/org.kestrova.Kestrova.png \
      usr/share/doc/kestrova/copyright usr/share/doc/kestrova/changelog.Debian.gz; do
    grep -qx "\./$path" <<<"$listing" || fail "the package lacks /$path"
  done
  ! grep -q '^\./usr/local' <<<"$listing" || fail "the package puts files under /usr/local"

  depends="$(dpkg-deb -f "$deb" Depends)"
  for needed in polkitd pkexec libc6 libqt6core6 libnetfilter-queue1; do
    grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
  done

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
  echo "ok: files, dependencies and paths"

  if command -v lintian >/dev/null; then
    # Errors fail; warnings are shown.
    verdict="$(lintian --allow-root "$deb" 2>&1 || true)"
    [[ -n "$verdict" ]] && echo "$verdict"
    ! grep -q '^E: ' <<<"$verdict" || fail "lintian reports errors"
    echo "ok: lintian reports no error"
  else
    echo "lintian is missing (scripts/install-test-deps installs it)"
    lintian_missing=1
  fi

  ((EUID == 0)) || skip "installing the package needs root"
  command -v unshare >/dev/null || skip "unshare is missing (util-linux)"
  KESTROVA_PACKAGE_NAMESPACE=1 unshare --mount --propagation private "$0" "$@"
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

# The filter service as the application's installer sets it up for a user (no systemd
# manager runs here: systemctl answers yes to everything).
fake="$scratch/fake"
mkdir "$fake"
printf '#!/bin/sh\nexit 0\n' >"$fake/systemctl"
chmod 755 "$fake/systemctl"
PATH="$fake:$PATH" PKEXEC_UID=1000 /usr/libexec/kestrova/kestrova-filter-setup install >/dev/null
test -f /etc/systemd/system/kestrova-filter.service || fail "the helper installed no unit"

dpkg -r kestrova >/dev/null || fail "dpkg could not remove the package"
dpkg --purge kestrova >/dev/null || fail "dpkg could not purge the package"

# A file in the scratch folders that the machine did not have before, beyond dpkg's own
# records, is left behind (caches the desktop's triggers refresh were there already).
left=""
while IFS= read -r path; do
  [[ -e "$scratch/before$path" || -L "$scratch/before$path" ]] || left+="$path"$'\n'
done < <(cd "$scratch" && find usr/upper etc/upper var/upper \( -type f -o -type l \) -print |
  sed -E 's#^([a-z]+)/upper/#/\1/#' | grep -vE '^/var/(lib/dpkg|log|cache)/' || true)
[[ -z "$left" ]] || fail "left behind after removal:
$left"
echo "ok: installed, then removed with the filter service's files, leaving nothing behind"
