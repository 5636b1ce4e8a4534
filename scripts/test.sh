#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

bash "$root/scripts/build.sh"
# --no-tests=error: a build that yields no test is a failure, not a pass.
ctest --test-dir "$root/build" --output-on-failure --no-tests=error --timeout 600 -j"$(nproc)"
