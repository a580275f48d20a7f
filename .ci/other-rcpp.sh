#!/usr/bin/env bash
# Runs the suite with the Rcpp that is not R's default here first on
# .libPaths(): CRAN's current Rcpp when the default is Debian's r-cran-rcpp,
# Debian's otherwise. Nothing is compiled against Rcpp; what depends on it is
# the entry points the library looks up in Rcpp at run time (its
# random-number scope and its stack trace), which every call uses.
set -euo pipefail
cd "$(dirname "$0")/.."

work=${TARNBECK_OTHER_LIB:-$PWD/.lib/other-rcpp}
rm -rf "$work"
mkdir -p "$work/rcpp" "$work/pkg"

default_rcpp=$(Rscript -e 'cat(dirname(find.package("Rcpp")))')
debian_lib=/usr/lib/R/site-library

if [ "$default_rcpp" = "$debian_lib" ]; then
  echo "default Rcpp is Debian's; testing with CRAN's current Rcpp"
  Rscript -e 'install.packages("Rcpp", lib = commandArgs(TRUE)[1])' "$work/rcpp"
else
  echo "default Rcpp is in $default_rcpp; testing with Debian's r-cran-rcpp"
  if [ ! -d "$debian_lib/Rcpp" ]; then
    if [ "$(id -u)" -ne 0 ]; then
      echo "Debian's r-cran-rcpp is not installed and installing it needs root" >&2
      exit 1
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends r-cran-rcpp
  fi
  ln -s "$debian_lib/Rcpp" "$work/rcpp/Rcpp"
fi

export R_LIBS="$work/pkg:$work/rcpp${R_LIBS:+:$R_LIBS}"
R CMD INSTALL --preclean --no-multiarch --library="$work/pkg" .
Rscript -e 'v <- packageVersion("Rcpp"); message("Rcpp ", v, " from ", find.package("Rcpp"))'
Rscript .ci/test.R
