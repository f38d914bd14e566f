#!/usr/bin/env bash
# Builds the web UI (apps/ui) into apps/ui/dist, which the executable embeds.
# Idempotent: runs `npm ci` only when node_modules is missing or package-lock.json
# changed since the last install, and `vite build` only when the sources changed
# since the last build (or dist/ is incomplete).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ui="$root/apps/ui"
stamp="$ui/node_modules/.velto-lock-sha256"

if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  echo "build-ui: node and npm are required to build the web UI" >&2
  exit 1
fi
if [ ! -f "$ui/package-lock.json" ]; then
  echo "build-ui: $ui/package-lock.json is missing" >&2
  exit 1
fi

cd "$ui"
lock_sum="$(sha256sum package-lock.json | cut -d' ' -f1)"
if [ ! -d node_modules ] || [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$lock_sum" ]; then
  echo "build-ui: installing npm packages (npm ci)"
  if ! npm ci --no-audit --no-fund; then
    echo "build-ui: npm ci failed" >&2
    exit 1
  fi
  echo "$lock_sum" > "$stamp"
else
  echo "build-ui: npm packages up to date"
fi

# The build is skipped when dist/ was built from exactly these sources, so that
# nothing rewrites dist/ while other steps read it.
dist_stamp="node_modules/.velto-dist-sha256"
source_sum="$(find src public index.html audience.html stageLook.html vite.config.ts tsconfig.json \
  package.json package-lock.json -type f -print0 | sort -z | xargs -0 sha256sum | sha256sum | cut -d' ' -f1)"
built=1
for page in index.html audience.html stageLook.html; do
  [ -f "dist/$page" ] || built=0
done
if [ "$built" = 1 ] && [ -f "$dist_stamp" ] && [ "$(cat "$dist_stamp")" = "$source_sum" ]; then
  echo "build-ui: apps/ui/dist is up to date"
  exit 0
fi

echo "build-ui: building pages into apps/ui/dist"
rm -f "$dist_stamp"
if ! npx --no-install vite build --logLevel warn; then
  echo "build-ui: vite build failed" >&2
  exit 1
fi
for page in index.html audience.html stageLook.html; do
  if [ ! -f "dist/$page" ]; then
    echo "build-ui: dist/$page was not produced" >&2
    exit 1
  fi
done
echo "$source_sum" > "$dist_stamp"
echo "build-ui: done ($(find dist -type f | wc -l) files)"
