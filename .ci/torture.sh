#!/usr/bin/env bash
# The torture build: every point where the library lets R code run calls a
# hook that the tests set, and every unit of work is checked for an
# interrupt (-DTARNBECK_TORTURE); built with the sanitizers (.ci/asan.sh),
# its tests (test-torture.R) run. A sanitizer report, a failure or a skip
# fails the step.
set -euo pipefail
cd "$(dirname "$0")/.."

Rscript .ci/deps.R data.table
status=0
bash .ci/asan.sh torture -DTARNBECK_TORTURE '^torture$' || status=$?
if grep -q ", [1-9][0-9]* skipped" .lib/torture/test.log; then
  echo "the torture tests were skipped: see .lib/torture/test.log" >&2
  status=1
fi
exit $status
