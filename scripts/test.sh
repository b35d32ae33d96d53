#!/usr/bin/env bash
# Builds everything and runs all tests. Tests that need an X server run on a private Xvfb
# started here. Ends with CTest's summary and a non-zero status on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
source scripts/xvfb.sh
start_xvfb 1920x1080x24
echo "test: X server for the display tests on $DISPLAY"
cd "${BUILD_DIR:-build}"
ctest --output-on-failure -j 2 "$@"
