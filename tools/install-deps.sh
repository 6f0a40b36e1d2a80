#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Kelvanto
# need; does nothing when they are all present. Works as root without
# prompts (uses sudo otherwise).
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev libgtest-dev libbenchmark-dev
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
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
