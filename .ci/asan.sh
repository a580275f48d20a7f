#!/usr/bin/env bash
# The suite on a build with AddressSanitizer and UndefinedBehaviorSanitizer,
# the sanitizer runtime preloaded into an R that was not built with it. Any
# sanitizer report fails the step.
#
#   bash .ci/asan.sh [NAME EXTRA_CXXFLAGS TEST_FILTER]
# builds into .lib/NAME (asan) with EXTRA_CXXFLAGS added, and runs the test
# files that TEST_FILTER matches (all of them).
set -euo pipefail
cd "$(dirname "$0")/.."

name=${1:-asan}
extra=${2:-}
filter=${3:-}

. .ci/build-lib.sh
# Loading needs the preloaded runtime, so the install does not try it.
build_lib "$name" \
  "-g -O1 -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined $extra" \
  "-fsanitize=address,undefined" --no-test-load

asan_rt=$(gcc -print-file-name=libasan.so)
log=$lib/test.log
status=0
R_LIBS="$lib${R_LIBS:+:$R_LIBS}" \
  LD_PRELOAD="$asan_rt" \
  ASAN_OPTIONS="detect_leaks=0:abort_on_error=0:halt_on_error=1:exitcode=86" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  Rscript .ci/test.R tests/testthat $filter 2>&1 | tee "$log" || status=$?
if grep -qE 'ERROR: AddressSanitizer|runtime error:' "$log"; then
  echo "sanitizer report in $log" >&2
  status=1
fi
exit $status
