#!/usr/bin/env bash
# Starts Kelvanto under a private X server (Xvfb, 800 x 600) in a fresh
# working folder holding one generated stock file of a few hundred days and a
# stock list naming it, presses Start and Graph, charts the stock and saves a
# screenshot of the chart.
#   tools/chart-screenshot.sh [OUTPUT.png] [WORKING_FOLDER]
# Environment: KELVANTO_BIN (the program), KELVANTO_DISPLAY (X display
# number, default 90 to 98 at random), CHART_DAYS (default 300),
# CHART_SEED (default 7), CHART_RANGE ("" for the range boxes as they start,
# "all", "200" or "100").
# Prints the working folder so that the files it used can be checked.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$(realpath -m "${1:-kelvanto-chart.png}")"
work="${2:-$(mktemp -d)}"
bin="$(realpath -m "${KELVANTO_BIN:-$root/build/main/Kelvanto}")"
days="${CHART_DAYS:-300}"
seed="${CHART_SEED:-7}"
[ -x "$bin" ] || { echo "build Kelvanto first ($bin missing)" >&2; exit 1; }
for tool in Xvfb xdotool import awk; do
  command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
mkdir -p "$work"

# A random walk of daily prices in the stock file layout: code padded to 5,
# two blanks, the date, high, low and close with 3 decimals in 7 characters
# after one blank each, two blanks and the volume; CR LF; weekdays only.
awk -v days="$days" -v seed="$seed" 'BEGIN {
  srand(seed)
  split("Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec", month, " ")
  split("31 28 31 30 31 30 31 31 30 31 30 31", mdays, " ")
  d = 1; m = 7; y = 2003; weekday = 2          # 1 July 2003 was a Tuesday
  c = 2.50
  for (n = 0; n < days; ) {
    if (weekday <= 5) {
      o = c
      c = o * (1 + (rand() - 0.48) * 0.05)
      if (c < 0.20) c = 0.20
      high = (o > c ? o : c) * (1 + rand() * 0.02)
      low = (o < c ? o : c) * (1 - rand() * 0.02)
      volume = int(200000 + rand() * 800000 + (rand() < 0.05 ? 2000000 : 0))
      printf "%-5s  %02d%s%04d %7.3f %7.3f %7.3f  %d\r\n", "DEMO", d, month[m], y, high, low, c, volume
      n++
    }
    weekday = weekday % 7 + 1
    leap = (y % 4 == 0) ? 1 : 0
    if (++d > mdays[m] + (m == 2 ? leap : 0)) { d = 1; if (++m > 12) { m = 1; y++ } }
  }
}' > "$work/DEMO.stk"
printf '%-5s%-30s%d\r\n' "DEMO" "Demonstration Mining Limited" 500000 > "$work/Kelvanto.lst"

source "$root/tools/xvfb-session.sh"
trap stop_session EXIT
start_xvfb "${KELVANTO_DISPLAY:-$((90 + RANDOM % 9))}"
start_main_window "$bin" --workdir "$work"

case "${CHART_RANGE:-}" in
  all) click 520 490 ;;
  200) click 465 505 ;;
  100) click 465 489 ;;
esac
click 111 498        # Start
click 591 498        # Graph
# Graph highlights the first stock file; a press of the right button on the
# list charts the highlighted entry wherever the pointer is.
click 630 200 3
sleep 2
import -window root "$out"
# Without a window manager the title bar isn't drawn: print the title.
chart="$(xdotool search --onlyvisible --name 'Days=' 2>/dev/null | head -n 1 || true)"
[ -n "$chart" ] && echo "chart title: $(xdotool getwindowname "$chart")"
echo "screenshot: $out"
echo "working folder: $work"
