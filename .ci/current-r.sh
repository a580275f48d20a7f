#!/usr/bin/env bash
# The suite, R CMD check --as-cran and a clang build with -Wall -Wextra
# -pedantic on the R that users have today: Debian 13's R 4.5 (trixie) and
# the R 4.6 of Debian's development suite (sid), each with Debian's own Rcpp
# and testthat, in a root file system made by debootstrap and entered with
# chroot. Needs root.
#
#   bash .ci/current-r.sh [SUITE ...]        (default: trixie sid)
#
# The root file systems are kept between runs in TARNBECK_ROOTS (outside the
# work tree) and made when missing. The archive is the one this machine's apt
# uses. Ends with one line per suite saying what passed.
set -uo pipefail
cd "$(dirname "$0")/.."

roots=${TARNBECK_ROOTS:-/var/cache/tarnbeck/roots}
suites=("$@")
[ ${#suites[@]} -gt 0 ] || suites=(trixie sid)
# What the steps need: R with its headers and a compiler, Debian's Rcpp and
# testthat, the peers the suite compares with, data.table for the tests of
# lists changed in place, lobstr for the tests of shared attributes, what
# CRAN's check runs (pandoc, qpdf, tidy), knitr and rmarkdown for the
# vignette, and clang for the second compiler.
packages="r-base-dev r-cran-rcpp r-cran-testthat r-cran-stringi r-cran-purrr r-cran-vctrs
  r-cran-data.table r-cran-lobstr r-cran-knitr r-cran-rmarkdown pandoc qpdf tidy clang make"

if [ "$(id -u)" -ne 0 ]; then
  echo "debootstrap and chroot need root" >&2
  exit 1
fi

archive() {
  local uri
  uri=$(sed -n 's/^URIs:[[:space:]]*//p' /etc/apt/sources.list.d/*.sources 2>/dev/null |
    tr ' ' '\n' | grep -v -e security -e '^$' | head -1)
  if [ -z "$uri" ]; then
    uri=$(grep -h '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      awk '{print $2}' | grep -v security | head -1)
  fi
  [ -n "$uri" ] || { echo "no Debian archive in this machine's apt sources" >&2; return 1; }
  echo "$uri"
}

# A root is complete when its stamp names the packages it was made with; a
# root made with other packages is given these.
make_root() {
  local suite=$1 dir=$roots/$1 mirror
  if [ -f "$dir/.tarnbeck-stamp" ] && [ "$(cat "$dir/.tarnbeck-stamp")" = "$packages" ]; then
    return 0
  fi
  if [ -f "$dir/.tarnbeck-stamp" ]; then
    echo "adding packages to the $suite root file system in $dir"
    in_root "$suite" "apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
      apt-get install -y -qq --no-install-recommends $(echo $packages)" || return 1
    echo "$packages" > "$dir/.tarnbeck-stamp"
    return 0
  fi
  mirror=$(archive) || return 1
  command -v debootstrap >/dev/null || {
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq debootstrap
  } || return 1
  echo "making the $suite root file system in $dir"
  # A run cut short may have left the root's /proc mounted.
  umount "$dir/proc" 2>/dev/null || true
  rm -rf --one-file-system "$dir"
  mkdir -p "$dir"
  debootstrap --variant=minbase "$suite" "$dir" "$mirror" >"$roots/$suite.debootstrap.log" 2>&1 || {
    tail -20 "$roots/$suite.debootstrap.log" >&2
    return 1
  }
  echo "deb $mirror $suite main" > "$dir/etc/apt/sources.list"
  # A development suite's Release file may be past its validity date.
  echo 'Acquire::Check-Valid-Until "false";' > "$dir/etc/apt/apt.conf.d/99tarnbeck"
  in_root "$suite" "apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends $(echo $packages)" || return 1
  echo "$packages" > "$dir/.tarnbeck-stamp"
}

in_root() {
  local dir=$roots/$1
  shift
  mountpoint -q "$dir/proc" || mount -t proc proc "$dir/proc"
  trap 'umount "'"$dir"'/proc" 2>/dev/null || true' EXIT
  # --default-signal: a run started in the background would otherwise pass
  # SIGINT on ignored, and the suite tests how interrupts are handled.
  chroot "$dir" /usr/bin/env --default-signal=INT -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 TARNBECK_TEST_LARGE="${TARNBECK_TEST_LARGE:-false}" /bin/bash -c "$*"
  local status=$?
  umount "$dir/proc" 2>/dev/null || true
  return $status
}

# The package's files as git sees them (tracked and new, not ignored).
copy_tree() {
  local dest=$roots/$1/build/tarnbeck
  rm -rf "$dest"
  mkdir -p "$dest"
  git ls-files -z --cached --others --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$dest"
}

# clang with -Wall -Wextra -pedantic: no warning from the package's own files.
clang_build() {
  cat <<'SH'
set -e
mkdir -p /tmp/clang-lib
printf 'CXX = clang++\nCXX17 = clang++\nCXXFLAGS = -O2 -Wall -Wextra -pedantic\nCXX17FLAGS = $(CXXFLAGS)\n' > /tmp/clang.mk
R_MAKEVARS_USER=/tmp/clang.mk R CMD INSTALL --preclean --no-test-load --library=/tmp/clang-lib . > /tmp/clang.log 2>&1 ||
  { cat /tmp/clang.log; exit 1; }
rm -f src/*.o src/*.so
if grep -nE '(warning|error):' /tmp/clang.log; then echo "clang warnings" >&2; exit 1; fi
grep -q clang++ /tmp/clang.log
SH
}

summary=()
overall=0
for suite in "${suites[@]}"; do
  if ! make_root "$suite"; then
    summary+=("$suite: could not make its root file system")
    overall=1
    continue
  fi
  r_version=$(in_root "$suite" "Rscript -e 'cat(format(getRversion()))'")
  rcpp_version=$(in_root "$suite" "Rscript -e 'cat(format(packageVersion(\"Rcpp\")))'")
  copy_tree "$suite"
  line="$suite (R $r_version, Rcpp $rcpp_version):"
  for step in "make test" "make check" "clang -Wall -Wextra -pedantic"; do
    echo "==== $suite: $step"
    case $step in
      clang*) cmd=$(clang_build) ;;
      *) cmd=$step ;;
    esac
    if in_root "$suite" "cd /build/tarnbeck && $cmd"; then
      line+=" $step passed;"
    else
      line+=" $step FAILED;"
      overall=1
    fi
  done
  summary+=("$line")
done
echo
printf '%s\n' "${summary[@]}"
exit $overall
