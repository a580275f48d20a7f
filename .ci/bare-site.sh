#!/usr/bin/env bash
# Usage: bash .ci/bare-site.sh FILE. Writes to FILE R's site environment file
# without the libraries it names, for R_ENVIRON to point at: Debian's puts
# /usr/local/lib/R/site-library before whatever R_LIBS_SITE says, so that
# library is not hidden otherwise. Everything else the file sets (such as
# the compiler flags R CMD check is to take as known) is kept.
set -euo pipefail
site="${R_ENVIRON:-$(R RHOME)/etc/Renviron.site}"
if [ -f "$site" ]; then
  grep -v '^[[:space:]]*R_LIBS' "$site" > "$1" || true
else
  : > "$1"
fi
