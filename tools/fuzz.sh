#!/usr/bin/env bash
# Builds the fuzz targets (clang's libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs them one after the
# other, at low priority.
#
#   tools/fuzz.sh                       every target for 10 minutes
#   tools/fuzz.sh -t SECONDS [TARGET…]  each target (all by default) for SECONDS
#   tools/fuzz.sh -n INPUTS [TARGET…]   each target until it has run INPUTS inputs
#
# Each target's working corpus grows in build-fuzz/corpus/TARGET, seeded from
# fuzz/corpus/TARGET; a finding is saved in build-fuzz/findings/ and ends the
# script with a failure. The last line of each run gives the inputs run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"

limit=(-max_total_time=600)
while getopts "t:n:" option; do
  case "$option" in
    t) limit=(-max_total_time="$OPTARG") ;;
    n) limit=(-runs="$OPTARG") ;;
    *) sed -n '2,13p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELVANTO_FUZZ=ON "${launcher[@]}" >/dev/null

# By default every fuzz target that the build defines.
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(cmake --build "$build" --target help | sed -n 's/^\.\.\. \(fuzz_[a-z_]*\).*/\1/p' |
                         grep -v '^fuzz_support$' | sort)
fi
nice cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

mkdir -p "$build/findings"
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  echo "== $target (${limit[*]})"
  log="$build/$target.log"
  # The targets show no message boxes and need no display.
  if ! QT_QPA_PLATFORM=offscreen nice "$build/fuzz/$target" "${limit[@]}" -print_final_stats=1 \
      -artifact_prefix="$build/findings/$target-" "$corpus" "$root/fuzz/corpus/$target" \
      >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "FINDING in $target: see $build/findings/" >&2
    exit 1
  fi
  grep -E "stat::number_of_executed_units|DONE" "$log" | tr '\n' ' '
  echo
done
