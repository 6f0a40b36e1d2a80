#!/usr/bin/env bash
# Tries Kelvanto as a new user of a Linux desktop would, under a private X
# server (Xvfb, 800 x 600), and saves a screenshot of each step:
#   1. a fresh HOME and the desktop entry's command: ~/Kelvanto is made
#      with the sample files, and Start lists them;
#   2. a history imported, ct.txt topped up, Graph, a stock charted, and the
#      chart closed as a window manager closes it (WM_DELETE_WINDOW, sent by
#      tools/wm-close.c): the main window is back and charts again;
#   3. a summary line in Kelvanto.res and the main window closed the same
#      way: the program ends, the summary is gone, the lists are rebuilt.
#   tools/desktop-check.sh [OUTPUT_FOLDER]
# Environment: KELVANTO_BUILD (a build folder, default build-release),
# KELVANTO_DISPLAY (X display number, default 90 to 98 at random).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-desktop-check}")"
build="$(realpath -m "${KELVANTO_BUILD:-$root/build-release}")"
for tool in Xvfb xdotool import cc; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
fail() { echo "desktop-check: $*" >&2; exit 1; }
mkdir -p "$out"
scratch="$(mktemp -d)"
prefix="$scratch/prefix"
home="$scratch/home"
mkdir -p "$home"
cmake --install "$build" --prefix "$prefix" >/dev/null
cc -o "$scratch/wm-close" "$root/tools/wm-close.c" -lX11

source "$root/tools/xvfb-session.sh"
trap 'stop_session; rm -rf "$scratch"' EXIT
start_xvfb "${KELVANTO_DISPLAY:-$((90 + RANDOM % 9))}"
shot() { sleep 0.8; import -window root "$out/$1.png"; echo "screenshot: $out/$1.png"; }
window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true; }

# 1. The desktop entry's command, in a fresh HOME.
command="$(sed -n 's/^Exec=//p' "$prefix/share/applications/example.morvaledata.Kelvanto.desktop")"
eval "set -- $command"
HOME="$home" start_main_window "$@"
work="$home/Kelvanto"
for sample in AGL.csv AMC.csv BHP.csv BIL.csv ct.txt cw1.txt cd.txt Kelvanto.lst Kelvanto.swl \
    Kelvanto.man Kelvantos.man; do
  [ -f "$work/$sample" ] || fail "~/Kelvanto lacks $sample"
done
click 111 498       # Start
shot 1-start-lists-the-samples

# 2. Import AGL.csv (the first history), top up from ct.txt (the second
# daily file), Graph, chart the first stock.
click 150 57
click 390 75
[ -f "$work/ct.bak" ] || fail "ct.txt was not topped up"
click 591 498       # Graph
click 630 57
sleep 1.5
chart="$(window_named 'Days=')"
[ -n "$chart" ] || fail "no chart"
shot 2-chart
"$scratch/wm-close" "$chart"
sleep 1
[ -z "$(window_named 'Days=')" ] || fail "the chart did not close"
main="$(window_named '^Kelvanto 7')"
[ -n "$main" ] || fail "the main window did not come back"
shot 3-chart-closed-main-back
click 591 498       # Graph
click 630 57
sleep 1.5
[ -n "$(window_named 'Days=')" ] || fail "the main window does not chart any more"
shot 4-charted-again
xdotool key Escape
sleep 1

# 3. A summary in the results file; the main window closed by the window manager.
printf 'AGL     10000.00   10500.00     500.00\r\n     Total                      500.00\r\n' \
  >"$work/Kelvanto.res"
rm -f "$work/ct.lst"
"$scratch/wm-close" "$(window_named '^Kelvanto 7')"
for _ in $(seq 1 20); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.5
done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end"
grep -q '^     ' "$work/Kelvanto.res" && fail "the summary line stayed"
[ -f "$work/ct.lst" ] || fail "the Top 50 list was not rebuilt"
shot 5-program-ended
echo "results file: $(tr -d '\r' <"$work/Kelvanto.res")"
echo "desktop-check: all good"
