#!/bin/sh
# Runs a command on a session bus of its own (no X server); the bus ends with it.
# Tests that would otherwise show things on the real desktop check KESTROVA_PRIVATE_BUS.
if ! command -v dbus-run-session >/dev/null 2>&1; then
  # Without a bus daemon (only scripts/install-test-deps brings one) those tests skip.
  exec "$@"
fi
export KESTROVA_PRIVATE_BUS=1
exec dbus-run-session --config-file="$(dirname "$0")/private-bus.conf" -- "$@"
