#!/usr/bin/env bash
# Kills salary saves, challan links, an import, the income-head windows' actions and
# the yearly roll-over hundreds of times at their write steps and at random moments,
# and checks after each kill that every table opens, the company's `192` totals equal
# a full recount, the links agree with the deductions, the import is stored whole or
# not at all, every table is as before or as after the income-head action in
# progress, and the next start carries a cut-short roll-over on to the data of one
# that ran through.
#   bash scripts/crash.sh [kills per harness, 300 by default]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TAV_BUILD_DIR:-$root/build}"
TAV_TARGETS="salaryform_crash_test ledger_linkcrash_test ledger_nxl_test incomeheads_crash_test company_rollover_resume_test" bash "$root/scripts/build.sh" >/dev/null
export TAV_CRASH_KILLS="${1:-300}" QT_QPA_PLATFORM=offscreen
"$build/tests/salaryform_crash_test" --gtest_filter='*Killed*'
"$build/tests/ledger_linkcrash_test" --gtest_filter='*Killed*'
"$build/tests/ledger_nxl_test" --gtest_filter='*Killed*'
"$build/tests/incomeheads_crash_test" --gtest_filter='*Killed*'
"$build/tests/company_rollover_resume_test" --gtest_filter='*Killed*'
