#!/usr/bin/env bash
# Makes the Debian package in a Release build folder and checks it: the
# files it holds, lintian (no error), the extracted program's --version and
# the manual page as man renders it.
#   tools/check-deb.sh [BUILD_DIR]     (default build-release)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-release}")"
fail() { echo "check-deb: $*" >&2; exit 1; }
for tool in cpack dpkg-deb dpkg-shlibdeps lintian man; do
  command -v "$tool" >/dev/null || fail "$tool is needed (bash tools/install-deps.sh)"
done

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKELVANTO_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
rm -f "$build"/kelvanto_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/kelvanto_7.0*_amd64.deb)"
echo "package: $deb"

listing="$(dpkg-deb -c "$deb" | awk '{print $6}')"
for file in usr/bin/Kelvanto usr/libexec/kelvanto/Kelvanto-window usr/bin/Instalkvf \
    usr/share/applications/example.morvaledata.Kelvanto.desktop \
    usr/share/icons/hicolor/scalable/apps/example.morvaledata.Kelvanto.svg \
    usr/share/metainfo/example.morvaledata.Kelvanto.metainfo.xml \
    usr/share/man/man1/Kelvanto.1.gz usr/share/doc/kelvanto/copyright \
    usr/share/kelvanto/Kelvanto.man usr/share/kelvanto/Kelvantos.man \
    usr/share/kelvanto/Kelvanto.lst usr/share/kelvanto/Kelvanto.swl \
    usr/share/kelvanto/AGL.csv usr/share/kelvanto/AMC.csv usr/share/kelvanto/BHP.csv \
    usr/share/kelvanto/BIL.csv usr/share/kelvanto/ct.txt usr/share/kelvanto/cw1.txt \
    usr/share/kelvanto/cd.txt; do
  grep -qx "\./$file" <<<"$listing" || fail "$file is missing from the package"
done
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "no dependencies computed"

# lintian refuses to run as root without this.
report="$(lintian --allow-root "$deb" 2>&1 || true)"
[ -n "$report" ] && echo "$report"
grep -q '^E:' <<<"$report" && fail "lintian reports errors"

unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
"$unpacked/usr/bin/Kelvanto" --version | grep -qx "Kelvanto 7.0" || fail "--version"
# A chart is handed over to the window program in usr/libexec/kelvanto.
mkdir "$unpacked/work"
cp "$unpacked/usr/share/kelvanto/BHP.csv" "$unpacked/work/"
(cd "$unpacked/work" && "$unpacked/usr/bin/Kelvanto" --import BHP.csv &&
  "$unpacked/usr/bin/Kelvanto" --chart BHP --png chart.png >/dev/null) || fail "--chart"
[ -s "$unpacked/work/chart.png" ] || fail "--chart drew no picture"
grep -qx 'Exec="/usr/bin/Kelvanto" --workdir "~/Kelvanto"' \
  "$unpacked/usr/share/applications/example.morvaledata.Kelvanto.desktop" || fail "desktop entry"
warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$unpacked/usr/share/man/man1/Kelvanto.1.gz" 2>&1 >/dev/null)"
[ -z "$warnings" ] || fail "man: $warnings"
LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$unpacked/usr/share/man/man1/Kelvanto.1.gz" | grep -q "crontab" ||
  fail "the manual page does not render"
echo "check-deb: all good"
