#!/usr/bin/env bash
# Installs what is missing, configures and builds into build/ (or $BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/fetch-font.sh
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DPLIVORA_WERROR=ON "$@" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
