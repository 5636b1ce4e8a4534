#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every benchmark program.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

bash "$root/scripts/build.sh"

ran=0
failed=0
shopt -s nullglob
for program in "$root"/build/bench/tav_bench*; do
  [[ -f "$program" && -x "$program" ]] || continue
  echo "== $(basename "$program")"
  if ! "$program"; then
    echo "bench: $(basename "$program") failed" >&2
    failed=1
  fi
  ran=$((ran + 1))
done

if [[ $ran -eq 0 ]]; then
  echo "bench: no benchmark programs in build/bench yet"
fi
exit $failed
