#!/usr/bin/env bash
# Runs every benchmark executable of a build folder, the library panel's and the song editor's page
# benchmarks, then the console start-up, stage drawing, key-to-pixels, audience window, idle cost, memory
# and LAN remote benchmarks (the real application under Xvfb; skipped when Xvfb, openbox or WebKitWebDriver is
# missing).
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
found=0
for b in "$build"/bench/*_bench; do
  [ -x "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  "$b" --benchmark_counters_tabular=true
done
# The console's library panel over 10,000 songs in headless Chromium (skipped, exit 77, without
# Chromium or the built pages).
if [ -f "$build/ui/dist/index.html" ] && command -v node > /dev/null; then
  found=1
  echo "== ui_library_bench"
  rc=0
  VELTO_UI_DIST="$build/ui/dist" node "$(dirname "$0")/../apps/ui/tests/pages/libraryBench.mjs" || rc=$?
  [ "$rc" = 0 ] || [ "$rc" = 77 ] || exit "$rc"
  # Typing in the song editor after a 5,000-line paste.
  echo "== ui_song_editor_bench"
  rc=0
  VELTO_UI_DIST="$build/ui/dist" node "$(dirname "$0")/../apps/ui/tests/pages/songEditorBench.mjs" || rc=$?
  [ "$rc" = 0 ] || [ "$rc" = 77 ] || exit "$rc"
fi
[ "$found" = 1 ] || echo "no benchmarks built"
if [ -x "$build/app/velto" ]; then
  echo "== console_boot_bench"
  rc=0
  python3 "$here/bench/console_boot/console_boot_bench.py" --build "$build" || rc=$?
  [ "$rc" = 0 ] || [ "$rc" = 77 ] || exit "$rc"
fi
if [ -x "$build/bench/stage_render_probe" ] && [ -x "$build/app/velto" ]; then
  echo "== stage_render_bench"
  rc=0
  python3 "$here/bench/stage_render/stage_render_bench.py" --build "$build" || rc=$?
  [ "$rc" = 0 ] || [ "$rc" = 77 ] || exit "$rc"
fi
if [ -x "$build/bench/stage_render_probe" ] && [ -x "$build/app/velto" ]; then
  echo "== key_to_pixels_bench"
  rc=0
  python3 "$here/bench/console_keys/key_to_pixels_bench.py" --build "$build" || rc=$?
  [ "$rc" = 0 ] || [ "$rc" = 77 ] || exit "$rc"
fi
if [ -x "$build/bench/stage_render_probe" ] && [ -x "$build/bench/window_map_probe" ] && [ -x "$build/app/velto" ]; then
  echo "== audience_window_bench"
  rc=0
  python3 "$here/bench/audience_window/audience_window_bench.py" --build "$build" || rc=$?
  [ "$rc" = 0 ] || [ "$rc" = 77 ] || exit "$rc"
fi
if [ -x "$build/app/velto" ]; then
  echo "== idle_cost_bench"
  rc=0
  python3 "$here/bench/idle_cost/idle_cost_bench.py" --build "$build" || rc=$?
  [ "$rc" = 0 ] || [ "$rc" = 77 ] || exit "$rc"
fi
if [ -x "$build/app/velto" ]; then
  echo "== memory_bench"
  rc=0
  python3 "$here/bench/memory/memory_bench.py" --build "$build" || rc=$?
  [ "$rc" = 0 ] || [ "$rc" = 77 ] || exit "$rc"
fi
if [ -x "$build/app/velto" ]; then
  echo "== lan_hold_bench"
  rc=0
  python3 "$here/bench/lan_hold/lan_hold_bench.py" --build "$build" || rc=$?
  [ "$rc" = 0 ] || [ "$rc" = 77 ] || exit "$rc"
fi
