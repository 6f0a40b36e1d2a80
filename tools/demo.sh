#!/usr/bin/env bash
# Builds Kelvanto and starts it in the demo working folder demo/, which is
# made from sample/ when it is absent. Needs a display.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Kelvanto needs a graphical display (DISPLAY is not set); start it from a desktop session." >&2
  exit 1
fi

bash "$root/tools/install-deps.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DKELVANTO_TESTS=OFF >/dev/null
cmake --build "$root/build" --target Kelvanto -j"$(nproc)"

if [ ! -d "$root/demo" ]; then
  mkdir -p "$root/demo"
  cp -r "$root/sample/." "$root/demo/"
  # The top-up dates a daily file by its last change: give the three sample
  # files the three trading days after the histories' last day (31 May 2024,
  # tools/make-sample-histories.py).
  touch -d 2024-06-03T12:00 "$root/demo/ct.txt"
  touch -d 2024-06-04T12:00 "$root/demo/cw1.txt"
  touch -d 2024-06-05T12:00 "$root/demo/cd.txt"
fi
cd "$root/demo"
exec "$root/build/main/Kelvanto"
