#!/usr/bin/env bash
# Fails when `make document` would change man/ or NAMESPACE: runs it on a
# copy of the work tree (its tracked files and new ones not ignored, as they
# are now) and compares. LIB, when set, is the library `make document` uses.
# The files are made with the roxygen2 version DESCRIPTION records: when the
# roxygen2 R finds is another, that version is installed into a library of
# its own (.lib/roxygen2-VERSION, kept between runs) from the configured
# repository (its archive, when that version is no longer the current one),
# so that the verdict depends on the package, not on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."

recorded=$(sed -n 's/^Config\/roxygen2\/version: *//p; s/^RoxygenNote: *//p' DESCRIPTION | head -1)
roxygen_lib=
if [ -n "$recorded" ]; then
  found=$(R_LIBS="${LIB:+$LIB:}${R_LIBS:-}" Rscript -e 'cat(tryCatch(format(packageVersion("roxygen2")), error = function(e) ""))')
  if [ "$found" != "$recorded" ]; then
    roxygen_lib=$PWD/.lib/roxygen2-$recorded
    echo "roxygen2 ${found:-(none)} is installed, DESCRIPTION records $recorded: using $recorded from $roxygen_lib"
    Rscript .ci/roxygen2.R "$recorded" "$roxygen_lib"
  fi
fi

copy=$(mktemp -d "${TMPDIR:-/tmp}/tarnbeck-document-check.XXXXXX")
trap 'rm -rf "$copy"' EXIT
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
  [ -e "$f" ] || continue  # deleted, not yet committed
  mkdir -p "$copy/$(dirname "$f")"
  cp -p "$f" "$copy/$f"
done

make -C "$copy" document ${LIB:+LIB="$LIB"} ${roxygen_lib:+ROXYGEN_LIB="$roxygen_lib"} >"$copy.log" 2>&1 || {
  cat "$copy.log" >&2
  echo "make document failed" >&2
  rm -f "$copy.log"
  exit 1
}
rm -f "$copy.log"

status=0
diff -ru man "$copy/man" >&2 || status=1
diff -u NAMESPACE "$copy/NAMESPACE" >&2 || status=1
if [ $status -ne 0 ]; then
  made=$(R_LIBS="${roxygen_lib:+$roxygen_lib:}${LIB:+$LIB:}${R_LIBS:-}" Rscript -e 'cat(format(packageVersion("roxygen2")))')
  echo "man/ or NAMESPACE is not what make document makes (roxygen2 $made; DESCRIPTION records ${recorded:-none}): run make document and commit the result" >&2
  exit 1
fi
echo "man/ and NAMESPACE are what make document makes (roxygen2 ${recorded:-as installed})"
