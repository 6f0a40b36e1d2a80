#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Kelvanto
# need; does nothing when they are all present. Works as root without
# prompts (uses sudo otherwise). When another installation holds the
# package manager's locks (unattended upgrades, a software centre), it
# waits for it, up to five minutes, instead of failing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev libgtest-dev libbenchmark-dev zlib1g-dev
  clang-14 libclang-rt-14-dev
  fonts-liberation2 fonts-urw-base35 fonts-dejavu-core
  xvfb xauth x11-utils xdotool imagemagick
  desktop-file-utils appstream
  dpkg-dev lintian man-db libx11-dev python3
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
lock_wait=300

# apt-get with its arguments, waiting for the package manager's locks. The
# dpkg lock waits by apt's own timeout; the lock of the package lists (taken
# by update) has none, so a run refused for a lock is tried again until the
# same deadline.
apt_get() {
  local deadline=$((SECONDS + lock_wait)) errors
  errors="$(mktemp)"
  until DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@" \
    2>"$errors"; do
    cat "$errors" >&2
    if ! grep -qiE "could not get lock|unable to acquire|unable to lock" "$errors" ||
      [ "$SECONDS" -ge "$deadline" ]; then
      rm -f "$errors"
      return 1
    fi
    echo "Waiting for another package installation to finish..." >&2
    sleep 5
  done
  cat "$errors" >&2
  rm -f "$errors"
}

echo "Installing: ${missing[*]}"
apt_get update -q
apt_get install -y -q --no-install-recommends "${missing[@]}"
