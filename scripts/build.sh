#!/usr/bin/env bash
# Sets up the machine, then configures build/ and builds everything.
#   bash scripts/build.sh [more CMake options]
# TAV_BUILD_DIR names another build folder, TAV_TARGETS builds only those targets,
# TAV_JOBS sets the number of parallel jobs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

bash "$root/scripts/setup.sh"
launcher=()
# a compiler cache, when the machine has one, makes rebuilds of other trees cheap
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
build="${TAV_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@"
targets=()
for t in ${TAV_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" --parallel "${TAV_JOBS:-$(nproc)}" "${targets[@]}"
