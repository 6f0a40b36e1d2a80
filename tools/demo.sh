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
  # The top-up dates a daily file by its last change: the sample daily files
  # take their days (the three after the histories' last one).
  cmake -DFOLDER="$root/demo" -P "$root/tools/sample-days.cmake"
fi
cd "$root/demo"
exec "$root/build/main/Kelvanto"
