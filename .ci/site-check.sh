#!/usr/bin/env bash
# Usage: bash .ci/site-check.sh (or make site-check). Builds the website with
# `make site` in a fresh clone of HEAD (as root, with no network for the
# build itself: TARNBECK_SITE_OFFLINE), opens it in headless Chromium and
# takes screenshots of the home page, the reference index, one function page,
# the benchmarks article and the Getting started vignette, then checks the
# site with .ci/site-check.R: the screenshots are not blank, every internal
# link and image of every page is a file of the site, Bootstrap's stylesheet
# among them, every reference page shows its examples' output, and no table
# holds raw scientific notation or more than a screenful of rows. Before the
# build, .ci/calls.R: every call of the package's functions on the home page,
# the vignette and the articles names only arguments the function has; and
# .ci/figures.R: the home page's caption quotes its figure's own numbers, and
# bench/run.R and bench/per-call.R agree on one call on three strings.
#
# Leaves in check/site/ (TARNBECK_SITE_CHECK_OUT): build.log, the built site
# in site/ and the screenshots in screenshots/. Under make, the clone's make
# gets the same LIB. Chromium is Debian's chromium package, installed as
# root when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out="${TARNBECK_SITE_CHECK_OUT:-$root/check/site}"
rm -rf "$out"
mkdir -p "$out/screenshots"
out=$(cd "$out" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

as_root=false
[ "$(id -u)" = 0 ] && as_root=true
apt_install() {
  $as_root && command -v apt-get > /dev/null || return 1
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@"
}
if ! command -v chromium > /dev/null; then
  apt_install chromium || { echo "make site-check needs chromium (Debian: apt-get install chromium)" >&2; exit 1; }
fi
if ! Rscript -e 'quit(status = !nzchar(system.file(package = "png")))'; then
  apt_install r-cran-png || Rscript .ci/deps.R png
fi

# No network for the build and the browser, when a network namespace of our
# own can be had: what a machine without one makes and shows.
offline=
if $as_root && unshare --net true 2> /dev/null; then offline="unshare --net"; fi

head=$(git rev-parse HEAD)
git clone -q --no-checkout "$root" "$tmp/clone"
git -C "$tmp/clone" checkout -q --detach "$head"
# The pages' calls of the package's functions, with the arguments they have;
# the home page's figure and its caption, and one call timed by two scripts.
(cd "$tmp/clone" && Rscript .ci/calls.R README.md vignettes/*.Rmd vignettes/articles/*.Rmd &&
  Rscript .ci/figures.R README.md)
echo "building the site of $(git log -1 --format='%h %s' "$head" | cut -c1-72) in a fresh clone"
start=$(date +%s)
if ! TARNBECK_SITE_OFFLINE=$([ -n "$offline" ] && echo true) make -C "$tmp/clone" site > "$out/build.log" 2>&1; then
  tail -n 40 "$out/build.log"
  echo "make site failed; its log: $out/build.log" >&2
  exit 1
fi
built=$(date +%s)
echo "make site: $((built - start)) s (its log: $out/build.log)"
cp -R "$tmp/clone/docs" "$out/site"

# Headless Chromium, in a profile of its own; no sandbox only as root, where
# Chromium refuses to start with one.
flags=(--headless --disable-gpu --disable-background-networking --disable-component-update
       --disable-sync --no-first-run --hide-scrollbars --user-data-dir="$tmp/profile")
$as_root && flags+=(--no-sandbox)
shoot() {
  local name=$1 page=$2 height=${3:-1600}
  if ! timeout 120 $offline chromium "${flags[@]}" --window-size="1280,$height" \
      --screenshot="$out/screenshots/$name.png" "file://$out/site/$page" > "$tmp/chromium.log" 2>&1 ||
    [ ! -s "$out/screenshots/$name.png" ]; then
    cat "$tmp/chromium.log"
    echo "chromium could not take a screenshot of $page" >&2
    exit 1
  fi
}
shoot home index.html
shoot reference-index reference/index.html
# Tall enough to show the examples and their output.
shoot function-page reference/paste_collapse.html 2500
shoot benchmarks articles/benchmarks.html
shoot getting-started articles/tarnbeck.html
# The Getting started page as the browser leaves it once its scripts have
# run (with no network, when there is none for the browser), opened as a
# search result for "interleave" is: .ci/site-check.R looks there for the
# table of contents, the copy buttons, the search box and the words marked.
if ! timeout 120 $offline chromium "${flags[@]}" --virtual-time-budget=5000 --dump-dom \
    "file://$out/site/articles/tarnbeck.html?q=interleave" > "$out/getting-started.dom.html" 2> "$tmp/chromium.log" ||
  [ ! -s "$out/getting-started.dom.html" ]; then
  cat "$tmp/chromium.log"
  echo "chromium could not load articles/tarnbeck.html" >&2
  exit 1
fi
echo "screenshots and the page's scripts run: $((($(date +%s) - built))) s, in $out/screenshots"

Rscript .ci/site-check.R "$out/site" "$out/screenshots" "$out/getting-started.dom.html"
echo "make site-check: $(($(date +%s) - start)) s"
