#!/usr/bin/env bash
# Runs the end-to-end test against a build folder: Xvfb + openbox + WebKitWebDriver driving
# <build>/app/velto. Usage: scripts/e2e-run.sh [build folder] [--keep]
set -euo pipefail
build=${1:-build}
shift || true
exec python3 "$(dirname "$0")/../tests/e2e/run_e2e.py" --exe "$build/app/velto" "$@"
