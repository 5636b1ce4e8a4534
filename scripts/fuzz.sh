#!/usr/bin/env bash
# Fuzzes the table reader (a .dbf with its .fpt and tag file) with libFuzzer under
# AddressSanitizer and UndefinedBehaviorSanitizer, built by clang into build-fuzz/.
#   bash scripts/fuzz.sh [seconds] [more libFuzzer options]
# The corpus grows in build-fuzz/corpus; crashes are written to build-fuzz/findings.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TAV_FUZZ_DIR:-$root/build-fuzz}"

TAV_BUILD_DIR="$build" TAV_TARGETS="dbf_fuzz dbf_seeds" bash "$root/scripts/build.sh" \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DTAV_FUZZ=ON -DTAV_BUILD_TESTS=OFF -DTAV_BUILD_BENCH=OFF -DTAV_SHARED_LIBS=OFF

seconds="${1:-60}"
shift || true
mkdir -p "$build/seeds" "$build/corpus" "$build/findings"
"$build/fuzz/dbf_seeds" "$build/seeds"
export UBSAN_OPTIONS="print_stacktrace=1"
# parallel jobs (-jobs=N) write their logs into the current folder: the build folder
cd "$build"
# the limits: a damaged header must not make the reader take the machine's memory
"$build/fuzz/dbf_fuzz" "$build/corpus" "$build/seeds" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 \
  -artifact_prefix="$build/findings/" -print_final_stats=1 "$@"
