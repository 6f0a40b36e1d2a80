#!/usr/bin/env bash
# Starts Kelvanto under a private X server (Xvfb, 800 x 600) in an empty
# working folder, waits for the main window and saves a screenshot.
#   tools/screenshot.sh [OUTPUT.png] [WORKING_FOLDER]
# KELVANTO_KEEP_BOX=1 keeps a message box shown at start-up in the picture.
# Prints the working folder so that the files it wrote can be checked.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-kelvanto.png}")"
work="${2:-$(mktemp -d)}"
mkdir -p "$work"
bin="$(realpath -m "${KELVANTO_BIN:-$root/build/main/Kelvanto}")"
[ -x "$bin" ] || { echo "build Kelvanto first ($bin missing)" >&2; exit 1; }

display=":$((90 + RANDOM % 9))"
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp &
xvfb=$!
trap 'kill $app $xvfb 2>/dev/null || true' EXIT
sleep 1
(cd "$work" && DISPLAY="$display" exec "$bin") &
app=$!
sleep "${KELVANTO_WAIT:-5}"
# Answer the first-run message (if shown) so that the main window is seen.
if [ -z "${KELVANTO_KEEP_BOX:-}" ] && command -v xdotool >/dev/null; then
  DISPLAY="$display" xdotool key Return || true
  sleep 2
fi
DISPLAY="$display" import -window root "$out"
echo "screenshot: $out"
echo "working folder: $work"
