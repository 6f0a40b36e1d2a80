#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks what a desktop sees:
# the program, the desktop entry (validated, its command naming the installed
# program and the working folder ~/Kelvanto), the icon, the AppStream
# metainfo (validated without the network), the manual page and the sample
# files that a new working folder is filled with.
#   tools/check-install.sh BUILD_DIR
set -euo pipefail
build="${1:?usage: check-install.sh BUILD_DIR}"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
id=example.morvaledata.Kelvanto
entry="$prefix/share/applications/$id.desktop"
fail() { echo "check-install: $*" >&2; exit 1; }

[ -x "$prefix/bin/Kelvanto" ] || fail "bin/Kelvanto missing"
[ -f "$prefix/share/icons/hicolor/scalable/apps/$id.svg" ] || fail "icon missing"
for sample in Kelvantos.man Kelvanto.man Kelvanto.lst Kelvanto.swl AGL.csv AMC.csv BHP.csv BIL.csv FEN.csv LYR.csv \
    ct.txt cw1.txt cd.txt; do
  [ -f "$prefix/share/kelvanto/$sample" ] || fail "sample file $sample missing"
done
[ -f "$prefix/share/man/man1/Kelvanto.1.gz" ] || fail "manual page missing"
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >/dev/null ||
  fail "the metainfo does not validate"
grep -qx "Exec=\"$prefix/bin/Kelvanto\" --workdir \"~/Kelvanto\"" "$entry" ||
  fail "unexpected command: $(grep '^Exec=' "$entry")"
"$prefix/bin/Kelvanto" --version | grep -qx "Kelvanto 7.0" || fail "--version"
echo "check-install: all good"
