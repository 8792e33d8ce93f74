# Sourced by the tests that install the package: overlay_system SCRATCH puts overlays over
# /usr, /etc and /var whose changes land in SCRATCH/<top>/upper, inside the caller's own
# mount namespace, so the machine's files and package database never change. Returns
# non-zero when the mounts are refused.
overlay_system() {
  local top
  for top in usr etc var; do
    mkdir -p "$1/$top/upper" "$1/$top/work"
    mount -t overlay overlay \
      -o "lowerdir=/$top,upperdir=$1/$top/upper,workdir=$1/$top/work" "/$top" || return 1
  done
}
