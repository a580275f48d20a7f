# Sourced by the checking steps: builds the package with its own compiler
# flags into a fresh library of its own.
#
#   build_lib NAME CXXFLAGS LDFLAGS [R CMD INSTALL options]
# sets `lib` to the library, .lib/NAME.
build_lib() {
  local name=$1 cxxflags=$2 ldflags=$3
  shift 3
  lib=$PWD/.lib/$name
  rm -rf "$lib"
  mkdir -p "$lib"
  Rscript .ci/deps.R Rcpp testthat
  printf 'CXXFLAGS = %s\nLDFLAGS = %s\n' "$cxxflags" "$ldflags" > "$lib/Makevars"
  R_MAKEVARS_USER="$lib/Makevars" R CMD INSTALL --preclean --no-multiarch "$@" --library="$lib" .
  # The next plain install must not reuse these objects.
  rm -f src/*.o src/*.so
}
