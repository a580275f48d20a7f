#!/usr/bin/env bash
# Builds the package's website into docs/ with pkgdown, from the copy of
# tarnbeck that `make install` put into the library R_LIBS names first (make
# site runs both). pkgdown, when missing, is Debian's r-cran-pkgdown when
# this runs as root on Debian, else CRAN's; the packages the articles run
# are DESCRIPTION's Config/Needs/website.
#
# The scripts and stylesheets that pkgdown's pages would load from the
# network are fetched with npm first and served with the site.
#
# The build itself needs no network (see .ci/site.R): Debian's pkgdown 2.0.7
# writes Bootstrap into the site, while CRAN's current one (2.2.1 as this is
# written) fetches some of its assets while building, so it builds offline
# only from its cache. TARNBECK_SITE_OFFLINE=true builds with no network at
# all (a network namespace of its own, with unshare; needs root), as
# make site-check does.
set -euo pipefail
cd "$(dirname "$0")/.."

installed() { Rscript -e "quit(status = !nzchar(system.file(package = '$1')))"; }
debian_root() { [ "$(id -u)" = 0 ] && command -v apt-get > /dev/null; }

if ! installed pkgdown && debian_root; then
  echo "installing Debian's r-cran-pkgdown (without its recommends)"
  { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends r-cran-pkgdown; } ||
    echo "could not install r-cran-pkgdown with apt-get; trying CRAN's pkgdown"
fi
Rscript .ci/deps.R --needs=website
# The articles are R Markdown, which pandoc renders.
if ! Rscript -e 'quit(status = !rmarkdown::pandoc_available("1.12.3"))'; then
  if debian_root; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends pandoc
  else
    echo "the articles need pandoc: install it (Debian: apt-get install pandoc), then run make site again" >&2
    exit 1
  fi
fi

# The scripts and stylesheets pkgdown's pages load from the network, fetched
# with npm (from its cache when there is no network) and served with the
# site (.ci/site-assets.R, .ci/site.R).
if ! command -v npm > /dev/null; then
  if debian_root; then
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends npm
  else
    echo "make site needs npm, to serve the pages' scripts with the site: install it (Debian: apt-get install npm), then run make site again" >&2
    exit 1
  fi
fi
export TARNBECK_SITE_ASSETS=$PWD/.lib/site-assets
Rscript .ci/site-assets.R "$TARNBECK_SITE_ASSETS"

if [ "${TARNBECK_SITE_OFFLINE:-}" = true ]; then
  unshare --net true || { echo "TARNBECK_SITE_OFFLINE=true needs unshare --net (root)" >&2; exit 1; }
  echo "building the site with no network"
  unshare --net Rscript .ci/site.R
else
  Rscript .ci/site.R
fi
