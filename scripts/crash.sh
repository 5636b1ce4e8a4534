#!/usr/bin/env bash
# Kills salary saves, challan links and an import hundreds of times at their write steps and at
# random moments, and checks after each kill that every table opens, the company's
# `192` totals equal a full recount, the links agree with the deductions and the
# import is stored whole or not at all.
#   bash scripts/crash.sh [kills per harness, 300 by default]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TAV_BUILD_DIR:-$root/build}"
TAV_TARGETS="salaryform_crash_test ledger_linkcrash_test ledger_nxl_test" bash "$root/scripts/build.sh" >/dev/null
export TAV_CRASH_KILLS="${1:-300}" QT_QPA_PLATFORM=offscreen
"$build/tests/salaryform_crash_test" --gtest_filter='*Killed*'
"$build/tests/ledger_linkcrash_test" --gtest_filter='*Killed*'
"$build/tests/ledger_nxl_test" --gtest_filter='*Killed*'
