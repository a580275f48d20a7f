#!/usr/bin/env bash
# Usage: bash .ci/readme.sh knit|check LIB
#
# knit: writes README.md from README.Rmd with knitr, in a fresh R session
# that finds tarnbeck only through .libPaths() set in R to LIB: R_LIBS
# unset, the personal and site libraries empty folders, no start-up files.
# Worker processes such a session starts see none of LIB unless told.
#
# check: fails when README.md is not what knit makes, when one of the
# ```r chunks of README.md, run alone in another such session, does not
# print what README.md shows under it (the #> lines), or when one of its
# tables shows raw scientific notation or more than 25 rows, or when one of
# its calls of the package's functions names an argument the function does
# not have (.ci/calls.R), or when its figure's caption quotes numbers the
# figure does not show or two scripts time one call differently
# (.ci/figures.R).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=$1
lib=$2

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnbeck-readme.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/empty"
bash .ci/bare-site.sh "$work/Renviron.site"

# tarnbeck's own dependency, Rcpp, from wherever this R finds it when LIB
# lacks it (make install uses a system library's Rcpp unless given LIB).
rcpp_lib=$(Rscript -e 'cat(dirname(find.package("Rcpp")))')
paths=$lib
[ "$rcpp_lib" = "$lib" ] || paths="$lib:$rcpp_lib"

fresh_r() {
  env -u R_LIBS R_ENVIRON="$work/Renviron.site" R_LIBS_SITE="$work/empty" R_LIBS_USER="$work/empty" \
    Rscript --no-init-file --no-environ .ci/readme.R "$paths" "$@"
}

case $mode in
  knit)
    fresh_r knit README.Rmd README.md
    echo "wrote README.md"
    ;;
  check)
    status=0
    fresh_r knit README.Rmd "$work/README.md"
    if ! diff -u README.md "$work/README.md" >&2; then
      echo "README.md is not what make readme makes from README.Rmd: run make readme and commit the result" >&2
      status=1
    fi
    Rscript .ci/calls.R README.md || status=1
    Rscript .ci/figures.R README.md || status=1
    tables=$(fresh_r tables README.md) || status=1
    chunks=$(fresh_r count README.md)
    for i in $(seq 1 "$chunks"); do
      fresh_r chunk README.md "$i" "$work" || status=1
    done
    [ $status -eq 0 ] && echo "README.md is what README.Rmd makes, each of its $chunks R chunks prints what it shows when run alone, and its $tables tables are formatted and short"
    exit $status
    ;;
  *)
    echo "usage: bash .ci/readme.sh knit|check LIB" >&2
    exit 2
    ;;
esac
