#!/usr/bin/env bash
# Starts the desktop app from a build folder. Without a display, runs it under Xvfb.
set -euo pipefail
build=${1:-build}
exe="$build/app/velto"
if [ ! -x "$exe" ]; then
  echo "the app is not built yet: $exe is missing" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "no display: starting the app under Xvfb"
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$exe"
fi
exec "$exe"
