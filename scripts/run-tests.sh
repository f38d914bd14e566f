#!/usr/bin/env bash
# Runs every registered test of a build folder. GUI tests start their own Xvfb.
# CTEST_PARALLEL_LEVEL sets how many tests run at once (default: one per core).
set -euo pipefail
build=${1:-build}
export CTEST_OUTPUT_ON_FAILURE=1
ctest --test-dir "$build" --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}" --timeout 900
