#!/usr/bin/env bash
# Makes the README's screenshots from the demo data in sample/: a working
# folder is filled from sample/, its price histories are imported with the
# command line (Kelvanto --import), then
#   docs/screenshots/main-window.png  the main window after Start and Graph,
#                                     under a private X server (Xvfb, 800 x 600)
#   docs/screenshots/chart.png        the chart of the first stock, drawn by
#                                     Kelvanto --chart --png
#   docs/screenshots/chart-200.png    the chart of a generated $200 stock,
#                                     drawn the same way
#   docs/screenshots/chart-long-history.png  thirty years of a generated
#                                     stock under "All", a bar a month
#   docs/screenshots/chart-layers.png the chart of the first stock with its
#                                     moving averages, volume strip and the
#                                     readout of the day under the pointer
#   docs/screenshots/practice.png     a practice trade in that chart: bought,
#                                     a few days later sold
#   tools/readme-screenshots.sh [OUTPUT_FOLDER]
# Environment: KELVANTO_BIN (the program), KELVANTO_DISPLAY (X display number,
# default 90 to 98 at random).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-$root/docs/screenshots}")"
bin="$(realpath -m "${KELVANTO_BIN:-$root/build/main/Kelvanto}")"
[ -x "$bin" ] || { echo "build Kelvanto first ($bin missing)" >&2; exit 1; }
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$root/sample/." "$work/"
cmake -DFOLDER="$work" -P "$root/tools/sample-days.cmake"

# The histories become stock files, as clicks in the history list would make them.
shopt -s nullglob nocaseglob
histories=("$work"/*.csv)
shopt -u nocaseglob
[ ${#histories[@]} -gt 0 ] || { echo "no histories in sample/" >&2; exit 1; }
"$bin" --workdir "$work" --import "${histories[@]}"

# The chart of the first stock, for an 800 x 600 screen.
stocks=("$work"/*.stk)
stock="$(basename "${stocks[0]}")"
"$bin" --workdir "$work" --chart "$stock" --png "$out/chart.png" >"$work/chart-title.txt"
echo "chart of $stock: $(cat "$work/chart-title.txt")"

# A $200 stock of a year from its first trading day, its prices spanning
# some $60: a chart of wide prices, for an 800 x 600 screen.
awk 'BEGIN {
  srand(11)
  split("Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec", month, " ")
  split("31 28 31 30 31 30 31 31 30 31 30 31", mdays, " ")
  d = 2; m = 1; y = 2023; weekday = 1          # 2 January 2023 was a Monday
  c = 180
  for (n = 0; n < 366; ) {
    if (weekday <= 5) {
      o = c
      c = o * (1 + (rand() - 0.47) * 0.03)
      high = (o > c ? o : c) * (1 + rand() * 0.01)
      low = (o < c ? o : c) * (1 - rand() * 0.01)
      printf "%-5s  %02d%s%04d %7.3f %7.3f %7.3f  %d\r\n", "WIDE", d, month[m], y, high, low, c, 300000 + int(rand() * 400000)
      n++
    }
    weekday = weekday % 7 + 1
    leap = (y % 4 == 0) ? 1 : 0
    if (++d > mdays[m] + (m == 2 ? leap : 0)) { d = 1; if (++m > 12) { m = 1; y++ } }
  }
}' > "$work/WIDE.stk"
"$bin" --workdir "$work" --chart WIDE.stk --png "$out/chart-200.png" >"$work/wide-title.txt"
echo "chart of WIDE.stk: $(cat "$work/wide-title.txt")"
rm "$work/WIDE.stk"

# Thirty years of weekdays from 3 January 1994 (a Monday), drifting from
# about $4 to some $40: more days than the chart is wide, drawn a bar a month.
awk 'BEGIN {
  srand(13)
  split("Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec", month, " ")
  split("31 28 31 30 31 30 31 31 30 31 30 31", mdays, " ")
  d = 3; m = 1; y = 1994; weekday = 1
  c = 4
  for (n = 0; n < 7830; ) {
    if (weekday <= 5) {
      o = c
      c = o * (1 + (rand() - 0.49) * 0.03)
      high = (o > c ? o : c) * (1 + rand() * 0.01)
      low = (o < c ? o : c) * (1 - rand() * 0.01)
      printf "%-5s  %02d%s%04d %7.3f %7.3f %7.3f  %d\r\n", "LONG", d, month[m], y, high, low, c, 300000 + int(rand() * 400000)
      n++
    }
    weekday = weekday % 7 + 1
    leap = (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 1 : 0
    if (++d > mdays[m] + (m == 2 ? leap : 0)) { d = 1; if (++m > 12) { m = 1; y++ } }
  }
}' > "$work/LONG.stk"
"$bin" --workdir "$work" --chart LONG.stk --all --png "$out/chart-long-history.png" >"$work/long-title.txt"
echo "chart of LONG.stk: $(cat "$work/long-title.txt")"
rm "$work/LONG.stk"

source "$root/tools/xvfb-session.sh"
trap 'stop_session; rm -rf "$work"' EXIT
start_xvfb "${KELVANTO_DISPLAY:-$((90 + RANDOM % 9))}"
start_main_window "$bin" --workdir "$work"
click 111 498   # Start
click 591 498   # Graph
xdotool mousemove 790 590
sleep 1
import -window root "$out/main-window.png"

# The chart's layers: the first stock with its moving averages (M) and
# volume strip (V), the pointer on a day for its readout; then both off
# again, so that the practice chart shows the bars alone.
click 630 200 3
sleep 1.5
xdotool key m
sleep 0.5
xdotool key v
sleep 0.8
xdotool mousemove 420 250
sleep 1
import -window root "$out/chart-layers.png"
xdotool key m
sleep 0.5
xdotool key v
sleep 0.8

# Practice trading: come back from the chart by a click, press Detail, tick
# TC and type a From and a To line well short of the newest day.
xdotool mousemove 400 300 click 1
sleep 1
click 197 498   # Detail
click 512 505   # TC
click 271 498   # From
xdotool key ctrl+a type 150
xdotool key Return
sleep 0.5
xdotool key ctrl+a type 230
xdotool key Return
sleep 1.5
# Without a window manager the chart fills the screen from its top left
# corner. Reveal three days, buy near the last close, reveal six more, sell.
reveal() {
  for _ in $(seq 1 "$1"); do
    xdotool mousemove 500 300 click 1
    sleep 0.5
  done
}
reveal 3
xdotool mousemove 560 200 keydown ctrl click 1 keyup ctrl
sleep 0.8
reveal 6
xdotool mousemove 640 150 keydown alt click 1 keyup alt
sleep 1
import -window root "$out/practice.png"
echo "trade line: $(cat "$work/Kelvanto.res" 2>/dev/null || echo none)"
echo "screenshots in $out"
