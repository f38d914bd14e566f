#!/usr/bin/env bash
# A change in apps/ui/src reaches the executable through `cmake --build` alone: Vite rebuilds the
# pages and the executable embeds the new ones.
#
# Usage: ui_rebuild_test.sh <build dir> <velto executable>
#
# It appends a marker rule to a style sheet of the real tree, builds, and checks that the
# executable now names the new style sheet (Vite puts a digest of the content in the file name)
# and that this sheet holds the marker. Then it restores the file, builds again and checks that
# the executable names the original files again. The file is restored on every exit path. CI runs
# it after make test (.ci/run's ui-rebuild step): nothing else may read the tree or the build
# while it is changed.
set -euo pipefail

build="$(cd "${1:?build dir}" && pwd)"
exe="${2:?velto executable}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
sheet="$root/apps/ui/src/styles/index.css"
dist="$build/ui/dist"

fail() {
  echo "ui_rebuild_test: $*" >&2
  exit 1
}

# The asset names the executable's file table holds (its paths are plain strings in the binary).
embedded_assets() { grep -aoE '/assets/[A-Za-z0-9_.-]+\.(css|js)' "$exe" | sort -u; }
built_assets() { (cd "$dist" && find assets -name '*.css' -o -name '*.js' | sed 's|^|/|' | sort); }
rebuild() { cmake --build "$build" -j 4 >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "$1"; }; }

[ -f "$sheet" ] || fail "$sheet is missing"
work="$(mktemp -d)"
cp "$sheet" "$work/original.css"
# A plain copy: the restored file is newer than the last UI build, so the next build redoes it.
restore() {
  cp "$work/original.css" "$sheet"
  rm -rf "$work"
}
trap restore EXIT
trap 'exit 1' INT TERM HUP

rebuild "the build before the change failed"
before="$(embedded_assets)"
[ -n "$before" ] || fail "the executable embeds no /assets/ files: it does not hold the built pages"
[ "$before" = "$(built_assets)" ] || fail "the executable does not embed the pages of $dist"

marker="velto-rebuild-probe-$$-$RANDOM"
printf '\n.%s { --velto-rebuild-probe: 1; }\n' "$marker" >>"$sheet"
rebuild "the build after the change failed"
after="$(embedded_assets)"
[ "$after" != "$before" ] || fail "the executable's pages did not change after $sheet changed"
found=0
for file in $(comm -13 <(echo "$before") <(echo "$after")); do
  if grep -qs "$marker" "$dist$file"; then found=1; fi
done
[ "$found" = 1 ] || fail "no newly embedded file holds the change"

cp "$work/original.css" "$sheet"
rebuild "the build after restoring $sheet failed"
[ "$(embedded_assets)" = "$before" ] || fail "the executable did not return to the original pages"
echo "ui_rebuild_test: the executable followed the change and its revert"
