#!/usr/bin/env bash
# Runs every registered test of a build folder. GUI tests start their own Xvfb.
set -euo pipefail
build=${1:-build}
export CTEST_OUTPUT_ON_FAILURE=1
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 900
