#!/usr/bin/env bash
# Builds everything into build-asan/ under AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test there. Any report stops its test and fails the run.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TAV_SANITIZE_DIR:-$root/build-asan}"

# GCC's maybe-uninitialized analysis misfires on the sanitizers' instrumentation (in the
# standard library's regex, at -O1); the default build keeps the warning.
TAV_BUILD_DIR="$build" bash "$root/scripts/build.sh" \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -Wno-maybe-uninitialized" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DTAV_BUILD_BENCH=OFF

jobs="${TAV_TEST_JOBS:-$(nproc)}"
asan="halt_on_error=1:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
failed=0
ASAN_OPTIONS="detect_leaks=1:$asan" \
  ctest --test-dir "$build" --output-on-failure --no-tests=error --timeout 900 -j"$jobs" -LE browser || failed=1
# The embedded browser (Chromium inside QtWebEngine) deletes objects through base types
# of another size and leaves allocations at exit from libraries it has unloaded, which no
# suppression can name: its test program runs without those two checks, every other
# check stays on for the program's own code in it.
ASAN_OPTIONS="detect_leaks=0:new_delete_type_mismatch=0:$asan" \
  ctest --test-dir "$build" --output-on-failure --no-tests=error --timeout 900 -j"$jobs" -L browser || failed=1
exit "$failed"
