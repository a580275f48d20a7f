#!/usr/bin/env bash
# The torture build: every point where the library lets R code run calls a
# hook that the tests set, and every unit of work is checked for an
# interrupt (-DTARNBECK_TORTURE); built with AddressSanitizer and
# UndefinedBehaviorSanitizer, its tests (test-torture.R) run with the
# sanitizer runtime preloaded. Any sanitizer report fails the step.
set -euo pipefail
cd "$(dirname "$0")/.."

. .ci/build-lib.sh
Rscript .ci/deps.R data.table
build_lib torture \
  "-g -O1 -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -DTARNBECK_TORTURE" \
  "-fsanitize=address,undefined" --no-test-load

asan_rt=$(gcc -print-file-name=libasan.so)
log=$lib/test.log
status=0
R_LIBS="$lib${R_LIBS:+:$R_LIBS}" \
  LD_PRELOAD="$asan_rt" \
  ASAN_OPTIONS="detect_leaks=0:abort_on_error=0:halt_on_error=1:exitcode=86" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  Rscript .ci/test.R tests/testthat "^torture$" 2>&1 | tee "$log" || status=$?
if grep -qE 'ERROR: AddressSanitizer|runtime error:' "$log"; then
  echo "sanitizer report in $log" >&2
  status=1
fi
if grep -q ", [1-9][0-9]* skipped" "$log"; then
  echo "the torture tests were skipped: see $log" >&2
  status=1
fi
exit $status
