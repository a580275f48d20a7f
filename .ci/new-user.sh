#!/usr/bin/env bash
# What a new user does, on a machine with nothing but R: a clean clone, no
# site library (R_LIBS_SITE points at an empty folder), an empty personal
# library, an empty library as LIB; then the README's two commands. The
# suite thus runs with CRAN's current testthat (and Rcpp), installed into LIB.
# Afterwards the clone's work tree must be as it was.
set -euo pipefail
cd "$(dirname "$0")/.."

root=${TARNBECK_NEW_USER_DIR:-$PWD/.lib/new-user}
rm -rf "$root"
mkdir -p "$root/site" "$root/user" "$root/lib"
git clone --quiet . "$root/clone"
cd "$root/clone"

bash .ci/bare-site.sh "$root/Renviron.site"
export R_ENVIRON="$root/Renviron.site" R_LIBS_SITE="$root/site" R_LIBS_USER="$root/user"
unset R_LIBS
make install LIB="$root/lib"
make test LIB="$root/lib" 2>&1 | tee "$root/test.log"

grep -q "^tarnbeck .* from $root/lib/tarnbeck " "$root/test.log" || {
  echo "the tests did not load tarnbeck from LIB ($root/lib)" >&2
  exit 1
}
left=$(git status --porcelain --ignored)
if [ -n "$left" ]; then
  echo "the test run left files in the work tree:" >&2
  echo "$left" >&2
  exit 1
fi
