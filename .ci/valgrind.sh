#!/usr/bin/env bash
# The whole suite under valgrind's memcheck: no invalid reads or writes, no
# use of uninitialised values, nothing definitely lost by the package.
set -euo pipefail
cd "$(dirname "$0")/.."

command -v valgrind >/dev/null || {
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq valgrind
}

. .ci/build-lib.sh
build_lib valgrind "-g -O1" ""

log=$lib/valgrind.log
status=0
# Fewer repetitions of the leak test, and not the 2 GiB string test: valgrind runs
# some 30 times slower.
R_LIBS="$lib${R_LIBS:+:$R_LIBS}" TARNBECK_LEAK_CALLS=${TARNBECK_LEAK_CALLS:-5000} TARNBECK_TEST_LARGE=false TARNBECK_VALGRIND=true \
  R --vanilla -d "valgrind --error-exitcode=1 --track-origins=yes --leak-check=full \
      --show-leak-kinds=definite --errors-for-leak-kinds=definite --log-file=$log" \
  --no-echo -f .ci/test.R || status=$?
# Definite leaks count only when the package's code allocated them.
if grep -q "definitely lost" "$log" && grep -A20 "definitely lost in" "$log" | grep -q "tarnbeck"; then
  echo "memory definitely lost by tarnbeck, see $log" >&2
  status=1
fi
grep -E "ERROR SUMMARY|definitely lost" "$log" | tail -3
exit $status
