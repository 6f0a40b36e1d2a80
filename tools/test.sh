#!/usr/bin/env bash
# Builds and runs every test headless: once as a plain debug build and once
# under AddressSanitizer and UndefinedBehaviorSanitizer; then runs each fuzz
# target for a few seconds (tools/fuzz.sh runs them long).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"

bash "$root/tools/install-deps.sh"
export QT_QPA_PLATFORM=offscreen

cmake -S "$root" -B "$root/build-test" -DCMAKE_BUILD_TYPE=Debug -DKELVANTO_BENCHMARKS=ON >/dev/null
cmake --build "$root/build-test" -j"$jobs"
ctest --test-dir "$root/build-test" --output-on-failure -j"$jobs"

cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_BUILD_TYPE=Debug -DKELVANTO_SANITIZE=ON \
  -DKELVANTO_BENCHMARKS=ON >/dev/null
cmake --build "$root/build-sanitize" -j"$jobs"
ctest --test-dir "$root/build-sanitize" --output-on-failure -j"$jobs"

bash "$root/tools/fuzz.sh" -t 5
