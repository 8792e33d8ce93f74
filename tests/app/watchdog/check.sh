# Sourced by the watchdog's test scripts: check NAME EXPECTED ACTUAL says "ok" or "FAIL"
# with both values, and counts the failures in `failures`.
failures=0
check() {
  if [[ "$2" == "$3" ]]; then
    echo "ok: $1"
  else
    echo "FAIL: $1: expected '$2', got '$3'"
    failures=$((failures + 1))
  fi
}
