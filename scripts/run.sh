#!/usr/bin/env bash
# Builds Tavrolenix, makes a fresh data folder filled from data/ and starts the
# program in it (the program's folder is the folder it is started in).
#   bash scripts/run.sh            new folder run-data/<YYYYMMDD-HHMMSS>
#   bash scripts/run.sh <folder>   that folder; it must not exist or be empty
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [[ $# -ge 1 ]]; then
  dir="$1"
  if [[ -e "$dir" && ! -d "$dir" ]]; then
    echo "run: $dir exists and is not a folder" >&2
    exit 1
  fi
  if [[ -d "$dir" && -n "$(ls -A "$dir")" ]]; then
    echo "run: $dir is not empty; give a new or empty folder" >&2
    exit 1
  fi
else
  dir="$root/run-data/$(date +%Y%m%d-%H%M%S)"
  if [[ -e "$dir" ]]; then
    echo "run: $dir already exists; try again in a second" >&2
    exit 1
  fi
fi

bash "$root/scripts/build.sh"

mkdir -p "$dir"
cp -a "$root/data/." "$dir/"
dir="$(cd "$dir" && pwd)"
echo "run: data folder $dir"

program="$root/build/src/app/tavrolenix"
cd "$dir"
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "run: no display found; starting under xvfb-run (a virtual X display)"
  exec xvfb-run -a "$program"
fi
exec "$program"
