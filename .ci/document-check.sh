#!/usr/bin/env bash
# Fails when `make document` would change man/ or NAMESPACE: runs it on a
# copy of the work tree (its tracked files and new ones not ignored, as they
# are now) and compares. LIB, when set, is the library `make document` uses.
set -euo pipefail
cd "$(dirname "$0")/.."

copy=$(mktemp -d "${TMPDIR:-/tmp}/tarnbeck-document-check.XXXXXX")
trap 'rm -rf "$copy"' EXIT
git ls-files -z --cached --others --exclude-standard | while IFS= read -r -d '' f; do
  [ -e "$f" ] || continue  # deleted, not yet committed
  mkdir -p "$copy/$(dirname "$f")"
  cp -p "$f" "$copy/$f"
done

make -C "$copy" document ${LIB:+LIB="$LIB"} >"$copy.log" 2>&1 || {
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
  made=$(cd "$copy" && Rscript -e 'cat(format(packageVersion("roxygen2")))')
  recorded=$(sed -n 's/^Config\/roxygen2\/version: *//p; s/^RoxygenNote: *//p' DESCRIPTION)
  echo "man/ or NAMESPACE is not what make document makes (roxygen2 $made; DESCRIPTION records ${recorded:-none}): run make document and commit the result" >&2
  exit 1
fi
echo "man/ and NAMESPACE are what make document makes"
