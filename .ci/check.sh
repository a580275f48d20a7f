#!/usr/bin/env bash
# R CMD check --as-cran on the tarball that R CMD build makes, compiled with
# -Wall -Wextra -pedantic. Fails on any error, warning, compiler warning, or
# note other than the new-submission one.
set -euo pipefail
cd "$(dirname "$0")/.."

out=${TARNBECK_CHECK_DIR:-$PWD/check}
rm -rf "$out"
mkdir -p "$out"
# TARNBECK_CHECK_LIB: check as CRAN would on a machine with only that library
# (holding what Imports and Suggests name) besides R's own packages.
if [ -n "${TARNBECK_CHECK_LIB:-}" ]; then
  mkdir -p "$out/empty-site"
  bash .ci/bare-site.sh "$out/Renviron.site"
  export R_ENVIRON="$out/Renviron.site"
  export R_LIBS_SITE="$out/empty-site" R_LIBS_USER="$out/empty-site" R_LIBS="$TARNBECK_CHECK_LIB"
fi
Rscript .ci/deps.R Rcpp testthat --suggests
# The vignette is built with pandoc, and CRAN checks NEWS.md and README.md
# with it; qpdf checks the size of the vignette's files.
for tool in pandoc qpdf; do
  command -v $tool >/dev/null && continue
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $tool
  else
    echo "make check needs $tool for the vignette: install it (Debian: apt-get install $tool), then run make check again" >&2
    exit 1
  fi
done

# The package's own files compile without a warning.
cat > "$out/Makevars" <<MK
CXXFLAGS = -g -O2 -Wall -Wextra -pedantic
MK

# The vignette is built here and checked again by R CMD check.
R CMD build --no-manual . >/dev/null
tarball=$(ls -t tarnbeck_*.tar.gz | head -1)
mv "$tarball" "$out/"

cd "$out"
export R_MAKEVARS_USER="$out/Makevars"
export _R_CHECK_CRAN_INCOMING_REMOTE_=false
# No network: check file times against the local clock.
export _R_CHECK_SYSTEM_CLOCK_=FALSE
status=0
R CMD check --as-cran --no-manual "$tarball" || status=$?

log=tarnbeck.Rcheck/00check.log
install_log=tarnbeck.Rcheck/00install.out
if grep -nE '(warning|error):' "$install_log"; then
  echo "compiler warnings in $install_log" >&2
  status=1
fi
if grep -nE '\.\.\. (WARNING|ERROR)$' "$log"; then
  status=1
fi
# Notes allowed: the new-submission one.
notes=$(grep -E '\.\.\. NOTE$' "$log" | grep -v 'CRAN incoming feasibility' || true)
if [ -n "$notes" ]; then
  echo "unexpected notes:" >&2
  echo "$notes" >&2
  status=1
fi
exit $status
