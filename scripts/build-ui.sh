#!/usr/bin/env bash
# Builds the web UI (apps/ui) into a folder of the build tree, which the executable embeds.
# The build graph runs it (cmake/VeltoWebUi.cmake) whenever a UI source changes.
#
# Usage: scripts/build-ui.sh --out <dist dir> [--version <version>]
#   --version  fails unless apps/ui/package.json (and its lock file) carry this version, the one
#              of CMake's project().
#
# `npm ci` runs only when node_modules was not installed from this package-lock.json: the lock
# file's digest is kept in node_modules, which every build tree shares.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ui="$root/apps/ui"
out=""
version=""
while [ $# -gt 0 ]; do
  case "$1" in
    --out) out="${2:?--out needs a folder}"; shift 2 ;;
    --version) version="${2:?--version needs a version}"; shift 2 ;;
    *) echo "build-ui: unknown argument $1 (usage: build-ui.sh --out <dist dir> [--version <v>])" >&2
       exit 2 ;;
  esac
done
if [ -z "$out" ]; then
  echo "build-ui: --out <dist dir> is required" >&2
  exit 2
fi
case "$out" in
  /*) ;;
  *) out="$PWD/$out" ;;
esac

if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  echo "build-ui: node and npm are required to build the web UI" >&2
  exit 1
fi
if [ ! -f "$ui/package-lock.json" ]; then
  echo "build-ui: $ui/package-lock.json is missing" >&2
  exit 1
fi

cd "$ui"
if [ -n "$version" ]; then
  for manifest in package.json package-lock.json; do
    found="$(node -p "require('./$manifest').version")"
    if [ "$found" != "$version" ]; then
      echo "build-ui: apps/ui/$manifest has version $found, but the project's version" \
           "(project() in CMakeLists.txt) is $version: set \"version\" in apps/ui/package.json" \
           "to $version and run npm install in apps/ui" >&2
      exit 1
    fi
  done
fi

lock_mark="node_modules/.velto-lock-sha256"
lock_sum="$(sha256sum package-lock.json | cut -d' ' -f1)"
if [ ! -d node_modules ] || [ ! -f "$lock_mark" ] || [ "$(cat "$lock_mark")" != "$lock_sum" ]; then
  echo "build-ui: installing npm packages (npm ci)"
  if ! npm ci --no-audit --no-fund; then
    echo "build-ui: npm ci failed" >&2
    exit 1
  fi
  echo "$lock_sum" > "$lock_mark"
fi

# The LAN server's two pages, each one self-contained document, are built beside the desktop
# pages, each into a folder of its own (the desktop build empties <out> first), and moved into
# <out>/lan/ once all three have finished.
mkdir -p "$(dirname "$out")"
stage="$(mktemp -d "$(dirname "$out")/.build-ui-lan.XXXXXX")"
trap 'rm -rf "$stage"' EXIT
lan_pids=()
for lan_page in remote audience; do
  VELTO_LAN_PAGE="$lan_page" npx --no-install vite build -c vite.lan.config.ts \
    --outDir "$stage/$lan_page" --logLevel warn &
  lan_pids+=($!)
done
main_ok=1
npx --no-install vite build --outDir "$out" --emptyOutDir --logLevel warn || main_ok=0
lan_ok=1
i=0
for lan_page in remote audience; do
  if ! wait "${lan_pids[$i]}"; then
    echo "build-ui: vite build of the LAN page $lan_page failed" >&2
    lan_ok=0
  fi
  i=$((i + 1))
done
if [ "$main_ok" = 0 ]; then
  echo "build-ui: vite build failed" >&2
  exit 1
fi
[ "$lan_ok" = 1 ] || exit 1
mkdir -p "$out/lan"
for lan_page in remote audience; do
  mv "$stage/$lan_page/lan/$lan_page.html" "$out/lan/$lan_page.html"
done
for page in index.html audience.html stageLook.html lan/remote.html lan/audience.html; do
  if [ ! -f "$out/$page" ]; then
    echo "build-ui: $out/$page was not produced" >&2
    exit 1
  fi
done
echo "build-ui: $(find "$out" -type f | wc -l) files in $out"
